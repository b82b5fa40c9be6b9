#pragma once

#include <cstddef>
#include <cstdint>

/// The emulated calls on descriptors (see EmuCommon.h). The descriptors 0 to 2 are refused with -1, except
/// that `dll_close` closes what a library opened there itself (IsHostStandardDescriptor).
namespace emu {

/// Opens any path of the virtual file system under a descriptor of CEmuFileTable; -1 on failure. `flags` are
/// `platform::kOpen...` bits. Opening for writing always creates a missing file; only `kOpenTruncate` empties
/// one.
int dll_open(const char* path, int flags);

int dll_close(int descriptor);
int64_t dll_read(int descriptor, void* buffer, size_t size);
int64_t dll_write(int descriptor, const void* bytes, size_t size);
int64_t dll_lseek(int descriptor, int64_t offset, int whence);
int64_t dll_lseeki64(int descriptor, int64_t offset, int whence);
int64_t dll_tell(int descriptor);
int64_t dll_telli64(int descriptor);

}  // namespace emu
