#pragma once

#include <cstdint>

#include "base/platform/Modules.h"

// What a loaded library calls to load further ones, so that those pass through DllLoaderContainer too.
// Any thread may call.

/// The handle of a library with one more user; null, with an error in the log, when it cannot be loaded or a
/// part of its name has more than 260 characters. A name without a "." gets ".dll"; a "." at its end prevents
/// that. A name without a folder is first looked for beside `askingLibrary` or, when that is null, among the
/// codecs.
platform::ModuleHandle dllLoadLibraryFrom(const char* name, const char* askingLibrary);

platform::ModuleHandle dllLoadLibraryA(const char* name);

/// The flags are only logged.
platform::ModuleHandle dllLoadLibraryExA(const char* name, void* reserved, uint32_t flags);

/// Drops one user. Always 1; an unknown handle is logged.
int dllFreeLibrary(platform::ModuleHandle module);

/// The function of that name in DllExportTable, whatever the module; else the module's own export, or null.
void* dllGetProcAddress(platform::ModuleHandle module, const char* name);

/// Copies as much as fits of the name that the library was loaded by, or for null of the program's path, and
/// a NUL. Gives the length copied; 0 for an unknown handle.
uint32_t dllGetModuleFileNameA(platform::ModuleHandle module, char* buffer, uint32_t size);
