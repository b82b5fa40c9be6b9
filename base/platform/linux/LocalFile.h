#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "base/platform/Files.h"
#include "base/platform/linux/Descriptor.h"

namespace platform {

/// A file of the local disk, open through a descriptor of its own.
class LocalFile : public File {
public:
    explicit LocalFile(Descriptor descriptor);

    int64_t Read(void* buffer, size_t size) override;
    /// Writes all of `bytes` unless a step fails. Of a file opened with O_NONBLOCK that is not regular (a
    /// FIFO, a pipe, a terminal), it waits for room as long as the reader takes bytes, but fails ("timeout")
    /// once 5 s pass in which it took none. Raises no SIGPIPE: a reader that went away fails the write.
    size_t Write(const void* bytes, size_t size) override;
    int64_t Seek(int64_t offset, int whence) override;
    bool Truncate(int64_t size) override;
    bool Flush() override;
    std::optional<FileStat> Stat() override;

    /// The descriptor, for calls that the interface of a file does not make; it stays this file's.
    int Handle() const { return m_descriptor.Get(); }

private:
    // Whether the descriptor holds a regular file, which neither waits for room nor raises SIGPIPE; learnt
    // at the first write.
    bool IsRegular();

    Descriptor m_descriptor;
    std::optional<bool> m_regular;
};

/// The permissions of a new file, less the host's umask.
constexpr unsigned kNewFileMode = 0666;

/// Bounds, for its life, the time that the openings of the calling thread wait on leases, together, to 5 s
/// from its making: an opening that tries more than once waits no longer in all than one that tries once.
/// While it lives, it holds in place of any made before it on the thread. Make and end it on the same thread.
class OpeningBound {
public:
    OpeningBound();
    OpeningBound(const OpeningBound&) = delete;
    OpeningBound& operator=(const OpeningBound&) = delete;
    ~OpeningBound();

private:
    std::chrono::steady_clock::time_point m_outer;  // the bound in force before, given back at the end
};

/// Opens `name` in the folder `folder` (a descriptor, or AT_FDCWD for a path) with the flags of openat(2),
/// and `kNewFileMode` for a file it makes. With O_NONBLOCK, a FIFO fails at once where it has no reader,
/// what is not a regular file stays non-blocking (see LocalFile::Write()), and a regular file on which
/// another process holds a lease is waited for until its holder gives the lease up, for 5 s at most, or
/// until the thread's OpeningBound ends ("busy" then); the file is then read and written as if opened
/// without it. Null, with the last error set, on failure; a folder cannot be opened ("access denied").
std::unique_ptr<LocalFile> OpenInPlace(int folder, const std::string& name, int flags);

/// Takes over, at Commit(), `size` bytes of `content`, read from its start. False, with the last error set,
/// when they could not be delivered.
using SpoolDelivery = std::function<bool(LocalFile& content, int64_t size)>;

/// A file whose content waits in an anonymous file of the temporary folder, not in memory, and goes to
/// `deliver` at Commit(). Nothing of it is left behind. Null when the folder can take no file.
std::unique_ptr<File> OpenSpool(SpoolDelivery deliver);

/// Copies `size` bytes from where `from` stands to where `to` stands, a piece at a time. False, with the last
/// error set, unless all of them were written.
bool CopyBytes(File& from, File& to, int64_t size);

}  // namespace platform
