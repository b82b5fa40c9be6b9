#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform/Files.h"

/// What the emulated C runtime needs of the real one beyond <cstdio>. Failures set `errno`.
namespace platform {

/// Bits of the flags that open a descriptor. Without one of the first two, a file is opened for reading.
constexpr int kOpenWriteOnly = 0x1;
constexpr int kOpenReadWrite = 0x2;
constexpr int kOpenAppend = 0x8;
constexpr int kOpenCreate = 0x100;
constexpr int kOpenTruncate = 0x200;
constexpr int kOpenExclusive = 0x400;
constexpr int kOpenBinary = 0x8000;

/// The C library's calls on a descriptor of the process; each gives -1 on failure.
int64_t ReadDescriptor(int descriptor, void* buffer, size_t size);
int64_t WriteDescriptor(int descriptor, const void* bytes, size_t size);
int64_t SeekDescriptor(int descriptor, int64_t offset, int whence);
int StatDescriptor(int descriptor, FileStat* status);
int CloseDescriptor(int descriptor);
int DescriptorOfStream(FILE* stream);
/// Null on failure.
FILE* StreamOfDescriptor(int descriptor, const char* mode);

/// Keeps one descriptor number from being handed out in the process. Reading or writing it fails.
class ReservedDescriptor {
public:
    /// Null when the number is in use.
    static std::unique_ptr<ReservedDescriptor> Take(int number);

    /// For Take().
    explicit ReservedDescriptor(int number) : m_number(number) {}
    ReservedDescriptor(const ReservedDescriptor&) = delete;
    ReservedDescriptor& operator=(const ReservedDescriptor&) = delete;
    ~ReservedDescriptor();

    /// False once other code has closed the number, which may then belong to anyone.
    bool IsHeld() const;

private:
    const int m_number;
};

/// What stands behind a stream of MakeStream(). A failure is -1.
class StreamSource {
public:
    virtual int64_t Read(void* buffer, size_t size) = 0;
    virtual int64_t Write(const void* bytes, size_t size) = 0;
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    /// The stream is being closed; no further call follows.
    virtual void OnStreamClosed() = 0;

protected:
    ~StreamSource() = default;
};

/// An unbuffered stream that every function of the C library accepts, ended by fclose. Null on failure.
FILE* MakeStream(StreamSource& source);

/// Shows a text to whoever is debugging the process; without a debugger it is dropped.
void WriteToDebugger(std::string_view text);

/// Stands for an object of the system. Here that is a descriptor; an event is an eventfd.
using SystemHandle = intptr_t;
constexpr SystemHandle kInvalidHandle = -1;

constexpr uint32_t kAccessRead = 0x80000000;
constexpr uint32_t kAccessWrite = 0x40000000;

enum class Disposition : uint32_t { CreateNew = 1, CreateAlways, OpenExisting, OpenAlways, TruncateExisting };

/// Opens a file of the local disk for a caller that will close it. A failure sets the last error.
SystemHandle OpenSystemFile(std::string path, uint32_t access, Disposition disposition);

/// The descriptor that takes over an open file's handle, or -1. Of the flags, `kOpenAppend` counts.
int DescriptorOfHandle(SystemHandle handle, int flags);

/// Signals an event; 0 on failure.
int SetEvent(SystemHandle event);

}  // namespace platform
