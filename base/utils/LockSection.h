#pragma once

#include <mutex>

namespace zantobase {

/// A recursive lock that knows how many levels its owner holds. Meets the standard's Lockable.
class CLockSection {
public:
    void lock() {
        m_mutex.lock();
        ++m_depth;
    }

    bool try_lock() {
        if (!m_mutex.try_lock()) {
            return false;
        }
        ++m_depth;
        return true;
    }

    void unlock() {
        --m_depth;
        m_mutex.unlock();
    }

    /// Only the owning thread may ask.
    int Depth() const { return m_depth; }

private:
    std::recursive_mutex m_mutex;
    int m_depth = 0;
};

/// Holds one level of a section until the end of the scope, or until `unlock()`.
using CScopedLock = std::unique_lock<CLockSection>;

}  // namespace zantobase
