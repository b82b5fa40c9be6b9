#include "base/dllloader/LibraryFunctions.h"

#include <string>
#include <utility>

#include "base/dllloader/DllExportTable.h"
#include "base/dllloader/DllLoaderContainer.h"
#include "base/dllloader/emu/EmuCommon.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"

using namespace zantobase;
using platform::ModuleHandle;

namespace {

constexpr size_t kMaxNameLength = 260;
constexpr char kCodecFolder[] = "special://apphome/system/players/mplayer/codecs/";

/// A "name" below this address is the number of an export.
constexpr uintptr_t kOrdinalLimit = 0x10000;

constexpr std::pair<uint32_t, const char*> kLoadFlags[] = {
    {0x1, "DONT_RESOLVE_DLL_REFERENCES"},
    {0x10, "LOAD_IGNORE_CODE_AUTHZ_LEVEL"},
    {0x2, "LOAD_LIBRARY_AS_DATAFILE"},
    {0x8, "LOAD_WITH_ALTERED_SEARCH_PATH"},
};

std::string FolderToSearch(std::string folder, const char* askingLibrary) {
    if (askingLibrary != nullptr && (folder.empty() || folder.front() == '\\')) {
        const std::string_view asking = askingLibrary;
        folder = asking.substr(0, asking.find_last_of("\\/") + 1);
        if (asking.find("mplayer.dll") != std::string_view::npos) {
            folder += "codecs\\";
        }
    }
    return folder.empty() ? kCodecFolder : folder;
}

std::string WithExtension(std::string file) {
    if (file.find('.') == std::string::npos) {
        file += ".dll";
    } else if (file.back() == '.') {
        file.pop_back();
    }
    return file;
}

LibraryLoader* FindOrComplain(ModuleHandle module, const char* operation) {
    LibraryLoader* library = DllLoaderContainer::FindLoadedByHandle(module);
    if (library == nullptr) {
        QMSLog::Log(kLogWarning, "%s - Invalid hModule specified", operation);
    }
    return library;
}

}  // namespace

ModuleHandle dllLoadLibraryFrom(const char* name, const char* askingLibrary) {
    const std::string path = StringUtils::OrEmpty(name);
    const size_t fileStart = path.rfind('\\') + 1;
    if (fileStart == path.size()) {
        return nullptr;
    }
    const std::string folder = FolderToSearch(path.substr(0, fileStart), askingLibrary);
    const std::string file = WithExtension(path.substr(fileStart));
    if (file.size() <= kMaxNameLength && folder.size() <= kMaxNameLength) {
        if (const LibraryLoader* library = DllLoaderContainer::AcquireModule(file, folder)) {
            return library->GetHModule();
        }
    }
    QMSLog::LogErrorRecord("LoadLibrary", "LoadLibrary failed", {{"library", CURL::GetRedacted(file)}});
    return nullptr;
}

ModuleHandle dllLoadLibraryA(const char* name) {
    return dllLoadLibraryFrom(name, nullptr);
}

ModuleHandle dllLoadLibraryExA(const char* name, void* /*reserved*/, uint32_t flags) {
    std::string names;
    for (const auto& [flag, flagName] : kLoadFlags) {
        if ((flags & flag) != 0) {
            names.append("\n - ").append(flagName);
        }
    }
    QMSLog::Log(kLogDebug, "LoadLibraryExA called with flags: %s", names.c_str());
    return dllLoadLibraryFrom(name, nullptr);
}

int dllFreeLibrary(ModuleHandle module) {
    const auto lock = DllLoaderContainer::Lock();
    LibraryLoader* library = FindOrComplain(module, "dllFreeLibrary");
    if (library != nullptr && !library->IsSystemDll()) {
        DllLoaderContainer::ReleaseModule(library);
    }
    return 1;
}

void* dllGetProcAddress(ModuleHandle module, const char* name) {
    // Neither the table nor the libraries of this system number their exports.
    if (reinterpret_cast<uintptr_t>(name) < kOrdinalLimit) {
        return nullptr;
    }
    void* function = DllExportTable::Find(name);
    return function != nullptr ? function : platform::FindSymbol(module, name);
}

uint32_t dllGetModuleFileNameA(ModuleHandle module, char* buffer, uint32_t size) {
    if (module == nullptr) {
        return emu::CopyCut(platform::GetModulePath(nullptr), {buffer, size});
    }
    const auto lock = DllLoaderContainer::Lock();
    const LibraryLoader* library = FindOrComplain(module, "dllGetModuleFileNameA");
    return library != nullptr ? emu::CopyCut(library->GetFileName(), {buffer, size}) : 0;
}
