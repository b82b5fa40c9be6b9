#include "base/utils/ConditionVariable.h"

#include <chrono>

namespace zantobase {

bool CConditionVariable::Wait(CLockSection& section, uint32_t timeoutMs) {
    // Taken before the section is given up, so that no wake-up falls between the two.
    std::unique_lock lock(m_mutex);
    const int depth = section.Depth();
    for (int level = 0; level < depth; ++level) {
        section.unlock();
    }
    const bool woken = m_mode == Mode::Native ? WaitNative(lock, timeoutMs) : WaitEmulated(lock, timeoutMs);
    lock.unlock();
    for (int level = 0; level < depth; ++level) {
        section.lock();
    }
    return woken;
}

bool CConditionVariable::WaitNative(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs) {
    if (timeoutMs == kInfinite) {
        m_native.wait(lock);
        return true;
    }
    return m_native.wait_for(lock, std::chrono::milliseconds(timeoutMs)) == std::cv_status::no_timeout;
}

bool CConditionVariable::WaitEmulated(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs) {
    ++m_waiting;
    lock.unlock();
    bool woken = true;
    if (timeoutMs == kInfinite) {
        m_wake.Acquire();
    } else {
        woken = m_wake.TryAcquireFor(std::chrono::milliseconds(timeoutMs));
    }
    lock.lock();

    // A wake-up may have been handed out for this thread while its time ran out: it is taken all the same,
    // or NotifyAll would wait for its acknowledgement for ever.
    if (woken || m_wake.TryAcquireFor({})) {
        --m_signals;
        m_done.Release(1);
    }
    --m_waiting;
    return woken;
}

void CConditionVariable::NotifyAll() {
    std::unique_lock lock(m_mutex);
    if (m_mode == Mode::Native) {
        m_native.notify_all();
        return;
    }
    const int count = m_waiting - m_signals;
    m_signals = m_waiting;
    m_wake.Release(count);
    lock.unlock();
    for (int i = 0; i < count; ++i) {
        m_done.Acquire();
    }
}

bool CSignalWait::WaitMSec(CLockSection& section, uint32_t timeoutMs) {
    const uint32_t start = GetElapsedMillis();
    for (uint32_t elapsed = 0; !m_flag;) {
        m_condition.Wait(section, timeoutMs - elapsed);
        elapsed = timeoutMs == kInfinite ? 0 : GetElapsedMillis() - start;
        if (elapsed >= timeoutMs) {
            break;
        }
    }
    return m_flag;
}

}  // namespace zantobase
