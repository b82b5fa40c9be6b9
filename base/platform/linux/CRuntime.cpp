#include "base/platform/CRuntime.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/FileSystem.h"

namespace platform {
namespace {

constexpr mode_t kNewFilePermissions = 0666;

StreamSource& SourceOf(void* cookie) {
    return *static_cast<StreamSource*>(cookie);
}

constexpr cookie_io_functions_t kStreamFunctions = {
    .read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        return SourceOf(cookie).Read(buffer, size);
    },
    .write = [](void* cookie, const char* bytes, size_t size) -> ssize_t {
        // The C library takes any negative count for a huge one.
        return std::max<int64_t>(SourceOf(cookie).Write(bytes, size), 0);
    },
    .seek =
        [](void* cookie, off64_t* offset, int whence) {
            *offset = SourceOf(cookie).Seek(*offset, whence);
            return *offset < 0 ? -1 : 0;
        },
    .close =
        [](void* cookie) {
            SourceOf(cookie).OnStreamClosed();
            return 0;
        },
};

bool IsBeingDebugged() {
    char text[1024] = "";
    const Descriptor status(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    return read(status.Get(), text, sizeof text - 1) > 0 && std::strstr(text, "TracerPid:\t0\n") == nullptr;
}

std::optional<int> CreationFlags(Disposition disposition) {
    switch (disposition) {
        case Disposition::CreateNew:
            return O_CREAT | O_EXCL;
        case Disposition::CreateAlways:
            return O_CREAT | O_TRUNC;
        case Disposition::OpenExisting:
            return 0;
        case Disposition::OpenAlways:
            return O_CREAT;
        case Disposition::TruncateExisting:
            return O_TRUNC;
    }
    return std::nullopt;
}

}  // namespace

int64_t ReadDescriptor(int descriptor, void* buffer, size_t size) {
    return read(descriptor, buffer, size);
}

int64_t WriteDescriptor(int descriptor, const void* bytes, size_t size) {
    return write(descriptor, bytes, size);
}

int64_t SeekDescriptor(int descriptor, int64_t offset, int whence) {
    return lseek(descriptor, offset, whence);
}

int StatDescriptor(int descriptor, FileStat* status) {
    struct stat native {};
    if (fstat(descriptor, &native) != 0) {
        return -1;
    }
    *status = ToFileStat(native);
    return 0;
}

int CloseDescriptor(int descriptor) {
    return close(descriptor);
}

int DescriptorOfStream(FILE* stream) {
    return fileno(stream);
}

FILE* StreamOfDescriptor(int descriptor, const char* mode) {
    return fdopen(descriptor, mode);
}

std::unique_ptr<ReservedDescriptor> ReservedDescriptor::Take(int number) {
    int placeholder = open("/dev/null", O_PATH | O_CLOEXEC);
    if (placeholder >= 0 && placeholder != number) {
        // Unlike dup2, this never takes a number away from its owner: it gives the next free one.
        const Descriptor first(placeholder);
        placeholder = fcntl(placeholder, F_DUPFD_CLOEXEC, number);
    }
    auto reserved = std::make_unique<ReservedDescriptor>(placeholder);
    return placeholder == number ? std::move(reserved) : nullptr;
}

ReservedDescriptor::~ReservedDescriptor() {
    if (IsHeld()) {
        close(m_number);
    }
}

bool ReservedDescriptor::IsHeld() const {
    const int flags = fcntl(m_number, F_GETFL);
    return flags >= 0 && (flags & O_PATH) != 0;
}

FILE* MakeStream(StreamSource& source) {
    FILE* stream = fopencookie(&source, "r+", kStreamFunctions);
    if (stream != nullptr) {
        setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

void WriteToDebugger(std::string_view text) {
    if (IsBeingDebugged()) {
        fwrite(text.data(), 1, text.size(), stderr);
    }
}

SystemHandle OpenSystemFile(std::string path, uint32_t access, Disposition disposition) {
    const std::optional<int> creation = CreationFlags(disposition);
    // A file on a share has no descriptor.
    if (!creation || path.starts_with("\\\\")) {
        SetLastError(creation ? kErrorNotSupported : kErrorInvalidParameter);
        return kInvalidHandle;
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    const int writing = (access & kAccessRead) != 0 ? O_RDWR : O_WRONLY;
    const int direction = (access & kAccessWrite) != 0 ? writing : O_RDONLY;
    const int descriptor = open(path.c_str(), direction | *creation | O_CLOEXEC, kNewFilePermissions);
    if (descriptor < 0) {
        SetLastErrorFromErrno();
    }
    return descriptor;
}

int DescriptorOfHandle(SystemHandle handle, int flags) {
    const int descriptor = static_cast<int>(handle);
    const int status = fcntl(descriptor, F_GETFL);
    if (status < 0 || ((flags & kOpenAppend) != 0 && fcntl(descriptor, F_SETFL, status | O_APPEND) != 0)) {
        return -1;
    }
    return descriptor;
}

int SetEvent(SystemHandle event) {
    if (eventfd_write(static_cast<int>(event), 1) != 0) {
        SetLastErrorFromErrno();
        return 0;
    }
    return 1;
}

}  // namespace platform
