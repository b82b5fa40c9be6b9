#include "base/dllloader/emu/EmuFileTable.h"

#include <vector>

#include "base/dllloader/Lifetime.h"

namespace emu {

using zantobase::CScopedLock;

namespace {

[[gnu::init_priority(kEmulatedRuntimePriority)]] CEmuFileTable g_table;

/// Files that are left open have to be closed while the caches of their protocols still exist, which is long
/// before the table may go. A static that is built on first use is destroyed ahead of those built at load.
void CloseAllAtUnload() {
    static const struct Closer {
        ~Closer() { g_table.CloseAll(); }
    } closer;
}

}  // namespace

CEmuFileTable& CEmuFileTable::Get() {
    return g_table;
}

int CEmuFileTable::Add(zantofs::CZantoFS file, int flags) {
    CloseAllAtUnload();
    // A library's destructors run after its imports are put back, so their `close` has freed only the number.
    CloseWhere([](const Slot& slot) { return !slot.number->IsHeld(); });

    const auto emulated = std::make_shared<CEmuFile>(std::move(file), flags);
    if (emulated->GetStream() == nullptr) {
        return -1;
    }
    const int descriptor = TakeSlot(emulated);
    if (descriptor < 0) {
        std::fclose(emulated->GetStream());
    }
    return descriptor;
}

std::shared_ptr<CEmuFile> CEmuFileTable::Find(int descriptor) {
    if (descriptor < kFirstDescriptor || descriptor >= kFirstDescriptor + kSlotCount) {
        return nullptr;
    }
    const CScopedLock lock(m_lock);
    const Slot& slot = m_slots[descriptor - kFirstDescriptor];
    return slot.file && slot.number->IsHeld() ? slot.file : nullptr;
}

std::shared_ptr<CEmuFile> CEmuFileTable::Find(const FILE* stream) {
    const CScopedLock lock(m_lock);
    const int descriptor = DescriptorOf(stream);
    return descriptor >= 0 ? m_slots[descriptor - kFirstDescriptor].file : nullptr;
}

int CEmuFileTable::DescriptorOf(const FILE* stream) {
    const CScopedLock lock(m_lock);
    for (int index = 0; index < kSlotCount; ++index) {
        if (m_slots[index].file && m_slots[index].file->GetStream() == stream) {
            return kFirstDescriptor + index;
        }
    }
    return -1;
}

void CEmuFileTable::Remove(const CEmuFile* file) {
    // Outlives the lock: closing a file on a share calls a library that comes back here with its sockets.
    std::shared_ptr<CEmuFile> removed;
    const CScopedLock lock(m_lock);
    for (Slot& slot : m_slots) {
        if (slot.file.get() == file) {
            removed = std::move(slot.file);
            slot.number.reset();
        }
    }
}

void CEmuFileTable::CloseAll() {
    CloseWhere([](const Slot&) { return true; });
}

int CEmuFileTable::TakeSlot(const std::shared_ptr<CEmuFile>& file) {
    const CScopedLock lock(m_lock);
    for (int index = 0; index < kSlotCount; ++index) {
        if (m_slots[index].file) {
            continue;
        }
        if (auto number = platform::ReservedDescriptor::Take(kFirstDescriptor + index)) {
            m_slots[index] = {file, std::move(number)};
            return kFirstDescriptor + index;
        }
    }
    return -1;
}

void CEmuFileTable::CloseWhere(bool (*matches)(const Slot&)) {
    std::vector<std::shared_ptr<CEmuFile>> files;
    CScopedLock lock(m_lock);
    for (Slot& slot : m_slots) {
        if (slot.file && matches(slot)) {
            files.push_back(std::move(slot.file));
            slot.number.reset();
        }
    }
    lock.unlock();
    for (const auto& file : files) {
        std::fclose(file->GetStream());
    }
}

}  // namespace emu
