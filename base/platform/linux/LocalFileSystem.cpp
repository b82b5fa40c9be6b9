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
#include "base/platform/linux/save/FoundFile.h"
#include "base/platform/linux/save/Namers.h"
#include "base/platform/linux/save/Opening.h"
#include "base/platform/linux/save/Publishing.h"
#include "base/platform/linux/save/Replacement.h"

namespace platform {
namespace {

constexpr mode_t kNewFolderMode = 0777;  // less the host's umask
/// How often another process may take a name between the search and the opening before a writing opening
/// gives up.
constexpr int kMostAttempts = 8;
// Update and Overwrite wait on no other process either: a lease holds their opening 5 s at most, and a FIFO
// or a terminal stays non-blocking, so that a write of which it takes nothing ends in time (LocalFile).
// Opened for reading too, a FIFO never waits for a reader.
constexpr int kReadWrite = O_RDWR | O_NONBLOCK;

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

// Opens what `found` names with `flags`: the file that was found, while its name still leads there, or,
// where the name was free, a file made now; "busy" where another took the name meanwhile. Nothing is made
// where a file that was found has gone since, and a file with other names is written only as a save would
// write it where it lies ("access denied" otherwise).
std::unique_ptr<LocalFile> OpenFoundOrNew(const FoundFile& found, int flags) {
    if (!found.file) {
        return OpenInPlace(found.folder.Get(), found.name, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
    }
    // A file with other names may be another user's, given this name by one who could not write it.
    if (found.status.st_nlink > 1 && !MayWriteWhereItLies(found)) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    std::unique_ptr<LocalFile> file = OpenFound(found, flags);
    return file && (found.behindDescriptor || found.folder.Leads(found.name, found.status)) ? std::move(file)
                                                                                            : nullptr;
}

/// Whether an opening may write the existing file that `status` describes.
using Admits = bool (*)(const struct stat& status);

bool AdmitsAny(const struct stat& /*status*/) {
    return true;
}

// Opens `path` for writing with `flags`, following a link in its last name only as a save does, where
// `admits` lets it write the file found ("access denied" otherwise), before it is opened. A missing file is
// made only where its name is still free, relative to the folder found; where another process took the name
// between the search and the opening, the search is made once more, so that a link put there is judged
// before it is followed. A lease holds all the attempts together no longer than it holds one.
std::unique_ptr<LocalFile> OpenForWriting(const std::string& path, int flags, Admits admits = AdmitsAny) {
    const OpeningBound bound;
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        const std::optional<FoundFile> found = FindFile(path);
        if (!found) {
            return nullptr;
        }
        if (found->file && !admits(found->status)) {
            SetLastError(kErrorAccessDenied);
            return nullptr;
        }
        auto file = OpenFoundOrNew(*found, flags);
        const bool taken = GetLastError() == kErrorAlreadyExists || GetLastError() == kErrorBusy;
        if (file || !taken) {
            return file;
        }
    }
    return nullptr;
}

// An existing file is emptied through the descriptor that was opened, never by its name, so that only the
// file that was found is cut. A FIFO or a device has nothing to cut, as O_TRUNC would leave it too, and
// neither has an empty file: ext4 takes a cut to nothing for a file being replaced by a new content, and
// writes that content out at once when the file is closed, which would make every new file slow to write.
std::unique_ptr<LocalFile> OpenEmptied(const std::string& path) {
    std::unique_ptr<LocalFile> file = OpenForWriting(path, kReadWrite);
    const std::optional<FileStat> status = file ? file->Stat() : std::nullopt;
    const bool holdsBytes = status && (status->mode & kModeTypeMask) == kModeRegular && status->size > 0;
    if (!status || (holdsBytes && !file->Truncate(0))) {
        return nullptr;
    }
    return file;
}

// A log is written to a regular file, or to a FIFO, a terminal or another character device of the saver's
// own, where the saver chose to send it. Another user who may write the log folder could give the log's
// name to a FIFO or a terminal that it never reads, or to a device, and have every line wait; a disk is
// never written. Each is refused before it is opened, since opening some devices acts on them.
bool AdmitsForLog(const struct stat& status) {
    const bool saversOwn = status.st_uid == Saver() && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
    return S_ISREG(status.st_mode) || saversOwn;
}

class LocalDisk final : public FileSystem {
public:
    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode) override {
        switch (mode) {
            case OpenMode::Read:
                return OpenInPlace(AT_FDCWD, path, O_RDONLY);
            case OpenMode::Update:
                return OpenForWriting(path, kReadWrite);
            case OpenMode::Overwrite:
                return OpenEmptied(path);
            case OpenMode::Append:
                return OpenForWriting(path, O_WRONLY | O_APPEND | O_NONBLOCK, AdmitsForLog);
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
