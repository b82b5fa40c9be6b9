#include "base/utils/SpecialPath.h"

#include "base/utils/Settings.h"
#include "base/utils/UrlUtils.h"

namespace zantobase::SpecialPath {
namespace {

bool IsSpecialUrl(const CURL& url) {
    return url.GetProtocol() == "special";
}

/// The file name of a special URL with its root replaced by the root's path; empty for an unknown root.
std::string ReplaceRoot(const std::string& fileName) {
    constexpr size_t kShortestRoot = 2;
    const size_t slash = fileName.find('/');
    const bool hasRest = slash != std::string::npos && slash >= kShortestRoot;
    const std::string rootPath = LookupRoot(hasRest ? fileName.substr(0, slash) : fileName);
    if (rootPath.empty()) {
        return {};
    }
    return UrlUtils::AddFileToFolder(rootPath, hasRest ? fileName.substr(slash + 1) : "");
}

}  // namespace

std::string Resolve(const std::string& path) {
    return UrlUtils::IsSpecial(path) && IsSpecialUrl(CURL(path)) ? ResolveUrl(CURL(path)) : path;
}

std::string ResolveUrl(const CURL& url) {
    if (!IsSpecialUrl(url)) {
        return url.Get();
    }
    // A root may point to another one; a chain that is longer than any real one has gone round in a circle.
    CURL current = url;
    for (int i = 0; i < kMaxUrlNesting; ++i) {
        std::string path = ReplaceRoot(current.GetFileName());
        current = CURL(path);
        if (!IsSpecialUrl(current)) {
            return UrlUtils::FixSlashes(std::move(path));
        }
    }
    return {};
}

std::string LookupRoot(const std::string& root) {
    const auto& roots = Settings::Get().roots;
    const auto entry = roots.find(root);
    return entry == roots.end() ? std::string() : entry->second;
}

}  // namespace zantobase::SpecialPath
