#include "base/utils/SyncEvent.h"

namespace zantobase {

void CSyncEvent::Set() {
    CScopedLock lock(m_lock);
    m_signalled = true;
    // Still under the lock: a waiter that has returned may destroy the event.
    m_condition.NotifyAll();
}

void CSyncEvent::Reset() {
    CScopedLock lock(m_lock);
    m_signalled = false;
}

bool CSyncEvent::Wait(uint32_t timeoutMs) {
    CScopedLock lock(m_lock);
    ++m_waiters;
    const bool signalled = CSignalWait(m_condition, m_signalled).WaitMSec(m_lock, timeoutMs);
    if (--m_waiters == 0 && !m_manual) {
        m_signalled = false;
    }
    return signalled;
}

}  // namespace zantobase
