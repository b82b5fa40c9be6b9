#pragma once

#include <signal.h>

namespace platform {

/// Keeps the SIGPIPE that a write to a pipe, FIFO or socket without a reader raises from the host,
/// whose handler, left at its default, would end the process: for its life, the calling thread blocks the
/// signal, and at its end it takes one that was raised meanwhile, so the write's own failure (EPIPE) tells
/// the caller instead. A SIGPIPE that was already waiting when it began is the host's, and stays. At its end
/// the thread's signal mask is the one it had at the start, whatever the guarded calls did to it, and `errno`
/// is as they left it. Guards nest. Make and end it on the same thread.
class BrokenPipeGuard {
public:
    BrokenPipeGuard();
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;
    ~BrokenPipeGuard();

private:
    sigset_t m_previousMask{};
    bool m_wasPending = false;
};

}  // namespace platform
