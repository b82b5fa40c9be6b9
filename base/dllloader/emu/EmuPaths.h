#pragma once

#include <cstdint>

#include "base/platform/CRuntime.h"

/// The emulated calls that take a path and leave the work to the system (see EmuCommon.h).
namespace emu {

/// Creates one folder at a local or "special://" path: 0, or -1.
int dll_mkdir(const char* path);

/// Opens a local or "special://" file; `platform::kInvalidHandle` on failure. This system has no use for the
/// sharing mode, the security attributes, the flags or the template.
platform::SystemHandle dllCreateFileA(const char* name, uint32_t access, uint32_t sharing, void* security,
                                      platform::Disposition disposition, uint32_t flags,
                                      platform::SystemHandle templateFile);

/// `platform::kInvalidAttributes` on failure, which a name of more than 1023 characters is.
uint32_t dllGetFileAttributesA(const char* name);

/// Copies the absolute form of a path, or a URL as it is, and points `*filePart`, if given, at its last name.
/// Gives the length; the size needed, with nothing copied, when `size` is too small; 0 on failure.
uint32_t dllGetFullPathNameA(const char* name, uint32_t size, char* buffer, char** filePart);
uint32_t dllGetFullPathNameW(const char16_t* name, uint32_t size, char16_t* buffer, char16_t** filePart);

}  // namespace emu
