#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/platform/LastError.h"
#include "base/platform/linux/FileSystem.h"
#include "base/platform/linux/LocalFile.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/Publishing.h"
#include "base/platform/linux/save/Replacement.h"

namespace platform {
namespace {

constexpr mode_t kNewFolderMode = 0777;  // less the host's umask

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

bool Succeeded(int result, const std::string& path) {
    if (result != 0) {
        SetLastErrorForPath(path);
    }
    return result == 0;
}

bool IsHiddenName(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return name.starts_with('.') && name != "." && name != "..";
}

/// Describes what `name` leads to, or the link itself when it leads nowhere.
std::optional<FolderEntry> Describe(int folder, const char* name) {
    constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    struct statx status;
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &status) != 0) {
        return std::nullopt;
    }
    const bool isLink = S_ISLNK(status.stx_mode);
    if (struct statx target; isLink && ::statx(folder, name, AT_NO_AUTOMOUNT, kWanted, &target) == 0) {
        status = target;
    }

    FolderEntry entry{.name = name};
    entry.attributes = (S_ISDIR(status.stx_mode) ? kAttributeDirectory : kAttributeArchive) |
                       ((status.stx_mode & S_IWUSR) == 0 ? kAttributeReadOnly : 0) |
                       (IsHiddenName(name) ? kAttributeHidden : 0) | (isLink ? kAttributeLink : 0);
    entry.size = static_cast<int64_t>(status.stx_size);
    entry.modifyTime = status.stx_mtime.tv_sec;
    // Not every file system records when a file was made.
    entry.createTime = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime.tv_sec : entry.modifyTime;
    return entry;
}

class LocalDisk final : public FileSystem {
public:
    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode) override {
        switch (mode) {
            case OpenMode::Read:
                return OpenInPlace(AT_FDCWD, path, O_RDONLY);
            case OpenMode::Update:
                return OpenInPlace(AT_FDCWD, path, O_RDWR | O_CREAT);
            case OpenMode::Overwrite:
                return OpenInPlace(AT_FDCWD, path, O_RDWR | O_CREAT | O_TRUNC);
            case OpenMode::Append:
                return OpenInPlace(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND);
            case OpenMode::Replace:
                return OpenReplacement(path);
        }
        return nullptr;
    }

    std::optional<FileStat> StatPath(const std::string& path) override {
        struct stat status;
        if (!Succeeded(::stat(path.c_str(), &status), path)) {
            return std::nullopt;
        }
        return ToFileStat(status);
    }

    std::optional<uint32_t> GetAttributes(const std::string& path) override {
        const auto entry = Describe(AT_FDCWD, path.c_str());
        if (!entry) {
            SetLastErrorForPath(path);
            return std::nullopt;
        }
        return entry->attributes;
    }

    bool SetHidden(const std::string& path, bool hidden) override {
        if (!GetAttributes(path)) {
            return false;
        }
        if (IsHiddenName(path) != hidden) {
            SetLastError(kErrorNotSupported);
            return false;
        }
        return true;
    }

    bool RemoveFile(const std::string& path) override { return Succeeded(::unlink(path.c_str()), path); }

    bool RenameFile(const std::string& from, const std::string& to) override {
        return GetAttributes(from) &&
               Succeeded(RenameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()), to);
    }

    bool CreateFolder(const std::string& path) override {
        return Succeeded(::mkdir(path.c_str(), kNewFolderMode), path);
    }

    bool RemoveFolder(const std::string& path) override { return Succeeded(::rmdir(path.c_str()), path); }

    std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
        const std::unique_ptr<DIR, FolderCloser> folder(::opendir(path.c_str()));
        if (!folder) {
            SetLastErrorForPath(path);
            return std::nullopt;
        }
        std::vector<FolderEntry> entries;
        // Only errno tells the end of the folder from a failure.
        for (errno = 0; const dirent* next = ::readdir(folder.get()); errno = 0) {
            if (auto entry = Describe(::dirfd(folder.get()), next->d_name)) {
                entries.push_back(std::move(*entry));
            } else if (errno != ENOENT) {
                // The name is there, but out of reach: a dead mount point, or a folder we may not search.
                const uint32_t kind = next->d_type == DT_DIR ? kAttributeDirectory : kAttributeArchive;
                entries.push_back({next->d_name, kind | (IsHiddenName(next->d_name) ? kAttributeHidden : 0)});
            }
        }
        if (errno != 0) {
            SetLastErrorFromErrno();
            return std::nullopt;
        }
        return entries;
    }
};

constinit LocalDisk g_localDisk;

}  // namespace

FileSystem& LocalFileSystem() {
    return g_localDisk;
}

}  // namespace platform
