#include "base/platform/linux/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <tuple>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/FileSystem.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the host's umask
constexpr int64_t kCopyPieceSize = 256 * 1024;

bool Succeeded(int64_t result) {
    if (result < 0) {
        SetLastErrorFromErrno();
    }
    return result >= 0;
}

class LocalFile : public File {
public:
    explicit LocalFile(Descriptor descriptor) : m_descriptor(std::move(descriptor)) {}

    int64_t Read(void* buffer, size_t size) override {
        const int64_t count = TEMP_FAILURE_RETRY(::read(m_descriptor.Get(), buffer, size));
        return Succeeded(count) ? count : -1;
    }

    size_t Write(const void* bytes, size_t size) override {
        size_t written = 0;
        while (written < size) {
            const char* rest = static_cast<const char*>(bytes) + written;
            const int64_t count = TEMP_FAILURE_RETRY(::write(m_descriptor.Get(), rest, size - written));
            if (!Succeeded(count) || count == 0) {
                break;
            }
            written += static_cast<size_t>(count);
        }
        return written;
    }

    int64_t Seek(int64_t offset, int whence) override {
        const int64_t position = ::lseek(m_descriptor.Get(), offset, whence);
        return Succeeded(position) ? position : -1;
    }

    bool Truncate(int64_t size) override { return Succeeded(::ftruncate(m_descriptor.Get(), size)); }
    bool Flush() override { return Succeeded(::fsync(m_descriptor.Get())); }

    std::optional<FileStat> Stat() override {
        struct stat status;
        if (!Succeeded(::fstat(m_descriptor.Get(), &status))) {
            return std::nullopt;
        }
        return ToFileStat(status);
    }

private:
    Descriptor m_descriptor;
};

class ReplacementFile final : public LocalFile {
public:
    ReplacementFile(Descriptor descriptor, std::string draft, std::string target)
        : LocalFile(std::move(descriptor)), m_draft(std::move(draft)), m_target(std::move(target)) {}

    ~ReplacementFile() override {
        if (!m_committed) {
            ::unlink(m_draft.c_str());
        }
    }

    // Some file systems report a full disk only when the bytes are flushed.
    bool Commit() override {
        m_committed = Flush() && Succeeded(::rename(m_draft.c_str(), m_target.c_str()));
        return m_committed;
    }

private:
    std::string m_draft;
    std::string m_target;
    bool m_committed = false;
};

// Holds what is written in an anonymous file of the temporary folder, so that neither memory nor the
// target is touched before Commit(), which hands all of it to the delivery.
class Spool final : public LocalFile {
public:
    Spool(Descriptor descriptor, SpoolDelivery deliver)
        : LocalFile(std::move(descriptor)), m_deliver(std::move(deliver)) {}

    // What waits here is thrown away with the object.
    bool Flush() override { return true; }

    bool Commit() override {
        const int64_t size = Size();
        return size >= 0 && Seek(0, SEEK_SET) == 0 && m_deliver(*this, size);
    }

private:
    SpoolDelivery m_deliver;
};

// Writes `size` bytes of `content`, from where it stands, over `target`. Only past the earlier end can the
// medium run out of room, so that part goes first and is flushed: should it not fit, cutting the file back
// to its earlier length leaves it as it was. Reserving the room with fallocate would not do: ext4 keeps
// what a failed call got, and where a file system lacks the call the C library emulates it by reading,
// which a file that may only be written cannot do.
bool WriteInPlace(File& content, int64_t size, LocalFile& target) {
    const int64_t earlier = target.Size();
    if (earlier < 0) {
        return false;
    }
    if (size > earlier) {
        const bool extended = content.Seek(earlier, SEEK_SET) == earlier &&
                              target.Seek(earlier, SEEK_SET) == earlier &&
                              CopyBytes(content, target, size - earlier) && target.Flush();
        if (!extended) {
            const uint32_t cause = GetLastError();
            target.Truncate(earlier);
            SetLastError(cause);
            return false;
        }
    }
    return content.Seek(0, SEEK_SET) == 0 && target.Seek(0, SEEK_SET) == 0 &&
           CopyBytes(content, target, std::min(size, earlier)) &&
           (size >= earlier || target.Truncate(size)) && target.Flush();
}

// An anonymous file, gone with its descriptor however the process ends.
Descriptor OpenAnonymousFile() {
    std::error_code unknown;
    const std::string folder = std::filesystem::temp_directory_path(unknown);
    Descriptor descriptor(TEMP_FAILURE_RETRY(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)));
    if (descriptor || (errno != EOPNOTSUPP && errno != EISDIR)) {
        return descriptor;
    }
    // Some file systems cannot make a file without a name; this one has its name only for a moment.
    std::string name = folder + "/.cinedex-XXXXXX";
    descriptor = Descriptor(::mkostemp(name.data(), O_CLOEXEC));
    if (descriptor) {
        ::unlink(name.c_str());
    }
    return descriptor;
}

