#include "base/http/CircularBuffer.h"

#include <algorithm>
#include <new>

namespace zantobase {

void CCircularBuffer::Create(uint32_t capacity) {
    CScopedLock lock(m_lock);
    m_storage.reset(capacity > 0 ? new (std::nothrow) char[capacity] : nullptr);
    m_size = m_storage ? capacity : 0;
    Clear();
}

void CCircularBuffer::Clear() {
    CScopedLock lock(m_lock);
    m_readPosition = 0;
    m_fill = 0;
}

bool CCircularBuffer::WriteData(const char* source, uint32_t count) {
    CScopedLock lock(m_lock);
    if (count > m_size - m_fill) {
        return false;
    }
    const uint32_t writePosition = Wrap(uint64_t{m_readPosition} + m_fill);
    const uint32_t beforeEnd = std::min(count, m_size - writePosition);
    std::copy_n(source, beforeEnd, m_storage.get() + writePosition);
    std::copy_n(source + beforeEnd, count - beforeEnd, m_storage.get());
    m_fill += count;
    return true;
}

bool CCircularBuffer::ReadData(char* target, uint32_t count) {
    CScopedLock lock(m_lock);
    if (count > m_fill) {
        return false;
    }
    const uint32_t beforeEnd = std::min(count, m_size - m_readPosition);
    std::copy_n(m_storage.get() + m_readPosition, beforeEnd, target);
    std::copy_n(m_storage.get(), count - beforeEnd, target + beforeEnd);
    Drop(count);
    return true;
}

bool CCircularBuffer::SkipBytes(int32_t count) {
    CScopedLock lock(m_lock);
    if (count < 0 || static_cast<uint32_t>(count) > m_fill) {
        return false;
    }
    Drop(count);
    return true;
}

uint32_t CCircularBuffer::GetFill() const {
    CScopedLock lock(m_lock);
    return m_fill;
}

uint32_t CCircularBuffer::GetFreeSpace() const {
    CScopedLock lock(m_lock);
    return m_size - m_fill;
}

uint32_t CCircularBuffer::Wrap(uint64_t position) const {
    return static_cast<uint32_t>(position < m_size ? position : position - m_size);
}

void CCircularBuffer::Drop(uint32_t count) {
    m_readPosition = Wrap(uint64_t{m_readPosition} + count);
    m_fill -= count;
}

}  // namespace zantobase
