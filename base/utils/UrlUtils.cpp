#include "base/utils/UrlUtils.h"

#include <algorithm>

#include "base/utils/Log.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"

namespace zantobase::UrlUtils {
namespace {

constexpr size_t npos = std::string::npos;
constexpr char kSeparators[] = "/\\";

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool EndsWithSeparator(std::string_view path) {
    return !path.empty() && IsSeparator(path.back());
}

/// A UNC path keeps its first two: with slashes there, it would name something on the local disk.
void TurnBackslashes(std::string& path) {
    std::replace(path.begin() + (path.starts_with(R"(\\)") ? 2 : 0), path.end(), '\\', '/');
}

bool HasProtocolMark(std::string_view path) {
    return path.find("://") != npos;
}

/// A path taken apart into the URLs around it, outermost first, and the innermost file name. A plain path has
/// none around it; "stack://smb://host/a.mkv" has two, around "a.mkv".
struct NestedPath {
    explicit NestedPath(std::string path) : fileName(std::move(path)) {
        while (urls.size() < kMaxUrlNesting && !fileName.starts_with('/') && HasProtocolMark(fileName)) {
            fileName = urls.emplace_back(fileName).GetFileName();
        }
    }

    /// Puts the URLs back around the file name.
    std::string Rebuild() && {
        for (auto url = urls.rbegin(); url != urls.rend(); ++url) {
            url->SetFileName(std::move(fileName));
            fileName = url->Get();
        }
        return std::move(fileName);
    }

    /// Makes the innermost URL itself the file name when it has none of its own. False when it has one.
    bool StepOutOfEmptyFileName(const std::string& path) {
        if (urls.empty() || !fileName.empty()) {
            return false;
        }
        urls.pop_back();
        fileName = urls.empty() ? path : urls.back().GetFileName();
        return true;
    }

