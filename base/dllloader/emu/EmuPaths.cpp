#include "base/dllloader/emu/EmuPaths.h"

#include <algorithm>
#include <filesystem>

#include "base/dllloader/emu/EmuCommon.h"
#include "base/utils/CharsetConverter.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace emu {

using namespace zantobase;

namespace {

/// Empty on failure.
std::string FullPath(const std::string& name) {
    if (name.find("://") != std::string::npos || UrlUtils::IsDosPath(name)) {
        return name;
    }
    std::error_code ignored;
    return std::filesystem::absolute(UrlUtils::FixSlashes(name), ignored).lexically_normal().string();
}

template <typename Char>
uint32_t CopyPath(const std::basic_string<Char>& path, uint32_t size, Char* buffer, Char** filePart) {
    const auto length = static_cast<uint32_t>(path.size());
    if (length == 0) {
        return 0;
    }
    if (size <= length) {
        return length + 1;
    }
    std::copy_n(path.c_str(), length + 1, buffer);
    if (filePart != nullptr) {
        constexpr Char kSeparators[] = {'/', '\\', '\0'};
        *filePart = buffer + (path.find_last_of(kSeparators) + 1);
    }
    return length;
}

}  // namespace

int dll_mkdir(const char* path) {
    if (path == nullptr) {
        return FailWith(EINVAL);
    }
    // The slashes stay as they are: two backslashes are what tells a share from the local disk.
    return platform::CreateFolder(SpecialPath::Resolve(path)) ? 0 : FailWithLastError();
}

platform::SystemHandle dllCreateFileA(const char* name, uint32_t access, uint32_t /*sharing*/,
                                      void* /*security*/, platform::Disposition disposition,
                                      uint32_t /*flags*/, platform::SystemHandle /*templateFile*/) {
    return platform::OpenSystemFile(SpecialPath::Resolve(StringUtils::OrEmpty(name)), access, disposition);
}

uint32_t dllGetFileAttributesA(const char* name) {
    if (StringUtils::OrEmpty(name) == kDiscDevice) {
        return platform::kAttributeReadOnly | platform::kAttributeDirectory;
    }
    const auto path = TranslatePath(name);
    return (path ? platform::GetAttributes(*path) : std::nullopt).value_or(platform::kInvalidAttributes);
}

uint32_t dllGetFullPathNameA(const char* name, uint32_t size, char* buffer, char** filePart) {
    return CopyPath(FullPath(StringUtils::OrEmpty(name)), size, buffer, filePart);
}

uint32_t dllGetFullPathNameW(const char16_t* name, uint32_t size, char16_t* buffer, char16_t** filePart) {
    std::string narrow;
    std::u16string path;
    if (name != nullptr && CCharsetConverter::WideToUtf8(name, narrow)) {
        CCharsetConverter::Utf8ToWideDirect(FullPath(narrow), path);
    }
    return CopyPath(path, size, buffer, filePart);
}

}  // namespace emu
