/*
 * Exercises events and condition variables across threads, each test once with the native and once
 * with the emulated implementation. Waiters hold a CLockSection, give it up while they wait on a
 * flag, and own it again on return. The flag is guarded by that section, so a wake-up counts only
 * if the flag is set.
 */
#include "base/utils/SyncEvent.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace zantobase {
namespace {

using Mode = CConditionVariable::Mode;

class Waiting : public testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(, Waiting, testing::Values(Mode::Native, Mode::Emulated),
                         [](const auto& info) { return info.param == Mode::Native ? "Native" : "Emulated"; });

TEST_P(Waiting, OnlyAnAutomaticEventClearsItself) {
    for (const bool manual : {false, true}) {
        CSyncEvent event(manual, /*signalled=*/false, GetParam());
        EXPECT_FALSE(event.Wait(0));
        event.Set();
        EXPECT_TRUE(event.Wait(0));
        // The successful wait before this one has cleared an automatic event, while a manual one
        // stays set until Reset.
        EXPECT_EQ(event.Wait(1), manual);
        event.Reset();
        EXPECT_FALSE(event.Wait(0));
    }
}

TEST_P(Waiting, OneNotifyWakesAllAndEveryLevelIsGivenUpAndRestored) {
    CConditionVariable condition(GetParam());
    CLockSection section;
    int waiting = 0;
    bool flag = false;
    std::vector<std::jthread> waiters(3);
    for (std::jthread& waiter : waiters) {
        waiter = std::jthread([&] {
            const CScopedLock outer(section);
            // The section is entered twice, and the wait must release both levels, or neither the
            // other waiters nor the test could ever get in.
            const CScopedLock inner(section);
            ++waiting;
            EXPECT_TRUE(CSignalWait(condition, flag).WaitMSec(section, kInfinite));
            EXPECT_EQ(section.Depth(), 2);
        });
    }
    // A waiter counts itself while holding the section and releases it only by waiting. Seeing 3
    // under the lock therefore means that all of them are waiting.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        const CScopedLock lock(section);
        return waiting == 3;
    }));
    // Destroyed before the vector of threads, so the section is free again by the time the joins
    // need each waiter to re-enter it.
    const CScopedLock lock(section);
    flag = true;
    condition.NotifyAll();
}

// Also has the waiter's time run out while a wake-up is being handed to it, which must not hang the notifier.
TEST_P(Waiting, WakeUpsWithoutTheFlagDoNotEndOrProlongAWait) {
    CConditionVariable condition(GetParam());
    CLockSection section;
    const bool flag = false;
    const std::jthread notifier([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            std::this_thread::yield();
            const CScopedLock lock(section);
            condition.NotifyAll();
        }
    });
    for (uint32_t round = 0; round < 60; ++round) {
        const CScopedLock lock(section);
        const uint32_t start = GetElapsedMillis();
        // The timeouts run from 0 to 3 milliseconds. The flag stays false, so each wait must fail,
        // and not before its time is up, however many notifications arrive.
        EXPECT_FALSE(CSignalWait(condition, flag).WaitMSec(section, round % 4));
        EXPECT_GE(GetElapsedMillis() - start, round % 4);
    }
}

TEST_P(Waiting, NoWakeUpIsLost) {
    CSyncEvent ping(false, false, GetParam());
    CSyncEvent pong(false, false, GetParam());
    constexpr int kRounds = 1000;
    const std::jthread partner([&] {
        // The time limit lets the partner finish if the test stops early; without it, the join at
        // the end could block forever.
        for (int round = 0; round < kRounds && ping.Wait(30'000); ++round) {
            pong.Set();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        // The partner may not be waiting yet, so the signal has to be kept until it does.
        ping.Set();
        ASSERT_TRUE(pong.Wait());
    }
}

}  // namespace
}  // namespace zantobase
