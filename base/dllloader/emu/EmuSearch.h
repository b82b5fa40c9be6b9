#pragma once

#include <cstdint>

/// The emulated folder searches (see EmuCommon.h). On the local disk the last name of a pattern may hold "*"
/// and "?", and is matched in any ASCII case. A call that begins a search gives its handle and the first
/// entry, or -1.
namespace emu {

/// Times are seconds since 1970.
struct FindData {
    uint32_t attributes;
    int64_t createTime;
    int64_t accessTime;
    int64_t writeTime;
    uint32_t size;  ///< The low 32 bits.
    char name[260];
};

/// Times are in 100 ns since 1601.
struct FindFileData {
    uint32_t attributes;
    int64_t createTime;
    int64_t accessTime;
    int64_t writeTime;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    char name[260];
    char alternateName[14];  ///< Empty: files have no short names here.
};

/// Also searches the URLs of the virtual file system, ten at most at a time. Their patterns select by
/// extension only; their entries have a name and a size, times of 0, and leave the attributes and the
/// creation time alone.
intptr_t dll_findfirst64i32(const char* pattern, FindData* data);
/// 0, or -1 behind the last entry.
int dll_findnext64i32(intptr_t handle, FindData* data);

/// The same, but the attributes and the creation time are never set.
intptr_t dll_findfirst(const char* pattern, FindData* data);
int dll_findnext(intptr_t handle, FindData* data);

/// Searches local and "special://" paths. A pattern is cut off before an extension that begins with "*".
intptr_t dllFindFirstFileA(const char* pattern, FindFileData* data);
/// 1, or 0 behind the last entry.
int dllFindNextFileA(intptr_t handle, FindFileData* data);

/// Ends a search of any of these kinds: 0, or -1 for an unknown handle.
int dll_findclose(intptr_t handle);

}  // namespace emu
