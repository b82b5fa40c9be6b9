#include "base/platform/linux/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/FileSystem.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/Draft.h"

namespace platform {
namespace {

constexpr mode_t kSpoolMode = 0600;  // it lies in a folder that everyone may read
constexpr int64_t kCopyPieceSize = 256 * 1024;

bool Succeeded(int64_t result) {
    if (result < 0) {
        SetLastErrorFromErrno();
    }
    return result >= 0;
}

}  // namespace

LocalFile::LocalFile(Descriptor descriptor) : m_descriptor(std::move(descriptor)) {}

int64_t LocalFile::Read(void* buffer, size_t size) {
    const int64_t count = TEMP_FAILURE_RETRY(::read(m_descriptor.Get(), buffer, size));
    return Succeeded(count) ? count : -1;
}

size_t LocalFile::Write(const void* bytes, size_t size) {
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

int64_t LocalFile::Seek(int64_t offset, int whence) {
    const int64_t position = ::lseek(m_descriptor.Get(), offset, whence);
    return Succeeded(position) ? position : -1;
}

bool LocalFile::Truncate(int64_t size) {
    return Succeeded(::ftruncate(m_descriptor.Get(), size));
}

bool LocalFile::Flush() {
    return Succeeded(::fsync(m_descriptor.Get()));
}

std::optional<FileStat> LocalFile::Stat() {
    struct stat status;
    if (!Succeeded(::fstat(m_descriptor.Get(), &status))) {
        return std::nullopt;
    }
    return ToFileStat(status);
}

namespace {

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

Descriptor OpenDescriptor(int folder, const std::string& name, int flags) {
    const int allFlags = flags | O_CLOEXEC | O_NOCTTY;
    int descriptor = TEMP_FAILURE_RETRY(::openat(folder, name.c_str(), allFlags, kNewFileMode));
    // O_NONBLOCK keeps only the opening from waiting. Of a regular file it would also refuse what another
    // process holds a lease on, as a file server does, where the opening has to wait for the lease to go.
    if (descriptor < 0 && (flags & O_NONBLOCK) != 0 && errno == EWOULDBLOCK) {
        descriptor = TEMP_FAILURE_RETRY(::openat(folder, name.c_str(), allFlags & ~O_NONBLOCK, kNewFileMode));
    } else if (descriptor >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    if (descriptor < 0 && folder == AT_FDCWD) {
        SetLastErrorForPath(name);
    } else if (descriptor < 0) {
        SetLastErrorFromErrno();
    }
    return Descriptor(descriptor);
}

}  // namespace

std::unique_ptr<LocalFile> OpenInPlace(int folder, const std::string& name, int flags) {
    Descriptor descriptor = OpenDescriptor(folder, name, flags);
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

std::unique_ptr<File> OpenSpool(SpoolDelivery deliver) {
    const HeldFolder folder = HeldFolder::Open(TemporaryFolder());
    Descriptor unnamed = folder ? OpenUnnamed(folder, kSpoolMode) : Descriptor();
    return unnamed ? std::make_unique<Spool>(std::move(unnamed), std::move(deliver)) : nullptr;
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