    std::vector<CURL> urls;
    std::string fileName;
};

size_t FindExtension(const std::string& path) {
    const size_t last = path.find_last_of("./\\");
    return last != npos && path[last] == '.' ? last : path.size();
}

bool IsInArchive(const std::string& path, std::string_view protocol) {
    const CURL url(path);
    return url.GetProtocol() == protocol && !url.GetFileName().empty();
}

/// Going up in a plug-in drops the options first, then the file name, then the plug-in's name.
std::string GetPluginDirectory(CURL url) {
    if (!url.GetOptionsText().empty()) {
        url.SetOptions({});
    } else if (!url.GetFileName().empty()) {
        url.SetFileName({});
    } else if (!url.GetHostName().empty()) {
        url.SetHostName({});
    } else {
        return {};
    }
    return url.Get();
}

}  // namespace

bool PathStartsWith(const std::string& path, const std::string& prefix) {
    const std::string realPath = FixSlashes(SpecialPath::Resolve(path));
    const std::string realPrefix = FixSlashes(SpecialPath::Resolve(prefix));
    return realPrefix.empty() ? realPath.empty() : StringUtils::StartsWithNoCase(realPath, realPrefix);
}

std::string GetExtension(const std::string& path) {
    const std::string fileName = NestedPath(path).fileName;
    if (fileName.starts_with('/') && HasProtocolMark(fileName)) {
        QMSLog::Log(kLogWarning, "CURL parse failed, %s", fileName.c_str());
    }
    return fileName.substr(FindExtension(fileName));
}

std::string RemoveExtension(const std::string& path) {
    return path.substr(0, FindExtension(path));
}

std::string GetFileName(const std::string& path) {
    const std::string fileName = NestedPath(path).fileName;
    return fileName.substr(fileName.find_last_of(kSeparators) + 1);
}

void Split(const std::string& path, std::string& folder, std::string& fileName) {
    size_t cut = path.find_last_of(kSeparators) + 1;
    if (cut <= 1) {
        cut = path.size() > 1 && path[1] == ':' ? 2 : 0;
    }
    // `path` may be one of the outputs.
    std::string tail = path.substr(cut);
    folder = path.substr(0, cut);
    fileName = std::move(tail);
}

std::vector<std::string> SplitPath(const std::string& path) {
    const CURL url(path);
    std::vector<std::string> pieces;
    if (std::string server = url.GetWithoutFilename(); !server.empty()) {
        pieces.push_back(std::move(server));
    }
    StringUtils::Tokenize(url.GetFileName(), pieces, "/");
    return pieces;
}

std::string GetDirectory(const std::string& path) {
    CURL url(path);
    // Above the top of an archive lies the folder that holds the archive.
    for (int i = 0;
         i < kMaxUrlNesting && url.GetFileName().empty() && CURL::IsArchiveProtocol(url.GetProtocol()); ++i) {
        url = CURL(url.GetHostName());
    }
    if (url.GetProtocol() == "plugin") {
        return GetPluginDirectory(std::move(url));
    }

    std::string_view name = url.GetFileName();
    if (name.empty()) {
        if (url.GetHostName().empty()) {
            return {};
        }
        url.SetHostName({});
        return url.Get();
    }
    if (EndsWithSeparator(name)) {
        name.remove_suffix(1);
    }
    size_t cut = name.rfind('/');
    if (cut == npos && url.GetProtocol() == "special") {
        return {};
    }
    if (cut == npos) {
        cut = name.rfind('\\');
    }

    std::string folder(name.substr(0, cut == npos ? 0 : cut));
    if (cut != npos && !EndsWithSeparator(folder)) {
        folder += '/';
    }
    url.SetFileName(std::move(folder));
    return url.Get();
}

void GetDirectory(const std::string& path, std::string& directory) {
    directory = GetDirectory(path);
}

std::string ResolveDotSegments(const std::string& path) {
    std::vector<std::string> pieces;
    StringUtils::Tokenize(path, pieces, "\\");
    std::vector<std::string> kept;
    for (std::string& piece : pieces) {
        if (piece == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (piece != ".") {
            kept.push_back(std::move(piece));
        }
    }
    std::string resolved = (path.starts_with('\\') ? "\\" : "") + StringUtils::Join(kept, "\\");
    if (path.ends_with('\\') && !kept.empty()) {
        resolved += '\\';
    }
    std::replace(resolved.begin(), resolved.end(), '/', '\\');
    return resolved;
}

bool IsApk(const std::string& path) {
    return IsInArchive(path, "apk");
}

bool IsZip(const std::string& path) {
    return IsInArchive(path, "zip");
}

bool IsRar(const std::string& path) {
    return IsInArchive(path, "rar");
}

bool IsSpecial(std::string_view path) {
    return StringUtils::StartsWithNoCase(path, "special:");
}

bool IsDosPath(std::string_view path) {
    return path.starts_with("\\\\") || (path.size() > 1 && path[1] == ':' && StringUtils::IsAlpha(path[0]));
}

bool IsFullPath(std::string_view path) {
    return path.starts_with('/') || path.starts_with("\\\\") || (path.size() > 1 && path[1] == ':') ||
           HasProtocolMark(path);
}

void AddSlashAtEnd(std::string& path) {
    NestedPath nested(path);
    const bool isBareUrl = nested.StepOutOfEmptyFileName(path);
    if (!isBareUrl && !HasProtocolMark(nested.fileName) && !EndsWithSeparator(nested.fileName)) {
        nested.fileName += '/';
    }
    path = std::move(nested).Rebuild();
}

void RemoveSlashAtEnd(std::string& path) {
    NestedPath nested(path);
    nested.StepOutOfEmptyFileName(path);
    // "smb://host/" loses its slash, but "smb://" must keep both.
    if (!HasProtocolMark(nested.fileName) || !CURL(nested.fileName).GetHostName().empty()) {
        StringUtils::TrimRight(nested.fileName, kSeparators);
    }
    path = std::move(nested).Rebuild();
}

std::string AddFileToFolder(const std::string& folder, const std::string& file) {
    NestedPath nested(folder);
    std::string& joined = nested.fileName;
    if (!file.empty()) {
        const bool isDosPath = IsDosPath(joined);
        if (!joined.empty() && !EndsWithSeparator(joined)) {
            joined += '/';
        }
        joined.append(file, IsSeparator(file.front()) ? 1 : 0);
        if (isDosPath) {
            TurnBackslashes(joined);
        }
    }
    return std::move(nested).Rebuild();
}

std::string FixSlashes(std::string path) {
    if (HasProtocolMark(path)) {
        if (path.find('%') != npos) {
            return path;
        }
        for (const char* protocol : {"apk:", "zip:", "rar:", "stack:", "bluray:", "multipath:"}) {
            if (StringUtils::StartsWithNoCase(path, protocol)) {
                return path;
            }
        }
    }
    TurnBackslashes(path);
    return path;
}

}  // namespace zantobase::UrlUtils
