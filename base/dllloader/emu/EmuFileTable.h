#pragma once

#include <array>
#include <memory>

#include "base/dllloader/emu/EmuFile.h"
#include "base/utils/LockSection.h"

namespace emu {

/// The open emulated files, under the descriptors 256 to 305. Any thread may call.
///
/// A busy host has real descriptors with these numbers, and libraries pass both kinds to the same functions.
/// So a slot holds its number in the process while it is in use, and is passed over while the number is
/// taken.
class CEmuFileTable {
public:
    static constexpr int kFirstDescriptor = 256;
    static constexpr int kSlotCount = 50;

    /// The process-wide table, which outlives every loaded library.
    static CEmuFileTable& Get();

    /// Takes an open file into the first free slot and gives its descriptor. Without one, closes it and gives
    /// -1.
    int Add(zantofs::CZantoFS file, int flags);

    /// Null for a descriptor or stream that is not emulated.
    std::shared_ptr<CEmuFile> Find(int descriptor);
    std::shared_ptr<CEmuFile> Find(const FILE* stream);

    /// -1 for a stream that is not emulated.
    int DescriptorOf(const FILE* stream);

    /// Frees the file's slot. The file is closed once the calls that are using it have returned.
    void Remove(const CEmuFile* file);

    void CloseAll();

private:
    struct Slot {
        std::shared_ptr<CEmuFile> file;
        std::unique_ptr<platform::ReservedDescriptor> number;
    };

    int TakeSlot(const std::shared_ptr<CEmuFile>& file);
    void CloseWhere(bool (*matches)(const Slot&));

    std::array<Slot, kSlotCount> m_slots;
    zantobase::CLockSection m_lock;
};

}  // namespace emu
