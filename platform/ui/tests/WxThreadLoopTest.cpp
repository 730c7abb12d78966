// The user-interface thread's loop and the tray icon, on a real X server.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "ui/WxThreadLoop.h"
#include "ui/WxTray.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("GDK_BACKEND", "x11", 1);
        static int argc = 1;
        static char name[] = "ui_display_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
    }
    void TearDown() override { wxEntryCleanup(); }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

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
    loop.SetTimer(10, [&] { ++once; }, false);
    ASSERT_TRUE(WaitUntil([&] { return repeating >= 3; }));
    loop.KillTimer(rid);
    const int at = repeating;
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(repeating, at);
    EXPECT_EQ(once, 1);
    // A timer killed before the loop could start it never runs.
    int never = 0;
    std::thread([&] {
        const auto id = loop.SetTimer(5, [&] { ++never; });
        loop.KillTimer(id);
    }).join();
    WaitUntil([] { return false; }, 60);
    EXPECT_EQ(never, 0);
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
    CWxTray tray([&](int id) { ++looked; wxImage img(16, 16); img.SetRGB(wxRect(0, 0, 16, 16), id & 0xFF, 0, 0); return img; },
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
