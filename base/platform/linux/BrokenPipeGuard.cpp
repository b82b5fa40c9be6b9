#include "base/platform/linux/BrokenPipeGuard.h"

#include <cerrno>

namespace platform {
namespace {

sigset_t BrokenPipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

BrokenPipeGuard::BrokenPipeGuard() {
    const sigset_t brokenPipe = BrokenPipeSet();
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &m_previousMask);
    sigset_t pending;
    m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

BrokenPipeGuard::~BrokenPipeGuard() {
    const int errnoValue = errno;
    // A signal that was waiting before is the host's own.
    if (!m_wasPending) {
        const sigset_t brokenPipe = BrokenPipeSet();
        const timespec noWait{};
        sigtimedwait(&brokenPipe, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    errno = errnoValue;
}

}  // namespace platform
