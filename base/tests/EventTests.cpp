/*
 * Pins down how an event is set, waited for and reset, with automatic and with manual reset. Tests
 * that depend on a time limit create a test clock first and move it by hand, so a wait expires
 * exactly when told to. Waiting threads report through atomics, which the test thread polls with a
 * real-time limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/Event.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"

TEST(Event, ZeroTimeDoesNotLookAtTheEvent)
{
    for (bool manual : {false, true}) {
        CEvent event(manual);
        event.Set();
        // A zero wait fails even on a set event and does not consume the signal, in both reset
        // modes.
        EXPECT_FALSE(event.Wait(0)) << "manual " << manual;
        EXPECT_TRUE(event.IsSet()) << "manual " << manual;
    }
}

TEST(Event, CreatedNotSignalled)
{
    CEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(5));
}

TEST(Event, AutoResetClearsOnARelease)
{
    CEvent event;
    event.Set();
    // The signal is already there, so even an unlimited wait returns, and takes the signal with
    // it.
    EXPECT_TRUE(event.Wait(kInfiniteWait));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(5));
}

TEST(Event, ManualResetStaysUntilReset)
{
    CEvent event(true);
    event.Set();
    EXPECT_TRUE(event.Wait(1));
    EXPECT_TRUE(event.Wait(1));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(5));
}

TEST(Event, SetFromAnotherThreadWakesAnUnlimitedWait)
{
    CEvent event;
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(kInfiniteWait));
    setter.join();
}

TEST(Event, TimedWaitEndsWhenTheTestClockPassesIt)
{
    CTestClock clock;
    CEvent event;
    std::atomic<int> outcome{-1};
    std::thread waiter([&] { outcome = event.Wait(500) ? 1 : 0; });
    // The waiter must be blocked before the clock moves. Were the wait to begin after the 499 ms,
    // its limit would count from there and the next 1 ms would not end it.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }, 2000));
    clock.Advance(499);
    // Woken by the move, the wait looks at the time and blocks again.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || outcome != -1; }, 2000));
    EXPECT_EQ(outcome, -1);
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return outcome != -1; }, 2000));
    EXPECT_EQ(outcome, 0);
    waiter.join();
}

TEST(Event, SetWithinTheTimeUnderTheTestClock)
{
    CTestClock clock;
    CEvent event;
    std::atomic<int> outcome{-1};
    std::thread waiter([&] { outcome = event.Wait(500) ? 1 : 0; });
    // No need to see the waiter blocked first: the signal stays set until a wait takes it, and 200
    // ms cannot use up a limit of 500.
    clock.Advance(200);
    event.Set();
    EXPECT_TRUE(WaitUntil([&] { return outcome != -1; }, 2000));
    EXPECT_EQ(outcome, 1);
    waiter.join();
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    // Timed waits on the test clock, so that a move of the clock shows when
    // the wait left over has looked again after the Set.
    CTestClock clock;
    CEvent event;
    std::atomic<int> released{0};
    auto wait = [&] {
        if (event.Wait(60000))
            ++released;
    };
    std::thread first(wait);
    std::thread second(wait);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 2; }, 2000));
    event.Set();
    ASSERT_TRUE(WaitUntil([&] { return released == 1; }, 2000));
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || released == 2; }, 2000));
    // The condition above also ends on a wrong second release, so that this check reports it
    // instead of a timeout.
    EXPECT_EQ(released, 1);
    event.Set();
    ASSERT_TRUE(WaitUntil([&] { return released == 2; }, 2000));
    first.join();
    second.join();
}

TEST(Event, ManualResetReleasesEveryWaiter)
{
    CEvent event(true);
    std::atomic<int> released{0};
    std::thread waiters[3];
    for (auto& t : waiters)
        t = std::thread([&] {
            if (event.Wait(kInfiniteWait))
                ++released;
        });
    // May run before some threads have begun to wait; they still get through, as the signal stays.
    event.Set();
    ASSERT_TRUE(WaitUntil([&] { return released == 3; }, 2000));
    for (auto& t : waiters)
        t.join();
}
