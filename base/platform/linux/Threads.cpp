/*
 * Names threads, raises their priority and provides a counting semaphore over a POSIX sem_t kept
 * in the object's own bytes. Both ways of acquiring resume after a signal interrupts them.
 */
#include "base/platform/Threads.h"

#include <pthread.h>
#include <semaphore.h>

#include <cerrno>

namespace platform {
namespace {

sem_t* Native(std::byte* storage) {
    return reinterpret_cast<sem_t*>(storage);
}

}  // namespace

void SetCurrentThreadName(const std::string& name) {
    constexpr size_t kLongestName = 15;  // A longer one is refused, not cut.
    pthread_setname_np(pthread_self(), name.substr(0, kLongestName).c_str());
}

// Only ever raises: the policy goes along with the priority, and nothing changes if either thread
// cannot be queried or the other's priority is already as high.
void LendPriority(std::thread& thread) {
    int policy = 0;
    int otherPolicy = 0;
    sched_param own{};
    sched_param other{};
    if (pthread_getschedparam(pthread_self(), &policy, &own) == 0 &&
        pthread_getschedparam(thread.native_handle(), &otherPolicy, &other) == 0 &&
        own.sched_priority > other.sched_priority) {
        pthread_setschedparam(thread.native_handle(), policy, &own);
    }
}

Semaphore::Semaphore() {
    static_assert(sizeof(sem_t) <= sizeof m_native);
    sem_init(Native(m_native), /*pshared=*/0, /*value=*/0);
}

Semaphore::~Semaphore() {
    sem_destroy(Native(m_native));
}

void Semaphore::Release(int count) {
    for (int i = 0; i < count; ++i) {
        sem_post(Native(m_native));
    }
}

void Semaphore::Acquire() {
    while (sem_wait(Native(m_native)) != 0 && errno == EINTR) {
    }
}

bool Semaphore::TryAcquireFor(std::chrono::milliseconds timeout) {
    using namespace std::chrono;
    // The standard's steady clock is CLOCK_MONOTONIC here.
    const nanoseconds end = (steady_clock::now() + timeout).time_since_epoch();
    // An end at 12.5 s becomes 12 s and 500000000 ns. Being absolute, it does not move when the
    // wait restarts after a signal.
    const timespec deadline{duration_cast<seconds>(end).count(), (end % seconds(1)).count()};
    while (sem_clockwait(Native(m_native), CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
