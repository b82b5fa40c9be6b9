#pragma once

#include <string>
#include <vector>

#include "base/dllloader/LibraryLoader.h"
#include "base/platform/Modules.h"

/// A library loaded by the system. One that lies under "special://apphome/" has its imports rewritten to the
/// functions of DllExportTable for as long as it is held; any other is a system dll.
/// Load and Unload run under the lock of DllLoaderContainer.
class Win32DllLoader final : public LibraryLoader {
public:
    using LibraryLoader::LibraryLoader;
    ~Win32DllLoader() override { Unload(); }

    bool Load() override;
    /// Also puts the imports back, since others in the process may go on using the library.
    void Unload() override;
    bool ResolveExport(const char* name, void** function, bool logFailure) override;
    bool IsSystemDll() const override { return m_isSystemDll; }
    void* GetHModule() const override { return m_module.get(); }
    bool HasSymbols() const override { return false; }

private:
    struct PatchedSlot {
        platform::ImportSlot slot;
        void* previous;
    };

    bool NeedsHooking(const std::string& name) const;
    void PatchImports(const std::string& name);

    platform::Module m_module;
    bool m_isSystemDll = false;
    std::vector<PatchedSlot> m_patchedSlots;
    std::vector<platform::ModuleHandle> m_dependencies;
};
