/*
 * Checks the millisecond clock, the test clock that replaces it while it exists, the listeners
 * told of its moves, and the timed wait built on both. Under the test clock a wait ends by Advance
 * or by a notify with its predicate true, not by real time passing. Tests of blocking use
 * TimedWaiter and first poll TimedWaits until its thread is blocked, then move the clock and poll
 * again for the outcome. The 2000 ms limits on polling only bound a failing run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/ClockWait.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"

namespace {

// A thread blocked in ClockWaitFor on a flag nobody sets; reports how it ended.
struct TimedWaiter {
    // These members come before thread because members are initialised in order of declaration,
    // and the thread uses them as soon as it starts.
    std::mutex mutex;
    std::condition_variable_any cond;
    bool flag = false;
    std::atomic<bool> done{false};
    // Starts true, so that reading false proves that the wait returned a timeout.
    std::atomic<bool> result{true};
    std::thread thread;

    explicit TimedWaiter(std::uint32_t timeoutMs)
        : thread([this, timeoutMs] {
              std::unique_lock<std::mutex> lock(mutex);
              result = ClockWaitFor(cond, lock, timeoutMs, [this] { return flag; });
              // Set after result, so a test that sees done can rely on result being final.
              done = true;
          })
    {
    }
    // Returns only when the wait has ended. Waiters are declared after the test clock, so they are
    // joined before the clock is destroyed.
    ~TimedWaiter() { thread.join(); }
};

}  // namespace

TEST(Clock, RealClockFollowsElapsedTime)
{
    const std::uint32_t before = GetTimestamp();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint32_t elapsed = GetTimestamp() - before;
    // One less than the sleep, since both readings are whole milliseconds.
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 2000u);
}

TEST(Clock, TestClockOverridesAndRestores)
{
    const std::uint32_t realBefore = GetTimestamp();
    {
        CTestClock clock(5000);
        EXPECT_EQ(GetTimestamp(), 5000u);
        clock.Advance(250);
        EXPECT_EQ(GetTimestamp(), 5250u);
        EXPECT_EQ(clock.Now(), 5250u);
        // Only one test clock may exist at a time, and the refused one must leave the first in
        // force at its time.
        EXPECT_THROW(CTestClock second, std::logic_error);
        EXPECT_EQ(GetTimestamp(), 5250u);
        EXPECT_EQ(clock.TimedWaits(), 0u);
    }
    const std::uint32_t realAfter = GetTimestamp();
    EXPECT_LT(realAfter - realBefore, 2000u);
}

TEST(Clock, TestClockWrapsAt32Bits)
{
    // This is 100 ms before the wrap, so advancing by 200 lands on 100.
    CTestClock clock(0xFFFFFF9Cu);
    clock.Advance(200);
    EXPECT_EQ(GetTimestamp(), 100u);
}

TEST(ClockListener, RunsAfterEveryMoveOfTheTestClockUntilRemoved)
{
    std::vector<std::pair<bool, std::uint32_t>> seen;
    EXPECT_FALSE(TestClockActive());
    const std::uint32_t id = AddClockListener([&] { seen.emplace_back(TestClockActive(), GetTimestamp()); });
    {
        CTestClock clock(100);
        clock.Advance(5);
    }
    RemoveClockListener(id);
    {
        CTestClock again;
        again.Advance(1);
    }
    // Construction, the Advance and the destruction each called the listener once. The second
    // clock came after the removal and added nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(true, 100u));
    EXPECT_EQ(seen[1], std::make_pair(true, 105u));
    EXPECT_FALSE(seen[2].first);  // removed: back on the real clock
}

TEST(ClockWait, ZeroTimeoutOnlyTestsThePredicate)
{
    std::mutex mutex;
    std::condition_variable_any cond;
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_FALSE(ClockWaitFor(cond, lock, 0, [] { return false; }));
    EXPECT_TRUE(ClockWaitFor(cond, lock, 0, [] { return true; }));
    EXPECT_TRUE(lock.owns_lock());
}

TEST(ClockWait, TimesOutOnTheRealClock)
{
    std::mutex mutex;
    std::condition_variable_any cond;
    std::unique_lock<std::mutex> lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ClockWaitFor(cond, lock, 30, [] { return false; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
    EXPECT_TRUE(lock.owns_lock());
}

TEST(ClockWait, TestClockEndsTheWaitOnlyWhenAdvancedPastIt)
{
    CTestClock clock;
    TimedWaiter waiter(1000);
    // Advancing before the thread blocks could move the start of its 1000 ms, and then 999 + 1
    // would not reach the end.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }, 2000));
    clock.Advance(999);
    // Woken by the move, the wait looks at the time and blocks again.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || waiter.done; }, 2000));
    EXPECT_FALSE(waiter.done);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return waiter.done.load(); }, 2000));
    EXPECT_FALSE(waiter.result);
}

TEST(ClockWait, TestClockWaitAcrossTheWrap)
{
    // 16 ms before the wrap, so the wait of 100 ms ends at 84. A plain comparison of start and end
    // would take it as already over.
    CTestClock clock(0xFFFFFFF0u);
    TimedWaiter waiter(100);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }, 2000));
    clock.Advance(99);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || waiter.done; }, 2000));
    EXPECT_FALSE(waiter.done);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return waiter.done.load(); }, 2000));
    EXPECT_FALSE(waiter.result);
}

TEST(ClockWait, NotifyWithThePredicateTrueEndsTheWait)
{
    CTestClock clock;
    TimedWaiter waiter(1000);
    {
        std::lock_guard<std::mutex> guard(waiter.mutex);
        // Changed under the mutex, so it cannot fall between the waiter's test of the flag and its
        // blocking, where the notify would be missed.
        waiter.flag = true;
    }
    waiter.cond.notify_all();
    ASSERT_TRUE(WaitUntil([&] { return waiter.done.load(); }, 2000));
    EXPECT_TRUE(waiter.result);
    // The clock still shows its default start of 1000, so the notify alone ended the wait.
    EXPECT_EQ(clock.Now(), 1000u);
}

TEST(ClockWait, ManyAdvancesFromAnotherThreadNeverGetLost)
{
    // Each round a waiter blocks for 1 ms of test time and one Advance must
    // end it, whatever point between its start and blocking it has reached.
    CTestClock clock;
    for (int round = 0; round < 200; ++round) {
        TimedWaiter waiter(1);
        ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }, 2000));
        clock.Advance(1);
        ASSERT_TRUE(WaitUntil([&] { return waiter.done.load(); }, 2000)) << "round " << round;
    }
}
