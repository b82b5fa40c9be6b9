#pragma once

#include <cstdint>

#include "base/platform/Files.h"

/// The emulated calls that describe a file (see EmuCommon.h). Each gives 0, or -1 on failure.
namespace emu {

/// A `platform::FileStat` with a 32-bit size. A size that does not fit is logged and given as 0.
template <typename Time>
struct ReducedStat {
    uint64_t device;
    uint64_t inode;
    uint32_t mode;
    uint32_t linkCount;
    uint32_t user;
    uint32_t group;
    int32_t size;
    Time accessTime;
    Time modifyTime;
    Time changeTime;
};

using Stat32 = ReducedStat<int32_t>;
using Stat64i32 = ReducedStat<int64_t>;

/// By any path of the virtual file system. The URL of a web stream fails without a request.
int dll_stat64(const char* path, platform::FileStat* status);
int dll_stat(const char* path, Stat64i32* status);
int dll_stat32(const char* path, Stat32* status);

/// Of the real descriptors, this one serves only 0 to 2, and the four below only the others.
int dll_fstat64(int descriptor, platform::FileStat* status);
int dll_fstat(int descriptor, Stat64i32* status);
int dll_fstat32(int descriptor, Stat32* status);
int dll_fstat64i32(int descriptor, Stat64i32* status);
/// For an emulated descriptor, sets only the size and the mode.
int dll_fstati64(int descriptor, platform::FileStat* status);

}  // namespace emu
