#pragma once

#include <string>

#include "base/dllloader/LibraryLoader.h"
#include "base/utils/LockSection.h"

/// Finds, loads and owns the libraries of the process, and releases what is left of them when this library
/// is unloaded. The first 64 are listed for the lookups; further ones work, but cannot be found.
/// Any thread may call. Names are compared in any ASCII case, and an empty `folder` means none.
class DllLoaderContainer {
public:
    /// The library with one more user: a listed one, else the result of SearchAndLoad.
    static LibraryLoader* AcquireModule(const std::string& name, const std::string& folder = {});

    /// Drops one user; with the last, unloads the library and clears the pointer. A system dll stays.
    static void ReleaseModule(LibraryLoader*& library);

    /// Loads a full path as it is and a file in an archive from a copy. Any other name is looked for in
    /// `folder`, then in the folders under "special://apphome/system/", then by the system. Null on failure.
    static LibraryLoader* SearchAndLoad(const std::string& name, const std::string& folder = {});

    /// Loads one file. A library that is listed under another name gets one more user. Null on failure.
    static LibraryLoader* LoadDllFile(const std::string& path);

    /// Null when none is listed. Hold Lock() while using a result, unless you are one of its users.
    static LibraryLoader* FindLoadedByName(const std::string& name);
    static LibraryLoader* FindLoadedByHandle(const void* module);

    static bool IsSystemModuleName(const std::string& name);

    /// Takes a library off the list, unless it is a system dll.
    static void Unregister(LibraryLoader* library);

    /// The recursive lock that all these operations take.
    [[nodiscard]] static zantobase::CScopedLock Lock();
};
