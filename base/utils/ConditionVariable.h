#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/platform/Threads.h"
#include "base/utils/ElapsedTime.h"
#include "base/utils/LockSection.h"

namespace zantobase {

/// A wake-all condition variable over a `CLockSection`.
class CConditionVariable {
public:
    enum class Mode {
        Native,    ///< the system's own; Linux always has one
        Emulated,  ///< two semaphores, for a system that has none
    };

    explicit CConditionVariable(Mode mode = Mode::Native) : m_mode(mode) {}

    /// Gives up every level that the caller holds of `section`, waits, and takes them again.
    /// False when the time ran out. A wake-up may be spurious.
    bool Wait(CLockSection& section, uint32_t timeoutMs);

    /// Wakes every thread that is waiting at this moment. Call it holding their section: in the emulated
    /// form a thread that starts to wait meanwhile could take the wake-up of another.
    void NotifyAll();

private:
    bool WaitNative(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs);
    bool WaitEmulated(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs);

    const Mode m_mode;
    std::mutex m_mutex;
    std::condition_variable m_native;
    int m_waiting = 0;
    int m_signals = 0;  ///< wake-ups handed out and not yet acknowledged
    platform::Semaphore m_wake;
    platform::Semaphore m_done;
};

/// Waits on a condition variable until a flag is true.
class CSignalWait {
public:
    CSignalWait(CConditionVariable& condition, const bool& flag) : m_condition(condition), m_flag(flag) {}

    /// The flag at the end of the wait. The caller holds `section`, which guards the flag.
    bool WaitMSec(CLockSection& section, uint32_t timeoutMs);

private:
    CConditionVariable& m_condition;
    const bool& m_flag;
};

}  // namespace zantobase
