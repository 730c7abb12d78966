// The pieces that bound what a client can cost a stand-in server, without
// sockets: the password back-off, the budget of unfinished frames, the
// log's once-table and the pool that computes hashes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "AttemptThrottle.h"
#include "IntakeBudget.h"
#include "WorkerPool.h"
#include "base/testing/WaitUntil.h"
#include "standin/StandinLog.h"
#include "standin/StandinSettings.h"

namespace {

TEST(AttemptThrottle, WaitsGrowPastTheFreeFailuresAndASuccessClearsThem)
{
    // The throttle reads time through the lambda, which captures this variable by reference. It
    // stays at 1000 here, so the waits come from the failure count alone.
    std::uint32_t now = 1000;
    CAttemptThrottle throttle(3, 1000, 8000, 100, [&] { return now; });
    // Each row: the wait of the next attempt after the failures so far.
    const std::vector<std::uint32_t> waits = {0, 0, 0, 1000, 2000, 4000, 8000, 8000};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(throttle.Begin(7), waits[i]) << "attempt " << i;
        throttle.End(7, false);
    }
    EXPECT_EQ(throttle.Begin(8), 0u) << "another key is not held back";
    throttle.End(8, false);
    EXPECT_GT(throttle.Begin(7), 0u);
    throttle.End(7, true);
    EXPECT_EQ(throttle.Begin(7), 0u) << "cleared by the success";
    throttle.End(7, true);
    EXPECT_EQ(throttle.Keys(), 1u) << "only the key with a failure is kept";
}

// Begin counts an attempt before its End is known. With two free, the third open attempt already
// waits 500 and the next ones 1000 and 2000, so sending many at once gains nothing over sending
// them in turn.
TEST(AttemptThrottle, AttemptsSentAtOnceAreSpreadOut)
{
    std::uint32_t now = 0;
    CAttemptThrottle throttle(2, 500, 60000, 100, [&] { return now; });
    std::vector<std::uint32_t> waits;
    for (int i = 0; i < 5; ++i)
        waits.push_back(throttle.Begin(1));
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{0, 0, 500, 1000, 2000}));
}

TEST(AttemptThrottle, QuietKeysAreForgottenAndTheTableIsBounded)
{
    std::uint32_t now = 0;
    CAttemptThrottle throttle(1, 1000, 1000, 8, [&] { return now; });
    throttle.Begin(1);
    throttle.End(1, false);
    EXPECT_EQ(throttle.Begin(1), 1000u);
    throttle.End(1, false);
    // One step past the forget time, the failures of key 1 no longer count and its next attempt is
    // free again.
    now += CAttemptThrottle::kForgetMs + 1;
    EXPECT_EQ(throttle.Begin(1), 0u) << "a quarter of an hour later";
    throttle.End(1, false);
    // A thousand failing keys arrive within ten seconds, far less than the forget time, so age
    // alone can't keep the table at its bound of 8 keys.
    for (std::uint64_t key = 100; key < 1100; ++key) {
        now += 10;
        throttle.Begin(key);
        throttle.End(key, false);
    }
    EXPECT_LE(throttle.Keys(), 8u);
}

TEST(IntakeBudget, TheNewestHoldersGoUntilTheRestFits)
{
    CIntakeBudget budget(100);
    EXPECT_TRUE(budget.Update(1, 40).empty());
    EXPECT_TRUE(budget.Update(2, 40).empty());
    EXPECT_TRUE(budget.Update(5, 0).empty());
    // Update sets what a holder has and returns the holders that must go. 40 + 40 + 30 is 110,
    // over the budget of 100, so 3 is dropped and 80 remain. Holder 5 has no bytes, so closing it
    // would free nothing.
    EXPECT_EQ(budget.Update(3, 30), std::vector<std::uint64_t>{3}) << "the newcomer pushed it over";
    EXPECT_EQ(budget.Held(), 80u);
    budget.Update(4, 10);
    // The 90 replaces the 40 that holder 1 had, making 90 + 40 + 10 = 140. Dropping 4 leaves 130,
    // still too much, and dropping 2 leaves 90. The returned holders are already out of the total,
    // with no Remove call for them.
    EXPECT_EQ(budget.Update(1, 90), (std::vector<std::uint64_t>{4, 2})) << "an old holder that grows closes newer ones";
    EXPECT_EQ(budget.Held(), 90u);
    budget.Remove(1);
    EXPECT_EQ(budget.Held(), 0u);
}

