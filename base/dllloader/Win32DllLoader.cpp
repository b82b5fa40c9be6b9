#include "base/dllloader/Win32DllLoader.h"

#include <algorithm>
#include <utility>

#include "base/dllloader/DllExportTable.h"
#include "base/dllloader/DllLoaderContainer.h"
#include "base/dllloader/LibraryFunctions.h"
#include "base/platform/LastError.h"
#include "base/utils/Log.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/UrlUtils.h"

using namespace zantobase;

namespace {

bool IsInApplicationFolder(const std::string& path) {
    std::string folder = SpecialPath::Resolve("special://apphome/");
    if (folder.empty()) {
        return false;
    }
    // Or a neighbour whose name merely begins like the folder's would count.
    UrlUtils::AddSlashAtEnd(folder);
    return UrlUtils::PathStartsWith(path, folder);
}

}  // namespace

bool Win32DllLoader::Load() {
    if (m_module) {
        return true;
    }
    const std::string path = SpecialPath::Resolve(GetFileName());
    std::string reason;
    // The system would take a URL for a relative path, and repeat its password in the reason.
    m_module = platform::LoadModule(CURL(path).GetProtocol().empty() ? path : "", reason);
    if (!m_module) {
        QMSLog::Log(kLogWarning, "%s: Failed to load %s with error %d:%s", "Win32DllLoader::Load",
                    CURL::GetRedacted(path).c_str(), platform::GetLastError(), reason.c_str());
        return false;
    }
    m_isSystemDll = !NeedsHooking(GetFileName());
    if (!m_isSystemDll) {
        PatchImports(GetFileName());
    }
    return true;
}

void Win32DllLoader::Unload() {
    for (const platform::ModuleHandle dependency : std::exchange(m_dependencies, {})) {
        dllFreeLibrary(dependency);
    }
    for (const PatchedSlot& patch : std::exchange(m_patchedSlots, {})) {
        platform::WriteImport(patch.slot, patch.previous);
    }
    if (m_module && !platform::FreeModule(m_module.release())) {
        QMSLog::Log(kLogWarning, "%s Unable to unload %s", "Win32DllLoader::Unload", GetName().c_str());
    }
}

bool Win32DllLoader::ResolveExport(const char* name, void** function, bool logFailure) {
    const bool loaded = Load();
    if (void* address = loaded ? platform::FindSymbol(m_module.get(), name) : nullptr) {
        *function = address;
        return true;
    }
    if (logFailure) {
        QMSLog::Log(kLogWarning, "%s - Unable to resolve: %s %s%s", "Win32DllLoader::ResolveExport",
                    GetName().c_str(), name, loaded ? "" : ", reason: DLL not loaded");
    }
    return false;
}

bool Win32DllLoader::NeedsHooking(const std::string& name) const {
    if (name == "python27.dll") {
        return false;
    }
    const LibraryLoader* listed = DllLoaderContainer::FindLoadedByName(name);
    if (listed != nullptr &&
        std::count(m_dependencies.begin(), m_dependencies.end(), listed->GetHModule()) > 0) {
        return false;
    }
    const platform::ModuleHandle module = platform::FindModule(SpecialPath::Resolve(name));
    return module != nullptr && IsInApplicationFolder(platform::GetModulePath(module));
}

void Win32DllLoader::PatchImports(const std::string& name) {
    constexpr char kOperation[] = "Win32DllLoader::PatchImports";
    const platform::ModuleHandle module = platform::FindModule(SpecialPath::Resolve(name));
    if (module == nullptr) {
        QMSLog::Log(kLogWarning, "%s - unable to GetModuleHandle for dll %s", kOperation, name.c_str());
        return;
    }
    const auto imports = platform::ReadImports(module);
    if (!imports) {
        QMSLog::Log(kLogWarning, "%s - unable to get import directory for dll %s", kOperation, name.c_str());
        return;
    }
    for (const std::string& library : imports->libraries) {
        if (void* dependency = NeedsHooking(library) ? dllLoadLibraryA(library.c_str()) : nullptr) {
            m_dependencies.push_back(dependency);
        }
    }
    for (const platform::ImportSlot& slot : imports->slots) {
        void* replacement = DllExportTable::FindReplacement(slot.name);
        void* previous = *slot.address;
        // A slot that another loader has rewritten is that one's to put back.
        if (replacement != nullptr && replacement != previous && platform::WriteImport(slot, replacement)) {
            m_patchedSlots.push_back({slot, previous});
        }
    }
}
