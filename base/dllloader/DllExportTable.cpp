#include "base/dllloader/DllExportTable.h"

#include "base/dllloader/DllTracker.h"
#include "base/dllloader/LibraryFunctions.h"
#include "base/dllloader/emu/EmuDescriptors.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/dllloader/emu/EmuOutput.h"
#include "base/dllloader/emu/EmuPaths.h"
#include "base/dllloader/emu/EmuProcess.h"
#include "base/dllloader/emu/EmuSearch.h"
#include "base/dllloader/emu/EmuStatus.h"
#include "base/dllloader/emu/EmuStreams.h"
#include "base/platform/ImportHooks.h"

using namespace emu;

namespace {

template <typename Function>
DllExportTable::Row Export(std::string_view name, Function* function, Function* tracking = nullptr) {
    return {name, reinterpret_cast<void*>(function), reinterpret_cast<void*>(tracking)};
}

constexpr platform::ImportHooks kHooks = {
    .find = DllExportTable::Find,
    .ownsDescriptor = [](int descriptor) { return CEmuFileTable::Get().Find(descriptor) != nullptr; },
    .open = dll_open,
    .read = dll_read,
    .stat = dll_stat64,
    .fstat = dll_fstat64,
    .fread = dll_fread,
    .fgets = dll_fgets,
    .vfprintf = dll_vfprintf,
    .vprintf = dll_vprintf,
    .loadLibrary = dllLoadLibraryA,
    .freeLibrary = dllFreeLibrary,
};

}  // namespace

// NOLINTNEXTLINE(readability-function-size): one table.
std::span<const DllExportTable::Row> DllExportTable::Rows() {
    static const Row rows[] = {
        Export("FindFirstFileA", dllFindFirstFileA),
        Export("FindNextFileA", dllFindNextFileA),
        Export("GetFileAttributesA", dllGetFileAttributesA),
        Export("LoadLibraryA", dllLoadLibraryA, track_LoadLibraryA),
        Export("FreeLibrary", dllFreeLibrary, track_FreeLibrary),
        Export("GetProcAddress", dllGetProcAddress),
        Export("SetEvent", platform::SetEvent),
        Export("CreateFileA", dllCreateFileA),
        Export("LoadLibraryExA", dllLoadLibraryExA, track_LoadLibraryExA),
        Export("GetModuleFileNameA", dllGetModuleFileNameA),
        Export("GetFullPathNameW", dllGetFullPathNameW),
        Export("GetFullPathNameA", dllGetFullPathNameA),
        Export("_close", dll_close, track_close),
        Export("_lseek", dll_lseek),
        Export("_read", dll_read),
        Export("_write", dll_write),
        Export("_lseeki64", dll_lseeki64),
        Export("_open", dll_open, track_open),
        Export("fflush", dll_fflush),
        Export("fprintf", dll_fprintf),
        Export("fwrite", dll_fwrite),
        Export("putchar", dll_putchar),
        Export("_fstat", dll_fstat),
        Export("_mkdir", dll_mkdir),
        Export("_stat", dll_stat),
        Export("_fstat32", dll_fstat32),
        Export("_stat32", dll_stat32),
        Export("_findclose", dll_findclose),
        Export("_findfirst", dll_findfirst),
        Export("_findnext", dll_findnext),
        Export("_findfirst64i32", dll_findfirst64i32),
        Export("_findnext64i32", dll_findnext64i32),
        Export("fclose", dll_fclose, track_fclose),
        Export("feof", dll_feof),
        Export("fgets", dll_fgets),
        Export("fopen", dll_fopen, track_fopen),
        Export("putc", dll_fputc),
        Export("fputc", dll_fputc),
        Export("fputs", dll_fputs),
        Export("fread", dll_fread),
        Export("fseek", dll_fseek),
        Export("ftell", dll_ftell),
        Export("getc", dll_getc),
        Export("fgetc", dll_getc),
        Export("rewind", dll_rewind),
        Export("vfprintf", dll_vfprintf),
        Export("fgetpos", dll_fgetpos),
        Export("fsetpos", dll_fsetpos),
        Export("_stati64", dll_stat64),
        Export("_stat64", dll_stat64),
        Export("_stat64i32", dll_stat),
        Export("_fstati64", dll_fstati64),
        Export("_fstat64", dll_fstat64),
        Export("_fstat64i32", dll_fstat64i32),
        Export("_telli64", dll_telli64),
        Export("_tell", dll_tell),
        Export("_fileno", dll_fileno),
        Export("ferror", dll_ferror),
        Export("freopen", dll_freopen, track_freopen),
        Export("fscanf", dll_fscanf),
        Export("ungetc", dll_ungetc),
        Export("_fdopen", dll_fdopen),
        Export("clearerr", dll_clearerr),
        Export("printf", dll_printf),
        Export("vprintf", dll_vprintf),
        Export("perror", dll_perror),
        Export("puts", dll_puts),
        Export("signal", dll_signal),
        Export("_iob", dll_iob()),
        Export("getenv", dll_getenv),
        Export("_environ", &dll_environ),
        Export("_open_osfhandle", platform::DescriptorOfHandle),
    };
    return rows;
}

void* DllExportTable::Find(std::string_view name) {
    for (const Row& row : Rows()) {
        if (row.name == name) {
            return row.function;
        }
    }
    return nullptr;
}

void* DllExportTable::FindReplacement(std::string_view importName) {
    return platform::FindImportReplacement(importName, kHooks);
}