TEST(StandinLogOnce, KindsKeepAFewDetailsAndKeysAreCut)
{
    std::vector<std::string> lines;
    CStandinLog log([&](const std::string& line) { lines.push_back(line); });
    // The number stands ahead of the long filler, so the details still differ once their keys are
    // cut.
    for (int i = 0; i < 1000; ++i)
        log.Once("command", "VUD_IM " + std::to_string(i) + std::string(10000, 'x'),
                 "unknown command " + std::to_string(i));
    // This repeats the very first detail, which was kept. It must be found again under its cut
    // key, so it adds neither a line nor an overflow.
    log.Once("command", "VUD_IM 0" + std::string(10000, 'x'), "again");
    EXPECT_EQ(log.OverflowCount("command"), 1000u - CStandinLog::kMaxDetailsPerKind);
    EXPECT_LE(log.KeyBytes(), CStandinLog::kMaxDetailsPerKind * CStandinLog::kMaxKey);
    // Logged: the first few, one notice of the overflow; not the repeat.
    EXPECT_EQ(lines.size(), CStandinLog::kMaxDetailsPerKind + 1);
    // Another kind after the flood is still logged.
    log.Once("handshake timeout", "a connection sent no handshake");
    EXPECT_EQ(lines.back(), "a connection sent no handshake");
    EXPECT_EQ(log.OnceCount("handshake timeout"), 1u);
    log.Once("namespace", "VUD_XYZ", "first");
    log.Once("namespace", "VUD_XYZ", "second");
    // A kind and its detail are counted under one key, joined by a space, and the count includes
    // the repeated call.
    EXPECT_EQ(log.OnceCount("namespace VUD_XYZ"), 2u);
}

TEST(WorkerPool, DelayedWorkWaitsInTheQueueNotOnAThread)
{
    // These are declared outside the inner block so that they outlive the pool, whose thread still
    // uses them through the callback.
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    std::vector<int> order;
    {
        // The pool hands each finished job's second function to this callback, on its own thread,
        // hence the lock. The functions are only stored here and run later by the test itself, so
        // the order vector needs no lock.
        CWorkerPool pool(1, [&](std::function<void()> done) {
            std::lock_guard<std::mutex> lock(mutex);
            posted.push_back(std::move(done));
        });
        // With a single thread, a job that slept out its 300 ms there would hold up the second one
        // and the order would be 1, 2.
        pool.Run(
            300, [] {}, [&] { order.push_back(1); });
        pool.Run(
            0, [] {}, [&] { order.push_back(2); });
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return posted.size() == 2;
        }));
    }
    for (auto& done : posted)
        done();
    EXPECT_EQ(order, (std::vector<int>{2, 1})) << "the one thread ran the later job meanwhile";
}

TEST(WorkerPool, WorkNotStartedIsDroppedWithThePool)
{
    std::atomic<int> ran{0};
    {
        // The jobs are due in a minute and the pool is destroyed at once, so its destructor must
        // discard them instead of waiting for them or running them early.
        CWorkerPool pool(2, [](std::function<void()>) {});
        for (int i = 0; i < 10; ++i)
            pool.Run(
                60000, [&] { ++ran; }, [] {});
    }
    EXPECT_EQ(ran, 0);
}

TEST(StandinSettingsLimits, TheBoundsAreReadAndMustFitTogether)
{
    // mkstemp writes the chosen name over the X's, so this has to be a writable array. Only the
    // name is needed, and the descriptor is closed right away.
    char path[] = "/tmp/standin-settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case {
        const char* text;
        bool ok;
    };
    // The first case sets values that agree with each other, such as a pause mark of 10 below a
    // close mark of 20. Each other case breaks one bound, and equal marks of 100 are refused too.
    for (const Case& c : {
             Case{"PreLoginFrameLength = 1024\nIntakeBudgetBytes = 4096\nWriteQueuePauseBytes = 10\n"
                  "WriteQueueCloseBytes = 20\nWriteStallMs = 5\nLoginTimeoutMs = 6\nIdleTimeoutMs = 7\n"
                  "LeaveWordQuotaBytes = 8\nMaxLeaveWords = 11\nHashWorkers = 3\nLoginFailuresPerAccount = 1\n"
                  "LoginFailuresPerAddress = 2\nLoginDelayMs = 9\nLoginDelayMaxMs = 90\n",
                  true},
             Case{"PreLoginFrameLength = 0\n", false},
             Case{"PreLoginFrameLength = 67108865\n", false},  // above MaxFrameLength
             Case{"IntakeBudgetBytes = 1000\n", false},        // not one pre-login frame
             Case{"WriteQueuePauseBytes = 100\nWriteQueueCloseBytes = 100\n", false},
             Case{"HashWorkers = 0\n", false},
             Case{"HashWorkers = 65\n", false},
             Case{"LoginDelayMs = 5000\nLoginDelayMaxMs = 4000\n", false},
         }) {
        // The temporary stream truncates the file left by the previous case and closes at the end
        // of this statement, so the text is on disk before Load reads it.
        std::ofstream(path) << "[Standin]\n" << c.text;
        // A new object for each case keeps values read earlier from leaking into the next check.
        CStandinSettings settings;
        std::string error;
        EXPECT_EQ(settings.Load(path, error), c.ok) << c.text << error;
        if (c.ok) {
            EXPECT_EQ(settings.preLoginFrameLength, 1024u);
            EXPECT_EQ(settings.intakeBudgetBytes, 4096u);
            EXPECT_EQ(settings.writeQueueCloseBytes, 20u);
            EXPECT_EQ(settings.idleTimeoutMs, 7u);
            EXPECT_EQ(settings.maxLeaveWords, 11u);
            EXPECT_EQ(settings.hashWorkers, 3u);
            EXPECT_EQ(settings.loginDelayMaxMs, 90u);
        }
    }
    // The loop uses only EXPECT checks, which don't leave the test, so a failed case still gets
    // here and the file is removed.
    std::remove(path);
}

}  // namespace
