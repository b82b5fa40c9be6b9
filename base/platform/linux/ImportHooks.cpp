#include "base/platform/ImportHooks.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <utility>

#include "base/platform/CRuntime.h"

namespace platform {
namespace {

constexpr blksize_t kPreferredBlockSize = 4096;
constexpr int64_t kStatBlockSize = 512;

std::atomic<const ImportHooks*> g_hooks;

const ImportHooks& Hooks() {
    return *g_hooks.load();
}

/// The permissions that may follow the flags are not read: the virtual file system takes none.
int Open(const char* path, int nativeFlags) {
    static constexpr std::pair<int, int> kFlags[] = {
        {O_WRONLY, kOpenWriteOnly}, {O_RDWR, kOpenReadWrite}, {O_APPEND, kOpenAppend},
        {O_CREAT, kOpenCreate},     {O_TRUNC, kOpenTruncate}, {O_EXCL, kOpenExclusive},
    };
    int flags = kOpenBinary;
    for (const auto& [native, portable] : kFlags) {
        flags |= (nativeFlags & native) != 0 ? portable : 0;
    }
    return Hooks().open(path, flags);
}

template <typename File>
int StatThrough(int (*hook)(File, FileStat*), File file, struct stat* native) {
    FileStat status;
    if (hook(file, &status) != 0) {
        return -1;
    }
    *native = {};
    native->st_dev = status.device;
    native->st_ino = status.inode;
    native->st_mode = status.mode;
    native->st_nlink = status.linkCount;
    native->st_uid = status.user;
    native->st_gid = status.group;
    native->st_size = status.size;
    native->st_blksize = kPreferredBlockSize;
    native->st_blocks = (status.size + kStatBlockSize - 1) / kStatBlockSize;
    native->st_atime = status.accessTime;
    native->st_mtime = status.modifyTime;
    native->st_ctime = status.changeTime;
    return 0;
}

int Stat(const char* path, struct stat* native) {
    return StatThrough(Hooks().stat, path, native);
}

int Fstat(int descriptor, struct stat* native) {
    return Hooks().ownsDescriptor(descriptor) ? StatThrough(Hooks().fstat, descriptor, native)
                                              : fstat(descriptor, native);
}

// Libraries built against a C library before 2.33 import these two.
int VersionedStat(int /*version*/, const char* path, struct stat* native) {
    return Stat(path, native);
}

int VersionedFstat(int /*version*/, int descriptor, struct stat* native) {
    return Fstat(descriptor, native);
}

/// The "_chk" forms exist to end the process rather than overrun a buffer.
void RequireRoom(size_t size, size_t count, size_t capacity) {
    if (size != 0 && count > capacity / size) {
        std::abort();
    }
}

ssize_t CheckedRead(int descriptor, void* buffer, size_t size, size_t capacity) {
    RequireRoom(1, size, capacity);
    return Hooks().read(descriptor, buffer, size);
}

size_t CheckedFread(void* buffer, size_t capacity, size_t size, size_t count, FILE* stream) {
    RequireRoom(size, count, capacity);
    return Hooks().fread(buffer, size, count, stream);
}

char* CheckedFgets(char* line, size_t capacity, int size, FILE* stream) {
    RequireRoom(1, size > 0 ? static_cast<size_t>(size) : 0, capacity);
    return Hooks().fgets(line, size, stream);
}

int CheckedVfprintf(FILE* stream, int /*level*/, const char* format, va_list arguments) {
    return Hooks().vfprintf(stream, format, arguments);
}

int CheckedVprintf(int /*level*/, const char* format, va_list arguments) {
    return Hooks().vprintf(format, arguments);
}

int CheckedFprintf(FILE* stream, int /*level*/, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = Hooks().vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}

int CheckedPrintf(int /*level*/, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = Hooks().vprintf(format, arguments);
    va_end(arguments);
    return length;
}

void* Dlopen(const char* name, int flags) {
    void* module = name != nullptr ? Hooks().loadLibrary(name) : nullptr;
    // Only a failure of the real one leaves the text that the caller will ask dlerror for.
    return module != nullptr ? module : dlopen(name, flags);
}

int Dlclose(void* module) {
    return Hooks().freeLibrary(module) != 0 ? 0 : -1;
}

/// Imports whose arguments have to be translated.
void* FindAdapter(std::string_view name) {
    const auto address = [](auto* function) { return reinterpret_cast<void*>(function); };
    const std::pair<std::string_view, void*> adapters[] = {
        {"open", address(Open)},
        {"open64", address(Open)},
        {"__open_2", address(Open)},
        {"__open64_2", address(Open)},
        {"stat", address(Stat)},
        {"stat64", address(Stat)},
        {"__xstat", address(VersionedStat)},
        {"__xstat64", address(VersionedStat)},
        {"fstat", address(Fstat)},
        {"fstat64", address(Fstat)},
        {"__fxstat", address(VersionedFstat)},
        {"__fxstat64", address(VersionedFstat)},
        {"__read_chk", address(CheckedRead)},
        {"__fread_chk", address(CheckedFread)},
        {"__fgets_chk", address(CheckedFgets)},
        {"__fprintf_chk", address(CheckedFprintf)},
        {"__vfprintf_chk", address(CheckedVfprintf)},
        {"__printf_chk", address(CheckedPrintf)},
        {"__vprintf_chk", address(CheckedVprintf)},
        {"dlopen", address(Dlopen)},
        {"dlclose", address(Dlclose)},
    };
    for (const auto& [native, adapter] : adapters) {
        if (native == name) {
            return adapter;
        }
    }
    return nullptr;
}

/// Imports that differ in name alone. With 64-bit `long` and `off_t`, that goes for all the large-file forms.
std::string_view PortableName(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
        {"close", "_close"},           {"read", "_read"},
        {"write", "_write"},           {"lseek", "_lseek"},
        {"lseek64", "_lseek"},         {"mkdir", "_mkdir"},
        {"fdopen", "_fdopen"},         {"fileno", "_fileno"},
        {"fopen64", "fopen"},          {"freopen64", "freopen"},
        {"fseeko", "fseek"},           {"fseeko64", "fseek"},
        {"ftello", "ftell"},           {"ftello64", "ftell"},
        {"fgetpos64", "fgetpos"},      {"fsetpos64", "fsetpos"},
        {"_IO_getc", "getc"},          {"_IO_putc", "putc"},
        {"__isoc99_fscanf", "fscanf"}, {"__isoc23_fscanf", "fscanf"},
        {"environ", "_environ"},       {"__environ", "_environ"},
        {"__sysv_signal", "signal"},   {"dlsym", "GetProcAddress"},
    };
    for (const auto& [native, portable] : kAliases) {
        if (native == name) {
            return portable;
        }
    }
    return name;
}

}  // namespace

void* FindImportReplacement(std::string_view name, const ImportHooks& hooks) {
    g_hooks = &hooks;
    void* adapter = FindAdapter(name);
    return adapter != nullptr ? adapter : hooks.find(PortableName(name));
}

}  // namespace platform
