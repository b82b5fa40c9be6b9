#pragma once

#include <cstdint>
#include <memory>

#include "base/utils/LockSection.h"

namespace zantobase {

/// A ring of bytes with a fixed capacity. A request that does not fit is false and changes nothing.
/// Any thread may call any operation.
class CCircularBuffer {
public:
    /// Replaces the storage by an empty one. Without memory the capacity is 0.
    void Create(uint32_t capacity);
    /// Frees the storage.
    void Destroy() { Create(0); }
    /// Drops the bytes and keeps the storage.
    void Clear();

    bool WriteData(const char* source, uint32_t count);
    bool ReadData(char* target, uint32_t count);
    /// Forwards only.
    bool SkipBytes(int32_t count);

    uint32_t GetFill() const;
    uint32_t GetFreeSpace() const;

private:
    uint32_t Wrap(uint64_t position) const;
    void Drop(uint32_t count);

    mutable CLockSection m_lock;
    std::unique_ptr<char[]> m_storage;
    uint32_t m_size = 0;
    uint32_t m_readPosition = 0;
    uint32_t m_fill = 0;
};

}  // namespace zantobase
