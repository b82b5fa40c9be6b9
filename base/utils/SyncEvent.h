#pragma once

#include <cstdint>

#include "base/utils/ConditionVariable.h"
#include "base/utils/LockSection.h"

namespace zantobase {

/// An event that threads wait for. A manual one stays signalled until `Reset`. An automatic one releases
/// every thread that is waiting when it is set (or else the next one to wait) and then clears itself.
class CSyncEvent {
public:
    explicit CSyncEvent(bool manual = false, bool signalled = false,
                        CConditionVariable::Mode mode = CConditionVariable::Mode::Native)
        : m_manual(manual), m_signalled(signalled), m_condition(mode) {}

    void Set();
    void Reset();

    /// True when the event was signalled within the time.
    bool Wait(uint32_t timeoutMs = kInfinite);

private:
    const bool m_manual;
    bool m_signalled;
    int m_waiters = 0;
    CConditionVariable m_condition;
    CLockSection m_lock;
};

}  // namespace zantobase
