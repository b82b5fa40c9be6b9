#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/dllloader/LibraryLoader.h"
#include "base/platform/Modules.h"

/// Notes which files and modules a library has open, telling libraries apart by the address of the calling
/// code. The loader enters no library by itself. Any thread may call.
class DllTracker {
public:
    enum class FileKind { Descriptor, Stream };

    struct File {
        uintptr_t value;
        FileKind kind;
        std::string name;
    };

    struct Record {
        const LibraryLoader* library = nullptr;
        uintptr_t lowestAddress = 0;
        uintptr_t highestAddress = 0;             ///< Still part of the library's code.
        std::map<uintptr_t, size_t> furtherCode;  ///< Start and size.
        std::vector<platform::ModuleHandle> modules;
        std::vector<File> files;
    };

    /// The record's library must stay loaded for as long as its code may call.
    static void Add(Record record);

    /// A copy of the record whose code holds the address.
    static std::optional<Record> FindByAddress(uintptr_t address);

    /// Each changes the record whose code holds `caller`. Only a file that cannot be removed is logged.
    static void AddFile(uintptr_t caller, File file);
    static void RemoveFile(uintptr_t caller, uintptr_t value, FileKind kind);
    static void AddModule(uintptr_t caller, platform::ModuleHandle module);
    static void RemoveModule(uintptr_t caller, platform::ModuleHandle module);
};

// The tracking variants of DllExportTable: the emulated function, and a note in the caller's record.
int track_open(const char* path, int flags);
int track_close(int descriptor);
FILE* track_fopen(const char* path, const char* mode);
FILE* track_freopen(const char* path, const char* mode, FILE* stream);
int track_fclose(FILE* stream);
platform::ModuleHandle track_LoadLibraryA(const char* name);
platform::ModuleHandle track_LoadLibraryExA(const char* name, void* reserved, uint32_t flags);
int track_FreeLibrary(platform::ModuleHandle module);
