#include "base/platform/Process.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>

namespace platform {

std::optional<std::string> GetEnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::string GetLibraryFolder() {
    Dl_info info{};
    void* extra = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&GetLibraryFolder), &info, &extra, RTLD_DL_LINKMAP) == 0) {
        return {};
    }
    // The main program has no name in the link map.
    const char* name = static_cast<const link_map*>(extra)->l_name;
    std::error_code error;
    const auto path = std::filesystem::canonical(*name != '\0' ? name : "/proc/self/exe", error);
    return error ? std::string() : (path.parent_path() / "").string();
}

}  // namespace platform
