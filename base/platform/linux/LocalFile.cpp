#include "base/platform/linux/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <tuple>

#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/FileSystem.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the host's umask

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

    /// Makes sure that the first `size` bytes have room on the medium. What the file holds stays; a
    /// shorter file grows to `size`.
    bool Reserve(int64_t size) {
        // posix_fallocate gives its error rather than setting errno, and refuses a length of 0.
        const int cause = size > 0 ? ::posix_fallocate(m_descriptor.Get(), 0, size) : 0;
        if (cause != 0) {
            SetLastError(ErrorFromErrno(cause));
        }
        return cause == 0;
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

// Where no draft can be put beside the earlier file, that file itself has to take the new content.
// Until Commit() the content stays in memory, so that an abandoned or failed save leaves the earlier
// file as it was; Commit() secures the room for all of it before the first earlier byte is overwritten.
class InPlaceReplacement final : public File {
public:
    explicit InPlaceReplacement(std::unique_ptr<LocalFile> target) : m_target(std::move(target)) {}

    int64_t Read(void* buffer, size_t size) override {
        const size_t count =
            m_position < m_content.size() ? m_content.copy(static_cast<char*>(buffer), size, m_position) : 0;
        m_position += count;
        return static_cast<int64_t>(count);
    }

    size_t Write(const void* bytes, size_t size) override {
        const size_t end = m_position + size;
        if (end > m_content.size() && !Truncate(static_cast<int64_t>(end))) {
            return 0;
        }
        std::copy_n(static_cast<const char*>(bytes), size,
                    m_content.begin() + static_cast<ptrdiff_t>(m_position));
        m_position = end;
        return size;
    }

    int64_t Seek(int64_t offset, int whence) override {
        const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m_position)
                             : whence == SEEK_END ? static_cast<int64_t>(m_content.size())
                                                  : 0;
        if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0) {
            SetLastError(kErrorInvalidParameter);
            return -1;
        }
        m_position = static_cast<size_t>(base + offset);
        return base + offset;
    }

    bool Truncate(int64_t size) override {
        if (size < 0) {
            SetLastError(kErrorInvalidParameter);
            return false;
        }
        try {
            m_content.resize(static_cast<size_t>(size));
        } catch (const std::exception&) {  // No exception may leave the library.
            SetLastError(kErrorNotEnoughMemory);
            return false;
        }
        return true;
    }

    // Nothing reaches the file before Commit(), which flushes it.
    bool Flush() override { return true; }

    std::optional<FileStat> Stat() override {
        std::optional<FileStat> status = m_target->Stat();
        if (status) {
            status->size = static_cast<int64_t>(m_content.size());
        }
        return status;
    }

    bool Commit() override {
        const auto size = static_cast<int64_t>(m_content.size());
        return m_target->Reserve(size) && m_target->Seek(0, SEEK_SET) == 0 && m_target->WriteAll(m_content) &&
               m_target->Truncate(size) && m_target->Flush();
    }

private:
    std::unique_ptr<LocalFile> m_target;
    std::string m_content;
    size_t m_position = 0;
};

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

std::unique_ptr<File> OpenDeferredInPlace(const std::string& path) {
    auto target = OpenInPlace(path, O_WRONLY);
    return target ? std::make_unique<InPlaceReplacement>(std::move(target)) : nullptr;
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
