#include "base/dllloader/DllLoaderContainer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/dllloader/Lifetime.h"
#include "base/dllloader/Win32DllLoader.h"
#include "base/filesystem/FileOperation.h"
#include "base/utils/Log.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

using namespace zantobase;
using zantofs::CFileOperation;

namespace {

constexpr size_t kMaxListed = 64;

constexpr const char* kSearchFolders[] = {
    "special://apphome/system/",
    "special://apphome/system/players/mplayer/",
    "special://apphome/system/players/dvdplayer/",
    "special://apphome/system/players/paplayer/",
    "special://apphome/system/python/",
};

struct Libraries {
    /// Oldest first, which puts a library before those it depends on.
    ~Libraries() {
        const CScopedLock held(lock);
        while (!owned.empty()) {
            Destroy(owned.front().get());
        }
    }

    /// Unloading releases dependencies and so comes back here: the lists are brought up to date first.
    void Destroy(LibraryLoader* library) {
        std::erase(listed, library);
        const auto entry =
            std::find_if(owned.begin(), owned.end(), [&](auto& own) { return own.get() == library; });
        const std::unique_ptr<LibraryLoader> last = std::move(*entry);
        owned.erase(entry);
    }

    CLockSection lock;
    std::vector<std::unique_ptr<LibraryLoader>> owned;
    std::vector<LibraryLoader*> listed;
};

[[gnu::init_priority(kLoaderContainerPriority)]] Libraries g_libraries;

template <typename Predicate>
LibraryLoader* FindListed(Predicate matches) {
    const CScopedLock lock(g_libraries.lock);
    for (LibraryLoader* library : g_libraries.listed) {
        if (matches(*library)) {
            return library;
        }
    }
    return nullptr;
}

LibraryLoader* AddUser(LibraryLoader* library) {
    if (!library->IsSystemDll()) {
        library->AddRef();
    }
    return library;
}

bool LibraryExists(const std::string& path) {
    return CFileOperation::Exists(platform::ModuleFileName(path));
}

/// The path of the copy; empty on failure.
std::string CopyOutOfArchive(const std::string& url) {
    const std::string inner = CURL(url).GetFileName();
    const std::string copy = "special://tmpfile/" + inner;
    const bool leavesFolder = ("/" + UrlUtils::FixSlashes(inner)).find("/../") != std::string::npos;
    return !leavesFolder && CFileOperation::Copy(url, platform::ModuleFileName(copy)) ? copy : "";
}

}  // namespace

LibraryLoader* DllLoaderContainer::AcquireModule(const std::string& name, const std::string& folder) {
    if (name.empty()) {
        return nullptr;
    }
    const auto lock = Lock();
    LibraryLoader* library = IsSystemModuleName(name) ? nullptr : FindLoadedByName(folder + name);
    if (library == nullptr) {
        library = FindLoadedByName(name);
    }
    return library != nullptr ? AddUser(library) : SearchAndLoad(name, folder);
}

void DllLoaderContainer::ReleaseModule(LibraryLoader*& library) {
    const auto lock = Lock();
    if (library->IsSystemDll()) {
        QMSLog::Log(kLogFatal, "%s is a system dll and should never be released", library->GetName().c_str());
    } else if (library->DropRef() == 0) {
        Unregister(library);
        g_libraries.Destroy(std::exchange(library, nullptr));
    }
}

LibraryLoader* DllLoaderContainer::SearchAndLoad(const std::string& name, const std::string& folder) {
    const auto lock = Lock();
    if (UrlUtils::IsZip(name) || UrlUtils::IsRar(name) || UrlUtils::IsApk(name)) {
        // After a failed copy, whatever lies at its place is not the library that was asked for.
        const std::string copy = CopyOutOfArchive(name);
        return copy.empty() ? nullptr : SearchAndLoad(copy, folder);
    }
    if (UrlUtils::IsFullPath(name)) {
        return LoadDllFile(name);
    }
    if (!folder.empty() && LibraryExists(folder + name)) {
        return LoadDllFile(folder + name);
    }
    for (const char* searchFolder : kSearchFolders) {
        const std::string candidate = searchFolder + name;
        if (LibraryLoader* listed = FindLoadedByName(candidate)) {
            return AddUser(listed);
        }
        if (LibraryExists(candidate)) {
            return LoadDllFile(candidate);
        }
    }
    LibraryLoader* library = LoadDllFile(name);
    if (library == nullptr) {
        QMSLog::Log(kLogDebug, "Dll %s was not found in path", name.c_str());
    }
    return library;
}

LibraryLoader* DllLoaderContainer::LoadDllFile(const std::string& path) {
    const auto lock = Lock();
    // Two loaders of one module would undo each other's imports, and be mistaken for each other by handle.
    if (LibraryLoader* listed = FindLoadedByHandle(platform::FindModule(SpecialPath::Resolve(path)))) {
        return AddUser(listed);
    }
    try {
        g_libraries.owned.push_back(std::make_unique<Win32DllLoader>(path));
    } catch (const std::bad_alloc&) {
        QMSLog::LogErrorRecord("DllLoaderContainer", "Unable to create dll",
                               {{"file", CURL::GetRedacted(path)}});
        return nullptr;
    }
    // Listed before it loads, so that libraries which need each other find it.
    LibraryLoader* library = g_libraries.owned.back().get();
    if (g_libraries.listed.size() < kMaxListed) {
        g_libraries.listed.push_back(library);
    }
    if (!library->Load()) {
        g_libraries.Destroy(library);
        return nullptr;
    }
    return library;
}

LibraryLoader* DllLoaderContainer::FindLoadedByName(const std::string& name) {
    return FindListed([&](const LibraryLoader& library) {
        return StringUtils::EqualsNoCase(library.GetName(), name) ||
               (!library.IsSystemDll() && StringUtils::EqualsNoCase(library.GetFileName(), name));
    });
}

LibraryLoader* DllLoaderContainer::FindLoadedByHandle(const void* module) {
    return FindListed([&](const LibraryLoader& library) { return module && library.GetHModule() == module; });
}

bool DllLoaderContainer::IsSystemModuleName(const std::string& name) {
    return nullptr != FindListed([&](const LibraryLoader& library) {
               return library.IsSystemDll() && StringUtils::EqualsNoCase(library.GetName(), name);
           });
}

void DllLoaderContainer::Unregister(LibraryLoader* library) {
    const auto lock = Lock();
    if (library->IsSystemDll()) {
        QMSLog::Log(kLogFatal, "%s is a system dll and should never be removed", library->GetName().c_str());
    } else {
        std::erase(g_libraries.listed, library);
    }
}

CScopedLock DllLoaderContainer::Lock() {
    return CScopedLock(g_libraries.lock);
}
