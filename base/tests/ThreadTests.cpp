/*
 * Drives CThread through start, stop and join, and CCritSec through nested and contended locking.
 * The thread tests share one worker class: its body raises flags and counters that the test thread
 * reads, and polls flags that the test thread sets. Tests that need a live body wait for inBody,
 * as a successful StartThread is not taken as proof that the body has begun. While loop is true,
 * WaitForStop can return only once stop is set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/CritSec.h"
#include "base/Thread.h"
#include "base/testing/WaitUntil.h"

namespace {

// A worker as the suite writes them: a loop in the body, a stop flag of its own.
class CCountingThread : public CThread {
public:
    std::atomic<bool> stop{false};
    std::atomic<bool> loop{true};
    std::atomic<int> runs{0};
    std::atomic<bool> inBody{false};
    std::atomic<std::uint32_t> idSeenByBody{0};

    // Reads the base class's event, which the tests expect to be set before the first start as
    // well as after a body has ended.
    bool StoppedEventSet() const { return m_evStop.IsSet(); }

protected:
    void ThreadProcMain() override
    {
        ++runs;
        // Stored before inBody, so a test that has seen inBody true also reads the id of this run.
        idSeenByBody = GetThreadId();
        inBody = true;
        while (loop && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inBody = false;
    }
};

}  // namespace

TEST(Thread, WaitForStopWithoutStartReturnsAtOnce)
{
    CCountingThread thread;
    EXPECT_TRUE(thread.StoppedEventSet());
    thread.WaitForStop();
    thread.WaitForStop();
    EXPECT_EQ(thread.runs, 0);
}

TEST(Thread, StartStopJoinAndStartAgain)
{
    CCountingThread thread;
    for (int run = 1; run <= 3; ++run) {
        // Still true from the round before; left so, the body would exit at once and the wait for
        // inBody could miss it.
        thread.stop = false;
        ASSERT_TRUE(thread.StartThread());
        ASSERT_TRUE(WaitUntil([&] { return thread.inBody.load(); }, 2000));
        EXPECT_NE(thread.GetThreadId(), 0u);
        EXPECT_EQ(thread.idSeenByBody, thread.GetThreadId());
        thread.stop = true;
        thread.WaitForStop();
        EXPECT_FALSE(thread.inBody);
        EXPECT_EQ(thread.runs, run);
    }
}

TEST(Thread, BodyThatReturnsAtOnceStillLetsWaitForStopReturn)
{
    CCountingThread thread;
    thread.loop = false;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(thread.StartThread());
        thread.WaitForStop();
    }
    EXPECT_EQ(thread.runs, 50);
}

TEST(Thread, StartWhileRunningStartsNoSecondBody)
{
    CCountingThread thread;
    ASSERT_TRUE(thread.StartThread());
    ASSERT_TRUE(WaitUntil([&] { return thread.inBody.load(); }, 2000));
    // True is expected here although no new body starts; the single run counted below shows that.
    EXPECT_TRUE(thread.StartThread());
    thread.stop = true;
    thread.WaitForStop();
    EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, StartAfterFinishedButNotJoinedRunsAgainAndJoins)
{
    CCountingThread thread;
    thread.loop = false;
    ASSERT_TRUE(thread.StartThread());
    // Neither half is enough alone: runs rises at the start of the body, and the event was already
    // set before the first start.
    ASSERT_TRUE(WaitUntil([&] { return thread.runs == 1 && thread.StoppedEventSet(); }, 2000));
    // The earlier thread was never joined; this start must not leave the
    // stopped event reset with no body left to set it.
    ASSERT_TRUE(thread.StartThread());
    thread.WaitForStop();
    EXPECT_EQ(thread.runs, 2);
}

TEST(Thread, WaitForStopFromTwoThreadsAtOnce)
{
    CCountingThread thread;
    ASSERT_TRUE(thread.StartThread());
    std::atomic<int> joined{0};
    std::thread a([&] { thread.WaitForStop(); ++joined; });
    std::thread b([&] { thread.WaitForStop(); ++joined; });
    // Set after both waiters are launched, so either may already be blocked in WaitForStop or may
    // arrive after the body has ended; both must return.
    thread.stop = true;
    a.join();
    b.join();
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, IdsDifferBetweenThreads)
{
    CCountingThread first;
    CCountingThread second;
    first.loop = false;
    second.loop = false;
    ASSERT_TRUE(first.StartThread());
    ASSERT_TRUE(second.StartThread());
    first.WaitForStop();
    second.WaitForStop();
    // Read after both joins, so an id that the join reset to a common value would fail here.
    EXPECT_NE(first.GetThreadId(), second.GetThreadId());
}

TEST(CritSec, ReentrantForTheOwnerAndExclusiveForOthers)
{
    CCritSec cs;
    int shared = 0;
    {
        CAutoLock outer(&cs);
        CAutoLock inner(&cs);
        shared = 1;
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    std::thread workers[kThreads];
    for (auto& t : workers)
        t = std::thread([&] {
            for (int i = 0; i < kRounds; ++i) {
                CAutoLock lock(&cs);
                // The inner lock is released first, and the outer one must still keep the other
                // threads out.
                CAutoLock again(&cs);
                ++shared;
            }
        });
    for (auto& t : workers)
        t.join();
    // shared is a plain int, so a lost update shows as a total below 1 + 4 * 10000 = 40001.
    EXPECT_EQ(shared, 1 + kThreads * kRounds);
}