Descriptor OpenDescriptor(const std::string& path, int flags) {
    const int allFlags = flags | O_CLOEXEC | O_NOCTTY;
    const int descriptor = TEMP_FAILURE_RETRY(::open(path.c_str(), allFlags, kNewFileMode));
    if (descriptor < 0) {
        SetLastErrorForPath(path);
    }
    return Descriptor(descriptor);
}

std::unique_ptr<LocalFile> OpenInPlace(const std::string& path, int flags) {
    Descriptor descriptor = OpenDescriptor(path, flags);
    if (!descriptor) {
        return nullptr;
    }
    auto file = std::make_unique<LocalFile>(std::move(descriptor));
    if (file->Stat().value_or(FileStat{}).IsDirectory()) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    return file;
}

// Where no draft can be put beside the earlier file, that file itself has to take the new content, which
// waits until Commit(), so that an abandoned or failed save leaves the earlier file as it was.
std::unique_ptr<File> OpenDeferredInPlace(const std::string& path) {
    std::shared_ptr<LocalFile> target = OpenInPlace(path, O_WRONLY);
    return target ? OpenSpool([target](File& content, int64_t size) {
        return WriteInPlace(content, size, *target);
    })
                  : nullptr;
}

std::unique_ptr<File> OpenReplacement(const std::string& path) {
    struct stat earlier;
    const bool exists = ::stat(path.c_str(), &earlier) == 0;
    if (exists && !S_ISREG(earlier.st_mode)) {
        return OpenInPlace(path, O_WRONLY | O_TRUNC);
    }
    // A rename asks only the folder for permission, and would do away with a read-only file.
    if (exists && !Succeeded(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS))) {
        return nullptr;
    }

    // A link stays a link; the file behind it is replaced.
    std::error_code unresolved;
    const std::string resolved = std::filesystem::canonical(path, unresolved);
    const std::string& target = unresolved ? path : resolved;
    const std::string draft = FolderOf(target) + ".cinedex-" + std::to_string(std::random_device()());
    Descriptor descriptor = OpenDescriptor(draft, O_RDWR | O_CREAT | O_EXCL);
    if (!descriptor) {
        // A folder that takes no new names may still let its files be written.
        return exists && GetLastError() == kErrorAccessDenied ? OpenDeferredInPlace(path) : nullptr;
    }
    if (exists) {
        // Only root may give a file away, and some file systems know neither owners nor permissions.
        constexpr auto kSameUser = static_cast<uid_t>(-1);
        std::ignore = ::fchown(descriptor.Get(), earlier.st_uid, earlier.st_gid) == 0 ||
                      ::fchown(descriptor.Get(), kSameUser, earlier.st_gid) == 0;
        ::fchmod(descriptor.Get(), earlier.st_mode & ACCESSPERMS);
    }
    return std::make_unique<ReplacementFile>(std::move(descriptor), draft, target);
}

}  // namespace

std::unique_ptr<File> OpenLocalFile(const std::string& path, OpenMode mode) {
    switch (mode) {
        case OpenMode::Read:
            return OpenInPlace(path, O_RDONLY);
        case OpenMode::Update:
            return OpenInPlace(path, O_RDWR | O_CREAT);
        case OpenMode::Overwrite:
            return OpenInPlace(path, O_RDWR | O_CREAT | O_TRUNC);
        case OpenMode::Append:
            return OpenInPlace(path, O_WRONLY | O_CREAT | O_APPEND);
        case OpenMode::Replace:
            return OpenReplacement(path);
    }
    return nullptr;
}

std::unique_ptr<File> OpenSpool(SpoolDelivery deliver) {
    Descriptor descriptor = OpenAnonymousFile();
    if (!descriptor) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    return std::make_unique<Spool>(std::move(descriptor), std::move(deliver));
}

bool CopyBytes(File& from, File& to, int64_t size) {
    std::vector<char> piece(std::min<int64_t>(size, kCopyPieceSize));
    while (size > 0) {
        const int64_t count = from.Read(piece.data(), std::min<size_t>(size, piece.size()));
        if (count <= 0) {
            if (count == 0) {
                SetLastError(kErrorIoDevice);  // The content ended early.
            }
            return false;
        }
        if (to.Write(piece.data(), static_cast<size_t>(count)) != static_cast<size_t>(count)) {
            return false;
        }
        size -= count;
    }
    return true;
}

void SetLastErrorForPath(const std::string& path) {
    const int cause = errno;
    const bool folderMissing =
        cause == ENOENT && (path.empty() || ::access(FolderOf(path).c_str(), F_OK) != 0);
    SetLastError(folderMissing ? kErrorPathNotFound : ErrorFromErrno(cause));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

FileStat ToFileStat(const struct stat& status) {
    return {.device = status.st_dev,
            .inode = status.st_ino,
            .mode = status.st_mode,
            .linkCount = static_cast<uint32_t>(status.st_nlink),
            .user = status.st_uid,
            .group = status.st_gid,
            .size = status.st_size,
            .accessTime = status.st_atime,
            .modifyTime = status.st_mtime,
            .changeTime = status.st_ctime};
}

}  // namespace platform
