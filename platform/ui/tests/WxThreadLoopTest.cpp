// The user-interface thread's loop and the tray icon, on a real X server.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "base/TestClock.h"
#include "ui/WxThreadLoop.h"
#include "ui/WxTray.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::GuiOptions{"ui_display_tests", true, {}, {}}));

// Waits until a fresh timer of the loop with the given interval has fired
// three times: timers of the same interval started before it had as long.
bool ThreePeriodsPass(CWxThreadLoop& loop, std::uint32_t intervalMs)
{
    int ticks = 0;
    const auto id = loop.SetTimer(intervalMs, [&] { ++ticks; });
    const bool passed = WaitUntil([&] { return ticks >= 3; });
    loop.KillTimer(id);
    return passed;
}

TEST(WxThreadLoop, RegistersAndRunsPostsFromOtherThreadsInOrder)
{
    CWxThreadLoop loop;
    EXPECT_EQ(GetCurrentThreadLoop(), &loop);
    std::vector<int> seen;
    std::atomic<bool> ranOnMain{true};
    const auto mainId = std::this_thread::get_id();
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            loop.Post([&, i] {
                seen.push_back(i);
                if (std::this_thread::get_id() != mainId)
                    ranOnMain = false;
            });
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(ranOnMain);
}

TEST(WxThreadLoop, TimersRepeatOnceAndStopWhenKilled)
{
    CWxThreadLoop loop;
    int repeating = 0, once = 0;
    const auto rid = loop.SetTimer(10, [&] { ++repeating; });
    loop.SetTimer(
        10, [&] { ++once; }, false);
    ASSERT_TRUE(WaitUntil([&] { return repeating >= 3; }));
    loop.KillTimer(rid);
    const int at = repeating;
    ASSERT_TRUE(ThreePeriodsPass(loop, 10));
    EXPECT_EQ(repeating, at);
    EXPECT_EQ(once, 1);
    // A timer killed before the loop could start it never runs.
    int never = 0;
    std::thread([&] {
        const auto id = loop.SetTimer(5, [&] { ++never; });
        loop.KillTimer(id);
    }).join();
    ASSERT_TRUE(ThreePeriodsPass(loop, 5));
    EXPECT_EQ(never, 0);
}

TEST(WxThreadLoop, TimersFollowTheTestClock)
{
    CTestClock clock;
    CWxThreadLoop loop;
    int repeating = 0, once = 0, fromWorker = 0;
    const auto rid = loop.SetTimer(1000, [&] { ++repeating; });
    loop.SetTimer(
        500, [&] { ++once; }, false);
    // Set on another thread: counts from the call, not from when the loop
    // gets to it.
    std::thread([&] {
        loop.SetTimer(
            300, [&] { ++fromWorker; }, false);
    }).join();
    clock.Advance(299);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(fromWorker, 0);
    clock.Advance(700);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(repeating, 0);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(fromWorker, 1);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return repeating == 1; }));
    // Behind by several periods: one call, and the period counts from it.
    clock.Advance(3500);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(repeating, 2);
    clock.Advance(999);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(repeating, 2);
    loop.KillTimer(rid);
    clock.Advance(5000);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(repeating, 2);
    EXPECT_EQ(once, 1);
}

TEST(WxThreadLoop, ATimerStartsItsTimeAgainWhenATestClockComes)
{
    CWxThreadLoop loop;
    int ticks = 0;
    loop.SetTimer(60000, [&] { ++ticks; });
    CTestClock clock(5);
    clock.Advance(59999);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(ticks, 0);
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return ticks == 1; }));
}

TEST(WxThreadLoop, ATimerKilledAfterTheEventLoopEndedIsFreedWithTheLoop)
{
    // As at shutdown: a timer is killed and the loop goes before any further
    // event is handled. What the timer's callback holds must go with it.
    auto held = std::make_shared<int>(0);
    {
        CWxThreadLoop loop;
        const auto id = loop.SetTimer(1000, [held] { ++*held; });
        loop.KillTimer(id);
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
    // Killed while the loop still runs: freed once the event is handled.
    CWxThreadLoop loop;
    const auto id = loop.SetTimer(1000, [held] { ++*held; });
    loop.KillTimer(id);
    EXPECT_TRUE(WaitUntil([&] { return held.use_count() == 1; }));
    EXPECT_EQ(*held, 0);
}

TEST(WxTray, AddModifyDelete)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tray");
    int looked = 0;
    CWxTray tray(
        [&](int id) {
            ++looked;
            wxImage img(16, 16);
            img.SetRGB(wxRect(0, 0, 16, 16), id & 0xFF, 0, 0);
            return img;
        },
        frame, 0x8001);
    EXPECT_NE(tray.Add(7, L"tip"), 0);
    EXPECT_TRUE(tray.IsShown(7));
    EXPECT_EQ(looked, 1);
    EXPECT_NE(tray.Modify(7, 9, nullptr), 0);
    EXPECT_EQ(looked, 2);
    // A new picture without a tip keeps the tip; a tip without a picture
    // keeps the picture.
    EXPECT_EQ(tray.GetTip(7), "tip");
    EXPECT_NE(tray.Modify(7, 0, L"signed in"), 0);
    EXPECT_EQ(looked, 2);
    EXPECT_EQ(tray.GetTip(7), "signed in");
    EXPECT_EQ(tray.Modify(8, 9, L"x"), 0);  // not added
    EXPECT_NE(tray.Delete(7), 0);
    EXPECT_FALSE(tray.IsShown(7));
    EXPECT_EQ(tray.GetTip(7), "");
    EXPECT_EQ(tray.Delete(7), 0);
    frame->Destroy();
}

}  // namespace
