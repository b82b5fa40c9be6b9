#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace platform {

/// Names the calling thread for debuggers and process lists; a long name is cut.
void SetCurrentThreadName(const std::string& name);

/// Gives `thread` the caller's priority when that is higher, so that it cannot hold up a caller about to
/// join it. Does nothing where the process may not.
void LendPriority(std::thread& thread);

/// A counting semaphore that starts at zero. (That of GCC 12's standard library can lose a wake-up.)
class Semaphore {
public:
    Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    ~Semaphore();

    void Release(int count);
    void Acquire();
    /// False when the time ran out.
    bool TryAcquireFor(std::chrono::milliseconds timeout);

private:
    alignas(std::max_align_t) std::byte m_native[32];
};

}  // namespace platform
