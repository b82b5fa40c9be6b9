#include "base/platform/linux/LocalFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/BrokenPipeGuard.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/FileSystem.h"
#include "base/platform/linux/Paths.h"
#include "base/platform/linux/save/Draft.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr mode_t kSpoolMode = 0600;  // it lies in a folder that everyone may read
constexpr int64_t kCopyPieceSize = 256 * 1024;
// The longest that a write or an opening waits on what another process holds: a FIFO or a pipe that its
// holder does not read, a terminal whose output is stopped, a lease. A reader that reads at all, and a file
// server that gives a lease up, as it does within milliseconds, never come near it.
constexpr auto kMostWait = std::chrono::seconds(5);
// The pauses between the attempts to open a file whose lease is being broken, each twice the one before.
constexpr auto kFirstLeasePause = milliseconds(1);
constexpr auto kLongestLeasePause = milliseconds(100);

bool Succeeded(int64_t result) {
    if (result < 0) {
        SetLastErrorFromErrno();
    }
    return result >= 0;
}

// Waits until `descriptor` takes more bytes, or has an error for the next write to tell, but not past
// `deadline`. False, with the last error set ("timeout" when the time ran out), otherwise.
bool WaitForRoom(int descriptor, Clock::time_point deadline) {
    for (;;) {
        const int64_t left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
        pollfd entry{.fd = descriptor, .events = POLLOUT, .revents = 0};
        const int count = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left, 0)));
        if (count > 0) {
            return true;
        }
        if (count == 0) {
            SetLastError(kErrorTimeout);
            return false;
        }
        if (errno != EINTR) {
            SetLastErrorFromErrno();
            return false;
        }
    }
}

}  // namespace

LocalFile::LocalFile(Descriptor descriptor) : m_descriptor(std::move(descriptor)) {}

int64_t LocalFile::Read(void* buffer, size_t size) {
    const int64_t count = TEMP_FAILURE_RETRY(::read(m_descriptor.Get(), buffer, size));
    return Succeeded(count) ? count : -1;
}

size_t LocalFile::Write(const void* bytes, size_t size) {
    // Only what is not a regular file can raise SIGPIPE: a FIFO, a pipe or a socket whose reader is gone.
    std::optional<BrokenPipeGuard> brokenPipe;
    if (!IsRegular()) {
        brokenPipe.emplace();
    }
    size_t written = 0;
    // The bound counts from the last byte taken, so that a reader, however slow, gets all as long as it
    // reads.
    constexpr Clock::time_point kNotWaiting = Clock::time_point::max();
    Clock::time_point deadline = kNotWaiting;
    while (written < size) {
        const char* rest = static_cast<const char*>(bytes) + written;
        const int64_t count = TEMP_FAILURE_RETRY(::write(m_descriptor.Get(), rest, size - written));
        if (count > 0) {
            written += static_cast<size_t>(count);
            deadline = kNotWaiting;
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            deadline = deadline == kNotWaiting ? Clock::now() + kMostWait : deadline;
            if (WaitForRoom(m_descriptor.Get(), deadline)) {
                continue;
            }
        } else {
            Succeeded(count);
        }
        break;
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

bool LocalFile::IsRegular() {
    if (!m_regular) {
        struct stat status;
        m_regular = ::fstat(m_descriptor.Get(), &status) == 0 && S_ISREG(status.st_mode);
    }
    return *m_regular;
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

// When the thread's OpeningBound ends; the latest of times while none is in force.
thread_local Clock::time_point t_openingDeadline = Clock::time_point::max();

int OpenAt(int folder, const std::string& name, int flags) {
    return TEMP_FAILURE_RETRY(::openat(folder, name.c_str(), flags, kNewFileMode));
}

// Of a regular file, O_NONBLOCK refuses an opening that another process's lease stands in the way of, and
// starts to break the lease. Its holder, a file server, gives it up at once, but one that never does holds
// a blocking opening for the kernel's lease-break-time (45 s by default), and may take the lease again
// before the next. So the opening is tried again, at pauses that grow, for a bounded time; then "busy".
int OpenBreakingLease(int folder, const std::string& name, int flags) {
    int descriptor = OpenAt(folder, name, flags);
    if (descriptor >= 0 || (flags & O_NONBLOCK) == 0 || errno != EWOULDBLOCK) {
        return descriptor;
    }
    const Clock::time_point deadline = std::min(t_openingDeadline, Clock::now() + kMostWait);
    for (Clock::duration pause = kFirstLeasePause; descriptor < 0 && errno == EWOULDBLOCK;
         pause = std::min<Clock::duration>(2 * pause, kLongestLeasePause)) {
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            errno = EBUSY;
            break;
        }
        std::this_thread::sleep_for(std::min(pause, left));
        descriptor = OpenAt(folder, name, flags);
    }
    return descriptor;
}

Descriptor OpenDescriptor(int folder, const std::string& name, int flags) {
    const int descriptor = OpenBreakingLease(folder, name, flags | O_CLOEXEC | O_NOCTTY);
    // O_NONBLOCK is meant to keep only the opening from waiting, and a regular file never waits for room.
    // What is not regular stays non-blocking, so that a write to it waits only as long as Write() allows.
    if (struct stat status; descriptor >= 0 && (flags & O_NONBLOCK) != 0 &&
                            ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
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

OpeningBound::OpeningBound() : m_outer(t_openingDeadline) {
    t_openingDeadline = Clock::now() + kMostWait;
}

OpeningBound::~OpeningBound() {
    t_openingDeadline = m_outer;
}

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
