#include "base/filesystem/Win32Path.h"

#include "base/utils/CharsetConverter.h"
#include "base/utils/Log.h"
#include "base/utils/UrlUtils.h"

namespace zantofs::Win32Path {

using namespace zantobase;

namespace {

/// What gets resolved keeps the backslash that ends the prefix, so ".." cannot climb into the prefix.
std::string AddLongPrefix(const std::string& path) {
    if (!path.starts_with(R"(\\)")) {
        return R"(\\?\)" + UrlUtils::ResolveDotSegments(path);
    }
    for (const std::string prefix : {R"(\\?\UNC)", R"(\\?)"}) {
        if (path.starts_with(prefix + '\\')) {
            return prefix + UrlUtils::ResolveDotSegments(path.substr(prefix.size()));
        }
    }
    return R"(\\?\UNC)" + UrlUtils::ResolveDotSegments(path);
}

}  // namespace

std::u16string ConvertToWide(const std::string& path) {
    std::u16string wide;
    if (!path.empty() && !CCharsetConverter::Utf8ToWideDirect(AddLongPrefix(path), wide, true)) {
        QMSLog::Log(kLogWarning, "Error converting path \"%s\" to Win32 wide string!", path.c_str());
    }
    return wide;
}

std::string ConvertToLongPath(const std::string& path) {
    return ConvertToWide(path).empty() ? std::string() : AddLongPrefix(path);
}

}  // namespace zantofs::Win32Path
