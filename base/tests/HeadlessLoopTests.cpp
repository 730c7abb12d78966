/*
 * Drives the headless message loop through posted calls, timers and nested pumping, mostly by
 * pumping it on the test thread while a hand-moved clock decides which timers are due. Later tests
 * run such a loop on a worker thread, and check the registry of main and current loops. The last
 * group covers tokens that tie queued work to an owner's lifetime, and a post that folds many
 * requests into one run. Callbacks capture locals by reference, so those locals have to outlive
 * the last pass that may run them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/LoopThread.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"

namespace {

// Members are built in this order and destroyed in reverse, so the test clock is in place for the
// loop's whole life. The log has no lock: only calls run by the test thread may write to it.
class HeadlessLoopTest : public ::testing::Test {
protected:
    CTestClock clock;
    CHeadlessLoop loop;
    std::vector<std::string> log;

    std::function<void()> Note(std::string what)
    {
        return [this, what] { log.push_back(what); };
    }
};

}  // namespace

TEST_F(HeadlessLoopTest, PostsRunInOrderOnThePumpingThread)
{
    for (int i = 1; i <= 5; ++i)
        loop.Post(Note(std::to_string(i)));
    // Posting only queues; nothing runs until the loop is pumped.
    EXPECT_EQ(loop.PendingCount(), 5u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(loop.RunPending(), 5u);
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(loop.RunPending(), 0u);
}

TEST_F(HeadlessLoopTest, CallsPostedWhileRunningWaitForTheNextPass)
{
    loop.Post([this] {
        log.push_back("a");
        loop.Post(Note("c"));
    });
    loop.Post(Note("b"));
    // The pass handles the two calls queued when it began and returns that count; "c", posted by
    // the first of them, is left for the next pass.
    EXPECT_EQ(loop.RunPending(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loop.RunPending(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HeadlessLoopTest, NestedPumpKeepsPostingOrder)
{
    loop.Post([this] {
        log.push_back("1");
        // Calls 2 and 3 already belong to the outer pass when call 1 pumps again. They must run
        // once each and in order, neither skipped nor repeated by either pass.
        loop.RunPending();
    });
    loop.Post(Note("2"));
    loop.Post(Note("3"));
    loop.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(HeadlessLoopTest, IsTheCurrentLoopWhilePumped)
{
    IThreadLoop* seen = nullptr;
    loop.Post([&] { seen = GetCurrentThreadLoop(); });
    // Owning a loop does not make it current; RunPending does so for the length of the pass and
    // then undoes it.
    EXPECT_EQ(GetCurrentThreadLoop(), nullptr);
    loop.RunPending();
    EXPECT_EQ(seen, &loop);
    EXPECT_EQ(GetCurrentThreadLoop(), nullptr);
}

TEST_F(HeadlessLoopTest, RepeatingTimerFollowsTheTestClock)
{
    const auto id = loop.SetTimer(100, Note("tick"));
    EXPECT_NE(id, 0u);
    clock.Advance(99);
    loop.RunPending();
    EXPECT_TRUE(log.empty());
    clock.Advance(1);
    EXPECT_EQ(loop.RunPending(), 1u);
    clock.Advance(100);
    loop.RunPending();
    EXPECT_EQ(log.size(), 2u);
    // The clock has not moved since the last pass, so pumping again must not repeat the tick.
    loop.RunPending();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(HeadlessLoopTest, LateRepeatingTimerFiresOnceThenKeepsItsPeriodFromThen)
{
    loop.SetTimer(100, Note("tick"));
    // The due times 100, 200 and 300 have all gone by, yet one tick is made. The next falls due at
    // 350 + 100 = 450, not at 400: nothing happens at 449, and the tick comes at 450.
    clock.Advance(350);
    loop.RunPending();
    EXPECT_EQ(log.size(), 1u);
    clock.Advance(99);
    loop.RunPending();
    EXPECT_EQ(log.size(), 1u);
    clock.Advance(1);
    loop.RunPending();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(HeadlessLoopTest, OneShotTimerFiresOnce)
{
    loop.SetTimer(50, Note("once"), false);
    clock.Advance(500);
    loop.RunPending();
    clock.Advance(500);
    loop.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"once"}));
    loop.KillTimer(0);  // never a timer: no effect
}

TEST_F(HeadlessLoopTest, KilledTimersStopIncludingFromTheirOwnCallback)
{
    const auto killed = loop.SetTimer(10, Note("killed"));
    // Declared before the callback that captures it by reference: the id is known only once
    // SetTimer returns, and is read when the timer fires.
    IThreadLoop::TimerId self = 0;
    self = loop.SetTimer(10, [&] {
        log.push_back("self");
        loop.KillTimer(self);
    });
    EXPECT_NE(killed, self);
    loop.KillTimer(killed);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(10);
        loop.RunPending();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"self"}));
}

TEST_F(HeadlessLoopTest, TimerKilledByAnEarlierCallbackOfThePassDoesNotFire)
{
    IThreadLoop::TimerId second = 0;
    loop.SetTimer(10, [&] {
        log.push_back("first");
        // Both timers are due in this same pass, so the loop has to notice the kill after the pass
        // has begun.
        loop.KillTimer(second);
    });
    second = loop.SetTimer(10, Note("second"));
    clock.Advance(10);
    loop.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST_F(HeadlessLoopTest, DueTimersRunInTheOrderTheyFellDue)
{
    loop.SetTimer(30, Note("30"), false);
    loop.SetTimer(10, Note("10"), false);
    loop.SetTimer(20, Note("20a"), false);
    loop.SetTimer(20, Note("20b"), false);
    clock.Advance(30);
    // Posted after the clock moved, yet it runs first: a pass takes posted calls before due
    // timers. The timers follow by due time, not by creation, and the two at 20 ms keep the order
    // in which they were set.
    loop.Post(Note("post"));
    loop.RunPending();
    EXPECT_EQ(log, (std::vector<std::string>{"post", "10", "20a", "20b", "30"}));
}

TEST_F(HeadlessLoopTest, TimerAcrossTheClockWrap)
{
    clock.Advance(0xFFFFFFFFu - 1000 - 20);  // 20 ms before the wrap
    // The due time lies beyond the wrap and is therefore a smaller number than the current time. A
    // plain comparison of the two would fire the timer at once; the elapsed time has to be
    // compared, quiet at 49 ms and due at 50.
    loop.SetTimer(50, Note("tick"), false);
    clock.Advance(49);
    loop.RunPending();
    EXPECT_TRUE(log.empty());
    clock.Advance(1);
    loop.RunPending();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(HeadlessLoopTest, PostsFromOtherThreadsAllArriveInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    // Filled only by calls that the test thread runs, so it needs no lock although four threads
    // post.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                loop.Post([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
        });
    auto total = [&] {
        std::size_t n = 0;
        for (const auto& s : seen)
            n += s.size();
        return n;
    };
    // Pumps the loop until 4 * 500 = 2000 calls have run. Order is then checked within each
    // poster's own list; nothing is promised between threads.
    EXPECT_TRUE(WaitUntil(
        loop, [&] { return total() == kThreads * kPosts; }, 5000));
    for (auto& p : posters)
        p.join();
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i)
            EXPECT_EQ(s[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(HeadlessLoopTest, RunUntilGivesUpInRealTimeWhileTheTestClockStandsStill)
{
    // Due by the test clock, which stands still here, while the limit of RunUntil counts real
    // time. Were both on the test clock, this call would not return.
    loop.SetTimer(1000, Note("never"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 30));
    const auto spent = std::chrono::steady_clock::now() - start;
    // One millisecond below the limit of 30, to allow for rounding.
    EXPECT_GE(spent, std::chrono::milliseconds(29));
    EXPECT_LT(spent, std::chrono::seconds(2));
    EXPECT_TRUE(log.empty());
}

TEST_F(HeadlessLoopTest, RunUntilSeesAStateOtherThreadsChangeWithoutPosting)
{
    // Setting the flag queues nothing that could wake the loop, so RunUntil has to look at its
    // condition again by itself.
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(loop.RunUntil([&] { return flag.load(); }, 2000));
    setter.join();
}

TEST_F(HeadlessLoopTest, WaitUntilPumpsTheCurrentThreadsHeadlessLoop)
{
    // Makes the loop current for this thread, which is how WaitUntil finds it without being given
    // it. Otherwise the worker's post would stay queued and the wait would time out.
    CScopedThreadLoop current(&loop);
    std::atomic<bool> ranHere{false};
    const auto testThread = std::this_thread::get_id();
    std::thread worker([&] {
        // What a network thread does: hand the result back to the owner's loop.
        loop.Post([&] { ranHere = std::this_thread::get_id() == testThread; });
    });
    EXPECT_TRUE(WaitUntil([&] { return ranHere.load(); }, 2000));
    worker.join();
}

TEST_F(HeadlessLoopTest, RunAsAWorkersLoopWithTimersOnTheTestClock)
{
    CLoopThread worker;
    ASSERT_TRUE(worker.Start());
    CHeadlessLoop& workerLoop = worker.GetLoop();

    std::atomic<bool> onWorker{false};
    std::atomic<bool> workerSeesItsLoop{false};
    const auto testThread = std::this_thread::get_id();
    workerLoop.Post([&] {
        onWorker = std::this_thread::get_id() != testThread;
        workerSeesItsLoop = GetCurrentThreadLoop() == &workerLoop;
    });
    ASSERT_TRUE(WaitUntil([&] { return onWorker.load(); }, 2000));
    EXPECT_TRUE(workerSeesItsLoop);

    std::atomic<int> ticks{0};
    // Set from the test thread on a loop that another thread is running, so the sleeping worker
    // has to take the new timer into account.
    workerLoop.SetTimer(1000, [&] { ++ticks; });
    clock.Advance(999);
    // The worker's loop looks at the time and sleeps again until its timer.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || ticks != 0; }, 2000));
    EXPECT_EQ(ticks, 0);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return ticks == 1; }, 2000));
    clock.Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return ticks == 2; }, 2000));
    // The counter was declared after the worker and is destroyed before it, so the worker has to
    // stop while the counter still exists.
    worker.Stop();
}

TEST(HeadlessLoop, QuitBeforeRunReturnsAtOnceAndKeepsTheQueue)
{
    CHeadlessLoop loop;
    int ran = 0;
    // A quit asked for ahead of time is remembered: Run returns without taking a call. The queue
    // is kept, and pumping by hand still works afterwards.
    loop.Quit();
    loop.Post([&] { ++ran; });
    loop.Run();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(loop.PendingCount(), 1u);
    EXPECT_EQ(loop.RunPending(), 1u);
    EXPECT_EQ(ran, 1);
}

TEST(HeadlessLoop, RealClockTimerOnAWorker)
{
    // No test clock exists in this test, so the 5 ms pass in real time.
    CLoopThread worker;
    ASSERT_TRUE(worker.Start());
    std::atomic<int> fired{0};
    worker.GetLoop().SetTimer(
        5, [&] { ++fired; }, false);
    EXPECT_TRUE(WaitUntil([&] { return fired == 1; }, 2000));
    worker.Stop();
    // Stopping a stopped worker has no effect.
    worker.Stop();
    EXPECT_EQ(fired, 1);
}

TEST(HeadlessLoop, LoopThreadRestarts)
{
    CLoopThread worker;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(worker.Start());
        std::atomic<bool> ran{false};
        // The loop is fetched anew in each round, after Start, and the worker is stopped before
        // the flag that the call writes to goes out of scope.
        worker.GetLoop().Post([&] { ran = true; });
        EXPECT_TRUE(WaitUntil([&] { return ran.load(); }, 2000));
        worker.Stop();
    }
}

TEST(ThreadLoopRegistry, MainLoopAndCurrentLoop)
{
    CHeadlessLoop main;
    EXPECT_EQ(GetMainThreadLoop(), nullptr);
    SetMainThreadLoop(&main);
    IThreadLoop* seenOnWorker = nullptr;
    // Starts out non-null, so the null expected below must come from the worker's own call. The
    // main loop is shared by all threads, the current loop belongs to one.
    IThreadLoop* currentOnWorker = &main;
    std::thread worker([&] {
        seenOnWorker = GetMainThreadLoop();
        currentOnWorker = GetCurrentThreadLoop();
    });
    worker.join();
    EXPECT_EQ(seenOnWorker, &main);
    EXPECT_EQ(currentOnWorker, nullptr);
    // The registry holds a bare pointer to a local, so it is cleared before the loop is destroyed.
    SetMainThreadLoop(nullptr);
    {
        CScopedThreadLoop scope(&main);
        EXPECT_EQ(GetCurrentThreadLoop(), &main);
    }
    EXPECT_EQ(GetCurrentThreadLoop(), nullptr);
}

namespace {

// An owner of deferred work that may go while its calls are still queued.
struct GuardedOwner {
    explicit GuardedOwner(IThreadLoop& loop) : guard(loop) {}
    std::vector<std::string> log;
    // Declared last and so destroyed first: queued calls are cut off while the log they may read
    // still exists.
    CLoopToken guard;
};

}  // namespace

TEST_F(HeadlessLoopTest, TokenDropsWhatIsQueuedOnceItsOwnerIsGone)
{
    std::vector<std::string> seen;
    auto owner = std::make_unique<GuardedOwner>(loop);
    // A bare pointer, so a call that ran after the owner is gone would read freed memory; only the
    // token prevents that.
    GuardedOwner* raw = owner.get();
    owner->guard.Post([raw, &seen] { seen.push_back("first " + std::to_string(raw->log.size())); });
    EXPECT_EQ(loop.RunPending(), 1u);
    owner->guard.Post([raw, &seen] { seen.push_back("late " + std::to_string(raw->log.size())); });
    owner->guard.SetTimer(10, [raw, &seen] { seen.push_back("tick " + std::to_string(raw->log.size())); });
    owner->guard.SetTimer(
        10, [raw, &seen] { seen.push_back("once " + std::to_string(raw->log.size())); }, false);
    // A posted call, a repeating timer and a one-shot timer are outstanding here, and none of them
    // may run later.
    owner.reset();
    clock.Advance(50);
    loop.RunPending();
    clock.Advance(50);
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<std::string>{"first 0"}));
}

TEST_F(HeadlessLoopTest, TokenTimersRunUntilCancelledAndRefuseAfterwards)
{
    GuardedOwner owner(loop);
    int ticks = 0, once = 0;
    const IThreadLoop::TimerId repeating = owner.guard.SetTimer(10, [&] { ++ticks; });
    owner.guard.SetTimer(
        15, [&] { ++once; }, false);
    EXPECT_NE(repeating, 0u);
    // Passes come at 10, 20 and 30 ms. The repeating timer fires in each, the one-shot set for 15
    // fires once, in the pass at 20.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(10);
        loop.RunPending();
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(once, 1);
    owner.guard.KillTimer(repeating);
    clock.Advance(10);
    loop.RunPending();
    EXPECT_EQ(ticks, 3);

    owner.guard.SetTimer(10, [&] { ++ticks; });
    // Cancel ends the timer just set and closes the token for good: a new timer gets id 0, the id
    // of no timer, and a new post does not even reach the queue.
    owner.guard.Cancel();
    EXPECT_EQ(owner.guard.SetTimer(10, [&] { ++ticks; }), 0u);
    owner.guard.Post([&] { ++ticks; });
    EXPECT_EQ(loop.PendingCount(), 0u);
    clock.Advance(100);
    loop.RunPending();
    EXPECT_EQ(ticks, 3);
}

TEST_F(HeadlessLoopTest, TokenTakesPostsFromOtherThreads)
{
    GuardedOwner owner(loop);
    std::atomic<int> posted{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                // Only Post is called from the workers. The log itself is written when the test
                // thread pumps, so a plain vector is enough.
                owner.guard.Post([&owner] { owner.log.push_back("x"); });
                ++posted;
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(posted.load(), 400);
    loop.RunPending();
    EXPECT_EQ(owner.log.size(), 400u);
}

TEST_F(HeadlessLoopTest, TokenLifeTellsACallThatItsOwnerWentMidway)
{
    // A drain of several items whose second one makes the receiver release
    // the owner: the drain must stop without touching it again.
    auto owner = std::make_unique<GuardedOwner>(loop);
    std::vector<int> handled;
    // The pointer and the life are copied into the call because releasing the owner destroys the
    // token and empties the unique_ptr. The life must still answer after that.
    owner->guard.Post([&, raw = owner.get(), life = owner->guard.Life()] {
        for (int item = 1; item <= 3; ++item) {
            raw->log.push_back(std::to_string(item));
            handled.push_back(item);
            if (item == 2)
                owner.reset();
            // Checked after each item, before the pointer is used again: items 1 and 2 are
            // handled, and item 3 would touch the released owner.
            if (!life.Alive())
                return;
        }
    });
    loop.RunPending();
    EXPECT_EQ(handled, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner, nullptr);
}

TEST_F(HeadlessLoopTest, CoalescedPostRunsOnceForABurstAndAgainForALaterRequest)
{
    int runs = 0;
    // The callback needs the object it is being passed to, so it goes through this pointer, filled
    // in before the first request.
    CCoalescedPost* self = nullptr;
    // The first run is asked for again from inside: that request is not
    // lost, it makes the next run.
    auto refresh = std::make_unique<CCoalescedPost>(loop, [&] {
        if (++runs == 1)
            self->Request();
    });
    self = refresh.get();
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                self->Request();
        });
    for (auto& s : senders)
        s.join();
    // 4 * 50 = 200 requests from four threads have left a single queued call.
    EXPECT_EQ(loop.PendingCount(), 1u);
    loop.RunPending();
    EXPECT_EQ(runs, 1);
    // The request made inside the first run became this second one. The second run asks for
    // nothing, so the pass after it finds an empty queue.
    loop.RunPending();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(loop.RunPending(), 0u);

    // Gone with its owner: the queued call is dropped.
    refresh->Request();
    refresh.reset();
    loop.RunPending();
    EXPECT_EQ(runs, 2);
}
