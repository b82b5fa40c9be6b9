#include "base/utils/Thread.h"

#include <chrono>
#include <system_error>

#include "base/platform/Faults.h"
#include "base/platform/Threads.h"
#include "base/utils/Exception.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

std::atomic<ILogSink*> g_logger = nullptr;
thread_local const CThread* t_current = nullptr;

}  // namespace

CThread::CThread(const char* name) : m_name(StringUtils::OrEmpty(name)) {}

CThread::~CThread() {
    CThread::StopThread(true);
    // Only left when the thread destroys its own object, as when a host's callback calls exit().
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

void CThread::SetLogger(ILogSink* logger) {
    g_logger = logger;
}

void CThread::Create() {
    if (m_running.exchange(true)) {
        ILogSink::Printf(g_logger, kLogError, "%s - fatal error creating thread- old thread id not null",
                         "zantobase::CThread::Create");
        return;
    }
    const std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_stopRequested = false;
    m_stopEvent.Reset();
    SpawnThread();
}

void CThread::SpawnThread() {
    try {
        m_thread = std::thread(staticThread, this);
    } catch (const std::system_error& error) {
        m_running = false;
        ILogSink::Printf(g_logger, kLogError, "%s - fatal error %d creating thread",
                         "zantobase::CThread::SpawnThread", error.code().value());
    }
}

void CThread::StopThread(bool wait) {
    m_stopRequested = true;
    m_stopEvent.Set();
    if (wait) {
        Join();
    }
}

bool CThread::Join() {
    if (t_current == this) {
        return false;
    }
    const std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) {
        platform::LendPriority(m_thread);
        m_thread.join();
    }
    return true;
}

void CThread::Sleep(uint32_t milliseconds) {
    if (t_current == this) {
        m_stopEvent.Wait(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

void CThread::staticThread(CThread* thread) {
    t_current = thread;
    platform::SetCurrentThreadName(thread->m_name);
    const platform::ScopedFaultTranslator translator(TranslateStructuredException);
    ILogSink::Printf(g_logger, kLogNotice, "Thread %s start, auto delete: %s", thread->m_name.c_str(),
                     "false");
    thread->Action();
    thread->m_running = false;
}

void CThread::Action() {
    RunPhase(&CThread::OnStartup, "OnStartup", "startup");
    RunPhase(&CThread::Process, "Process", "process");
    RunPhase(&CThread::OnExit, "OnExit", "OnExit");
}

void CThread::RunPhase(void (CThread::*phase)(), const char* phaseName, const char* description) {
    try {
        (this->*phase)();
    } catch (const UncheckedException& exception) {
        exception.ReportUnhandled(phaseName);
    } catch (...) {
        ILogSink::Printf(g_logger, kLogError,
                         "%s - thread %s, Unhandled exception caught in thread %s, aborting. auto delete: %d",
                         "zantobase::CThread::Action", m_name.c_str(), description, 0);
    }
}

}  // namespace zantobase
