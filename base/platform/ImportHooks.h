#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/platform/Files.h"
#include "base/platform/Modules.h"

namespace platform {

/// The functions that are to stand in for a library's imports. This system's C library knows them by other
/// names, several each, and some with other arguments; those are translated and then passed on to these.
struct ImportHooks {
    /// The stand-in of that portable name ("_read", "fopen"), or null.
    void* (*find)(std::string_view name);

    /// Whether `open` gave out this descriptor.
    bool (*ownsDescriptor)(int descriptor);
    /// Takes the `kOpen...` bits.
    int (*open)(const char* path, int flags);
    int64_t (*read)(int descriptor, void* buffer, size_t size);
    int (*stat)(const char* path, FileStat* status);
    int (*fstat)(int descriptor, FileStat* status);
    size_t (*fread)(void* buffer, size_t size, size_t count, FILE* stream);
    char* (*fgets)(char* line, int size, FILE* stream);
    int (*vfprintf)(FILE* stream, const char* format, va_list arguments);
    int (*vprintf)(const char* format, va_list arguments);
    ModuleHandle (*loadLibrary)(const char* name);
    int (*freeLibrary)(ModuleHandle module);
};

/// What to store in the slot of the import `name`; null to leave it alone. The process has one set of hooks,
/// which must stay valid while any slot holds a result.
void* FindImportReplacement(std::string_view name, const ImportHooks& hooks);

}  // namespace platform
