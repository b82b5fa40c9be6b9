#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "base/utils/LogSink.h"
#include "base/utils/SyncEvent.h"

namespace zantobase {

/// A named thread with a stop request. Its body is three phases: `OnStartup`, `Process`, `OnExit`.
/// An exception ends only the phase it escapes from; so does a processor fault, which also leaves a crash
/// dump (see `win32_exception`).
///
/// A subclass calls `StopThread(true)` in its own destructor, before its members and its overrides go.
class CThread {
public:
    explicit CThread(const char* name);
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    virtual ~CThread();

    /// Starts the thread; may be called again once the body has ended. While it runs, or when the system
    /// has no thread to give, the failure is only reported to the logger.
    void Create();

    /// Asks the body to end, and with `wait` joins it. Override it to wake a body that blocks.
    virtual void StopThread(bool wait = true);

    /// Waits until the body has ended. False, without waiting, on the thread itself.
    bool Join();

    /// True from `Create` until the body has ended.
    bool IsRunning() const { return m_running; }

    /// Pauses. On the thread itself a stop request ends the pause at once.
    void Sleep(uint32_t milliseconds);

    /// Sets the receiver of all threads' messages; null, the default, drops them. Not owned.
    static void SetLogger(ILogSink* logger);

protected:
    virtual void Reserved() {}
    virtual void OnStartup() {}
    virtual void OnExit() {}
    virtual void Process() {}

    bool IsStopRequested() const { return m_stopRequested; }

private:
    void SpawnThread();
    static void staticThread(CThread* thread);
    void Action();
    void RunPhase(void (CThread::*phase)(), const char* phaseName, const char* description);

    const std::string m_name;
    std::atomic<bool> m_stopRequested = false;
    std::atomic<bool> m_running = false;
    CSyncEvent m_stopEvent{/*manual=*/true, /*signalled=*/true};
    std::mutex m_mutex;  ///< guards `m_thread`
    std::thread m_thread;
};

}  // namespace zantobase
