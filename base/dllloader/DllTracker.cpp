#include "base/dllloader/DllTracker.h"

#include <algorithm>

#include "base/dllloader/LibraryFunctions.h"
#include "base/dllloader/Lifetime.h"
#include "base/dllloader/emu/EmuDescriptors.h"
#include "base/dllloader/emu/EmuStreams.h"
#include "base/utils/LockSection.h"
#include "base/utils/Log.h"

using namespace zantobase;
using platform::ModuleHandle;
using FileKind = DllTracker::FileKind;

// A function would see its own caller, not that of the tracking variant.
#define CALLER reinterpret_cast<uintptr_t>(__builtin_return_address(0))

namespace {

struct Records {
    DllTracker::Record* Find(uintptr_t address) {
        for (DllTracker::Record& record : list) {
            if (address >= record.lowestAddress && address <= record.highestAddress) {
                return &record;
            }
        }
        for (DllTracker::Record& record : list) {
            for (const auto& [start, size] : record.furtherCode) {
                if (address >= start && address - start < size) {
                    return &record;
                }
            }
        }
        return nullptr;
    }

    CLockSection lock;
    std::vector<DllTracker::Record> list;
};

[[gnu::init_priority(kEmulatedRuntimePriority)]] Records g_records;

template <typename Action>
void WithRecord(uintptr_t address, Action action) {
    const CScopedLock lock(g_records.lock);
    if (DllTracker::Record* record = g_records.Find(address)) {
        action(*record);
    }
}

FILE* TrackStream(uintptr_t caller, FILE* stream, const char* path) {
    if (stream != nullptr) {
        DllTracker::AddFile(caller,
                            {reinterpret_cast<uintptr_t>(stream), FileKind::Stream, path ? path : ""});
    }
    return stream;
}

ModuleHandle LoadAndTrack(uintptr_t caller, const char* name) {
    const auto record = DllTracker::FindByAddress(caller);
    const ModuleHandle module =
        dllLoadLibraryFrom(name, record ? record->library->GetFileName().c_str() : nullptr);
    if (module != nullptr) {
        DllTracker::AddModule(caller, module);
    }
    return module;
}

}  // namespace

void DllTracker::Add(Record record) {
    const CScopedLock lock(g_records.lock);
    g_records.list.push_back(std::move(record));
}

std::optional<DllTracker::Record> DllTracker::FindByAddress(uintptr_t address) {
    std::optional<Record> found;
    WithRecord(address, [&](const Record& record) { found = record; });
    return found;
}

void DllTracker::AddFile(uintptr_t caller, File file) {
    WithRecord(caller, [&](Record& record) { record.files.push_back(std::move(file)); });
}

void DllTracker::RemoveFile(uintptr_t caller, uintptr_t value, FileKind kind) {
    size_t removed = 0;
    WithRecord(caller, [&](Record& record) {
        removed = std::erase_if(record.files,
                                [&](const File& file) { return file.value == value && file.kind == kind; });
    });
    if (removed == 0) {
        QMSLog::Log(kLogWarning, "unable to remove tracked file from tracker");
    }
}

void DllTracker::AddModule(uintptr_t caller, ModuleHandle module) {
    WithRecord(caller, [&](Record& record) { record.modules.push_back(module); });
}

void DllTracker::RemoveModule(uintptr_t caller, ModuleHandle module) {
    WithRecord(caller, [&](Record& record) {
        // One entry only: the library may have loaded the module several times.
        const auto entry = std::find(record.modules.begin(), record.modules.end(), module);
        if (entry != record.modules.end()) {
            record.modules.erase(entry);
        }
    });
}

int track_open(const char* path, int flags) {
    const int descriptor = emu::dll_open(path, flags);
    if (descriptor >= 0) {
        DllTracker::AddFile(CALLER, {static_cast<uintptr_t>(descriptor), FileKind::Descriptor, path});
    }
    return descriptor;
}

int track_close(int descriptor) {
    DllTracker::RemoveFile(CALLER, static_cast<uintptr_t>(descriptor), FileKind::Descriptor);
    return emu::dll_close(descriptor);
}

FILE* track_fopen(const char* path, const char* mode) {
    return TrackStream(CALLER, emu::dll_fopen(path, mode), path);
}

FILE* track_freopen(const char* path, const char* mode, FILE* stream) {
    DllTracker::RemoveFile(CALLER, reinterpret_cast<uintptr_t>(stream), FileKind::Stream);
    return TrackStream(CALLER, emu::dll_freopen(path, mode, stream), path);
}

int track_fclose(FILE* stream) {
    DllTracker::RemoveFile(CALLER, reinterpret_cast<uintptr_t>(stream), FileKind::Stream);
    return emu::dll_fclose(stream);
}

ModuleHandle track_LoadLibraryA(const char* name) {
    return LoadAndTrack(CALLER, name);
}

ModuleHandle track_LoadLibraryExA(const char* name, void* /*reserved*/, uint32_t /*flags*/) {
    return LoadAndTrack(CALLER, name);
}

int track_FreeLibrary(ModuleHandle module) {
    DllTracker::RemoveModule(CALLER, module);
    return dllFreeLibrary(module);
}
