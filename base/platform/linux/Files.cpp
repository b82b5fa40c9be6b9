#include "base/platform/Files.h"

#include <algorithm>

#include "base/platform/LastError.h"
#include "base/platform/linux/FileSystem.h"
#include "base/platform/linux/LocalFile.h"

namespace platform {
namespace {

constexpr std::string_view kUncPrefix = R"(\\)";
constexpr std::string_view kLongUncPrefix = "//?/UNC/";

bool IsUncPath(std::string_view path) {
    return path.starts_with(kUncPrefix);
}

struct Location {
    FileSystem* system;
    std::string path;
};

std::optional<Location> Locate(std::string path) {
    // The system would stop reading at the NUL and work on another file.
    if (path.find('\0') != std::string::npos) {
        SetLastError(kErrorInvalidName);
        return std::nullopt;
    }
    const bool onShare = IsUncPath(path);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (onShare) {
        path.erase(0, path.starts_with(kLongUncPrefix) ? kLongUncPrefix.size() : kUncPrefix.size());
    }
    // With a slash at its end, the path of a link would name the link's target.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return Location{onShare ? &ShareFileSystem() : &LocalFileSystem(), std::move(path)};
}

/// Runs `call` on the file system that serves `path`. Every result type's default value means failure.
template <typename Result, typename... Arguments>
Result Dispatch(Result (FileSystem::*call)(const std::string&, Arguments...), const std::string& path,
                Arguments... arguments) {
    const auto location = Locate(path);
    return location ? (location->system->*call)(location->path, arguments...) : Result{};
}

bool IsAddressable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos;
}

}  // namespace

std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode) {
    if (path.ends_with('/') || path.ends_with('\\')) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    if (mode == OpenMode::Replace && IsUncPath(path)) {
        // Opening a share's file for writing empties it, so it is opened only once all of the content is
        // there.
        return OpenSpool([path](File& content, int64_t size) {
            const auto target = Dispatch(&FileSystem::OpenFile, path, OpenMode::Overwrite);
            return target && CopyBytes(content, *target, size);
        });
    }
    return Dispatch(&FileSystem::OpenFile, path, mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const auto file = OpenFile(path, OpenMode::Read);
    if (!file) {
        return std::nullopt;
    }
    std::string content;
    char piece[4096];
    int64_t count = 0;
    while ((count = file->Read(piece, sizeof piece)) > 0) {
        content.append(piece, static_cast<size_t>(count));
    }
    return count == 0 ? std::optional(std::move(content)) : std::nullopt;
}

std::optional<FileStat> StatPath(const std::string& path) {
    return Dispatch(&FileSystem::StatPath, path);
}

std::optional<uint32_t> GetAttributes(const std::string& path) {
    return Dispatch(&FileSystem::GetAttributes, path);
}

bool SetHidden(const std::string& path, bool hidden) {
    return Dispatch(&FileSystem::SetHidden, path, hidden);
}

bool RemoveFile(const std::string& path) {
    return Dispatch(&FileSystem::RemoveFile, path);
}

bool RenameFile(const std::string& from, const std::string& to) {
    const auto source = Locate(from);
    const auto target = Locate(to);
    if (!source || !target) {
        return false;
    }
    if (source->system != target->system) {
        SetLastError(kErrorNotSameDevice);
        return false;
    }
    return source->system->RenameFile(source->path, target->path);
}

bool CreateFolder(const std::string& path) {
    return Dispatch(&FileSystem::CreateFolder, path);
}

bool RemoveFolder(const std::string& path) {
    return Dispatch(&FileSystem::RemoveFolder, path);
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path) {
    auto entries = Dispatch(&FileSystem::ListFolder, path);
    if (entries) {
        std::erase_if(*entries, [](const FolderEntry& entry) { return !IsAddressable(entry.name); });
        std::sort(entries->begin(), entries->end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    }
    return entries;
}

}  // namespace platform
