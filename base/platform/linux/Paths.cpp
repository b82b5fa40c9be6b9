#include "base/platform/linux/Paths.h"

#include <unistd.h>

#include <cerrno>

#include "base/platform/LastError.h"
#include "base/platform/Process.h"

namespace platform {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string LastNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryFolder() {
    // An empty TMPDIR means none, as it does to the C library.
    const std::string folder = GetEnvironmentValue("TMPDIR").value_or("");
    return folder.empty() ? "/tmp" : folder;
}

std::string DescriptorPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

void SetLastErrorForPath(const std::string& path) {
    const int cause = errno;
    const bool folderMissing =
        cause == ENOENT && (path.empty() || ::access(FolderOf(path).c_str(), F_OK) != 0);
    SetLastError(folderMissing ? kErrorPathNotFound : ErrorFromErrno(cause));
}

}  // namespace platform
