#include "base/utils/Thread.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "base/utils/Exception.h"
#include "tests/support/Files.h"

// A handler that throws never returns, so ThreadSanitizer takes all that follows for part of the handler.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "report_signal_unsafe=0";
}

namespace zantobase {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;

class ScriptedThread : public CThread {
public:
    ScriptedThread() : CThread("scripted") {}
    ~ScriptedThread() override { StopThread(true); }

    std::function<void()> startup = [] {};
    std::function<void()> process = [] {};
    int exits = 0;

private:
    void OnStartup() override { startup(); }
    void Process() override { process(); }
    void OnExit() override { ++exits; }
};

struct Fault {
    void (*process)();
    const char* message;  ///< a pattern of the log line
    const char* signal;
};

class Threads : public testing::Test, ILogSink {
protected:
    Threads() {
        CThread::SetLogger(this);
        Exception::SetLogger(this);
    }
    ~Threads() override {
        CThread::SetLogger(nullptr);
        Exception::SetLogger(nullptr);
    }

    void Run(std::function<void()> process) {
        m_thread.process = std::move(process);
        m_thread.Create();
        m_thread.Join();
    }

    /// Runs `fault` on the thread, which must log it, leave a crash dump and still run its exit.
    void ExpectACrashDump(const Fault& fault) {
        SCOPED_TRACE(fault.message);
        m_messages.clear();
        std::remove("crashdump.dmp");
        const int exits = m_thread.exits;
        Run(fault.process);
        EXPECT_EQ(m_thread.exits, exits + 1);
        EXPECT_THAT(m_messages, ContainsRegex(fault.message));
        EXPECT_THAT(testsupport::ReadFile("crashdump.dmp"),
                    AllOf(HasSubstr(std::string("signal: ") + fault.signal),
                          ContainsRegex("backtrace:\n  0x"), HasSubstr("libc.so")));
    }

    std::mutex m_mutex;
    std::string m_messages;
    ScriptedThread m_thread;

private:
    void Write(int /*level*/, const char* text) override {
        const std::lock_guard lock(m_mutex);
        m_messages.append(text).append("\n");
    }
};

volatile int g_zero = 0;
int* volatile g_nowhere = nullptr;

[[gnu::no_sanitize("address", "undefined", "thread")]] void WriteThroughNull() {
    *g_nowhere = 1;
}

[[gnu::no_sanitize("undefined")]] void DivideByZero() {
    g_zero = 7 / g_zero;
}

volatile bool g_deeper = true;

// Each frame holds a volatile array that is used after the call, so the recursion stays a recursion.
[[gnu::no_sanitize("address", "undefined", "thread")]] void RecurseWithoutEnd() {
    constexpr size_t kFrameBytes = 256;
    volatile char frame[kFrameBytes];
    frame[0] = 1;
    if (g_deeper) {
        RecurseWithoutEnd();
    }
    frame[kFrameBytes - 1] = frame[0];
}

TEST_F(Threads, AStopRequestEndsASleepAndTheThreadCanRunAgain) {
    EXPECT_TRUE(m_thread.Join());
    m_thread.process = [&] { m_thread.Sleep(kInfinite); };
    for (int run = 1; run <= 2; ++run) {
        m_thread.Create();
        m_thread.Create();
        EXPECT_TRUE(m_thread.IsRunning());
        m_thread.StopThread(true);
        EXPECT_FALSE(m_thread.IsRunning());
        EXPECT_EQ(m_thread.exits, run);
    }
    EXPECT_THAT(m_messages, HasSubstr("old thread id not null"));
}

TEST_F(Threads, AnExceptionEndsOnlyItsPhase) {
    m_thread.startup = [] { throw std::runtime_error("early"); };
    bool processed = false;
    Run([&] {
        processed = true;
        throw UncheckedException("%s", "late");
    });
    EXPECT_TRUE(processed);
    EXPECT_EQ(m_thread.exits, 1);
    EXPECT_THAT(m_messages, HasSubstr("thread scripted, Unhandled exception caught in thread startup"));
    EXPECT_EQ(testsupport::ReadFile("crashdump.dmp"), "");
}

TEST_F(Threads, AFaultLeavesACrashDumpAndTheProcessLivesOn) {
    // An overflow leaves the handler no room on the thread's own stack, and without another one the kernel
    // ends the whole process. So it runs in a fresh process of its own, which shows on its standard error
    // what it left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto overflow = [&] {
        ExpectACrashDump(
            {RecurseWithoutEnd, "in Process : Access violation at 0x.*: Writing location 0x", "SIGSEGV"});
        std::fputs((m_messages + testsupport::ReadFile("crashdump.dmp")).c_str(), stderr);
        std::_Exit(HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(overflow(), testing::ExitedWithCode(0), "");

    const Fault faults[] = {
        {WriteThroughNull, "in Process : Access violation at 0x.*: Writing location 0x00000000", "SIGSEGV"},
        {DivideByZero, "in Process : Division by zero \\(code:0xc0000094\\)", "SIGFPE"},
    };
    for (const Fault& fault : faults) {
        ExpectACrashDump(fault);
    }
}

TEST_F(Threads, AFaultOnAHostsThreadIsTheHostsAffair) {
    // A fresh process, in which our handlers are not installed yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto faultWith = [&](void (*hostHandler)(int)) {
        std::signal(SIGSEGV, hostHandler);
        Run([] {});
        WriteThroughNull();
    };
    EXPECT_EXIT(faultWith([](int) { std::_Exit(42); }), testing::ExitedWithCode(42), "");
    EXPECT_EXIT(faultWith(SIG_DFL), testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace zantobase
