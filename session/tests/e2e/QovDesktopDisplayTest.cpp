// Desktop sharing between two copies of the program, each signed in to the
// stand-in servers of this process and each on a display of its own, driven
// as a user would (xdotool): alice's on a second X server with a window of
// a colour found nowhere else, bob's on the test's display. Alice picks a kind
// of share from her session window's desktop button, bob takes the
// invitation by its link, his viewer shows her screen; his clicks in it
// reach the window on her display only with remote control; ending the
// share on either side (his viewer closed, her menu's stop) ends it on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/imagpng.h>

#include "QovProgram.h"
#include "uitest/DisplayTest.h"
#include "uitest/SecondDisplay.h"

namespace {

using namespace qovtest;

kvtest::GuiOptions Gui()
{
    kvtest::GuiOptions options;
    options.programName = "dlgmsg_qov_desktop_display_tests";
    return options;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(Gui()));

// The session window's desktop button, in its client area.
constexpr int kDesktopButtonX = 123, kDesktopButtonY = 49;
// The colour of the window on alice's display, and its place there.
constexpr int kRootRed = 255, kRootGreen = 0, kRootBlue = 255;
constexpr int kPatternX = 600, kPatternY = 420, kPatternW = 400, kPatternH = 300;

// The pixels of a shot in the colour of the window on alice's display.
int RootColoured(const wxImage& shot)
{
    int n = 0;
    for (int x = 0; shot.IsOk() && x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y)
            n += std::abs(shot.GetRed(x, y) - kRootRed) < 24 && std::abs(shot.GetGreen(x, y) - kRootGreen) < 24 &&
                 std::abs(shot.GetBlue(x, y) - kRootBlue) < 24;
    return n;
}

// While it lives, the programs started and the display's tools run use
// another display than the test's.
class COnDisplay {
public:
    explicit COnDisplay(const std::string& name)
    {
        if (const char* old = std::getenv("DISPLAY"))
            m_old = old;
        ::setenv("DISPLAY", name.c_str(), 1);
    }
    COnDisplay(const COnDisplay&) = delete;
    COnDisplay& operator=(const COnDisplay&) = delete;
    ~COnDisplay() { ::setenv("DISPLAY", m_old.c_str(), 1); }

private:
    std::string m_old;
};

class QovDesktop : public QovTwoUsers {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(aliceDisplay.name.empty()) << "no second X server";
        QovTwoUsers::SetUp();
    }
    // Alice's pointer on her display, and the window under it.
    struct CPointer {
        int x = -1, y = -1;
        std::string window;
    };
    CPointer AlicesPointer()
    {
        const COnDisplay on(aliceDisplay.name);
        std::istringstream in(Tool("xdotool getmouselocation --shell"));
        CPointer at;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("X=", 0) == 0)
                at.x = std::atoi(line.c_str() + 2);
            else if (line.rfind("Y=", 0) == 0)
                at.y = std::atoi(line.c_str() + 2);
            else if (line.rfind("WINDOW=", 0) == 0)
                at.window = line.substr(7);
        }
        return at;
    }
    // Whether window is the pattern window on alice's display or one of its
    // own.
    bool InPattern(const std::string& window, const std::string& pattern)
    {
        if (window.empty())
            return false;
        if (window == pattern)
            return true;
        const COnDisplay on(aliceDisplay.name);
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx ", std::strtoul(window.c_str(), nullptr, 10));
        return Tool("xwininfo -tree -id " + pattern).find(hex) != std::string::npos;
    }
    void PutAlicesPointer(int x, int y)
    {
        const COnDisplay on(aliceDisplay.name);
        Tool("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    }
    // Alice presses her desktop button and picks the menu's item at index
    // by the keyboard (0 屏幕共享, 1 远程控制; while she shares, 5 stops).
    void AliceChooses(int index)
    {
        const COnDisplay on(aliceDisplay.name);
        // No --sync: it waits for a move that never comes when the pointer
        // is on the button already.
        std::string keys;
        for (int i = 0; i <= index; ++i)
            keys += "Down ";
        ASSERT_TRUE(ChooseFromMenu("mousemove --window " + aliceWindow + " " + std::to_string(kDesktopButtonX) + " " +
                                       std::to_string(kDesktopButtonY) + " sleep 0.2 click 1",
                                   {keys + "Return"}))
            << "the desktop button's menu did not show";
    }
    // Bob takes the invitation by its link; his viewer's window, empty
    // when none shows.
    std::string BobAccepts()
    {
        std::string bobWindow;
        std::optional<wxPoint> link;
        FindBobsLink(bobWindow, link);
        if (!link)
            return {};
        ClickLink(*link);
        std::string viewer;
        EXPECT_TRUE(WaitUntil([&] { return !(viewer = WindowTitled("远程桌面")).empty(); }, 15000))
            << alice.Log() << bob.Log();
        return viewer;
    }
    // Alice on her display beside a window of the colour, and bob on the
    // test's, both signed in.
    void SignInBoth()
    {
        {
            const COnDisplay on(aliceDisplay.name);
            // A window of the colour, left alone by alice's session window.
            Tool("xmessage -bg '#ff00ff' -geometry " + std::to_string(kPatternW) + "x" + std::to_string(kPatternH) +
                 "+" + std::to_string(kPatternX) + "+" + std::to_string(kPatternY) + " ' ' >/dev/null 2>&1 &");
            pattern = Tool("xdotool search --sync --onlyvisible --class Xmessage");
            pattern = pattern.substr(0, pattern.find('\n'));
            ASSERT_FALSE(pattern.empty()) << "no window on alice's display";
            ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
        }
        ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
        ASSERT_EQ(RootColoured(GrabScreen(CRect(0, 0, 1024, 768))), 0) << "alice's colour is on bob's screen already";
    }
    // Alice, on her display beside a window of the colour, invites bob to a
    // share of the kind; bob takes it and his viewer shows her screen.
    void Share(bool control)
    {
        ASSERT_NO_FATAL_FAILURE(SignInBoth());
        ASSERT_NO_FATAL_FAILURE(ShareNow(control));
    }
    // The share from alice's session window with bob, opened now.
    void ShareNow(bool control)
    {
        {
            const COnDisplay on(aliceDisplay.name);
            aliceWindow = OpenWindow(alice, "1002", "与 鲍勃 交谈中");
            ASSERT_FALSE(aliceWindow.empty());
            Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
            Tool("xdotool windowfocus --sync " + aliceWindow);
        }
        ASSERT_NO_FATAL_FAILURE(AliceChooses(control ? 1 : 0));
        viewer = BobAccepts();
        ASSERT_FALSE(viewer.empty());
        Tool("xdotool windowmove --sync " + viewer + " 0 0");
        ASSERT_TRUE(WaitUntil([&] { return RootColoured(GrabScreen(Geometry(viewer))) > 20000; }, 15000))
            << "alice's screen does not show in bob's viewer\n"
            << alice.Log() << bob.Log();
    }
    // Alice's whole screen.
    wxImage AlicesScreen()
    {
        const std::string file = alice.Tmp() / "shot.png";
        {
            const COnDisplay on(aliceDisplay.name);
            Tool("import -window root png:" + file);
        }
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage shot;
        shot.LoadFile(file, wxBITMAP_TYPE_PNG);
        return shot;
    }
    // The rows of alice's history that show a system line's red heading.
    int AlicesRedRows()
    {
        const wxImage full = AlicesScreen();
        if (!full.IsOk())
            return -1;
        const wxImage shot = full.GetSubImage(wxRect(0, 90, 380, 240));
        int rows = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                if (shot.GetRed(x, y) > 180 && shot.GetGreen(x, y) < 90 && shot.GetBlue(x, y) < 90) {
                    ++rows;
                    break;
                }
        return rows;
    }
    // Waits until alice's session log holds the text count times.
    bool LogWait(const std::string& text, int count = 1)
    {
        return WaitUntil([&] { return Occurrences(SessionLog(alice), text) >= count; }, 10000);
    }
    // Whether alice's session log holds the texts one after another; false when one
    // of them does not follow the one before.
    bool LogInOrder(const std::vector<std::string>& texts)
    {
        const std::string log = SessionLog(alice);
        std::size_t at = 0;
        for (const std::string& text : texts) {
            at = log.find(text, at);
            if (at == std::string::npos)
                return false;
            at += text.size();
        }
        return true;
    }

    kvtest::SecondDisplay aliceDisplay;
    std::string aliceWindow, pattern, viewer;
};

class QovDesktopKinds : public QovDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(QovDesktopKinds, BobsViewerShowsAlicesScreenAndDrivesItOnlyWithRemoteControl)
{
    const bool control = GetParam();
    ASSERT_NO_FATAL_FAILURE(Share(control));
    KeepScreenshot("root", control ? "QovDesktopRemoteControl" : "QovDesktopShare");

    // Bob clicks into his viewer, where it shows the window on alice's
    // display.
    PutAlicesPointer(7, 9);
    Tool("xdotool windowactivate --sync " + viewer);
    Tool("xdotool mousemove --sync --window " + viewer + " " + std::to_string(kPatternX + kPatternW / 2) + " " +
         std::to_string(kPatternY + kPatternH / 3) + " click 1");
    CPointer at;
    if (control) {
        EXPECT_TRUE(WaitUntil([&] { return InPattern((at = AlicesPointer()).window, pattern); }, 5000))
            << "bob's click did not reach the window on alice's display: her pointer at " << at.x << "," << at.y;
    } else {
        WaitUntil([] { return false; }, 1000);
        at = AlicesPointer();
        EXPECT_EQ(at.x, 7) << "bob's click reached alice's screen in a view-only share";
        EXPECT_EQ(at.y, 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, QovDesktopKinds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RemoteControl" : "ViewOnly";
                         });

// After a share, the servers go away and come back on the same ports: both
// copies count down in their login windows, with the notice once, sign in
// again, and a share between them works as after a first sign-in (the
// peer-to-peer links of the first sessions are gone with their sockets).
TEST_F(QovDesktop, AShareWorksAfterBothSignedInAgainToAServerThatCameBack)
{
    ASSERT_NO_FATAL_FAILURE(SignInBoth());
    const auto first = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(ShareNow(false));
    const auto firstShown = std::chrono::steady_clock::now();
    Tool("wmctrl -i -c " + viewer);
    ASSERT_TRUE(WaitUntil([&] { return WindowTitled("远程桌面").empty(); }, 10000)) << "bob's viewer stayed open";
    auto back = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(ServersComeBack([&] {
        std::string login;
        EXPECT_TRUE(WaitUntil([&] { return !(login = WindowTitled("用户登录")).empty(); }, 20000))
            << "no login window counts down on bob's screen";
        // Through a reconnect that fails while the servers are still away.
        EXPECT_TRUE(WaitUntil([&] { return Occurrences(bob.Log(), "session ended, reason 0") >= 2; }, 20000))
            << bob.Log();
        if (!login.empty())
            KeepScreenshot(login, "QovReconnectCountDown");
        EXPECT_EQ(Occurrences(bob.Log(), "notice: 由于您网络不稳定"), 1) << bob.Log();
        back = std::chrono::steady_clock::now();
    }));
    const auto signedIn = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(ShareNow(false));
    const auto shown = std::chrono::steady_clock::now();
    const auto ms = [](auto from, auto to) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
    };
    // Every feature ready again within one reconnect interval and the 2 s a
    // first share takes. On a loaded machine the same steps of the first
    // share take longer, and the sign-in's own exchange after the interval
    // up to a second: the check allows both, the figure tells the goal.
    const long long goal = kReconnectIntervalS * 1000LL + 2000;
    const long long limit = kReconnectIntervalS * 1000LL + std::max(2000LL, ms(first, firstShown)) + 1000;
    std::printf(
        "servers back to both signed in: %lld ms, to the share's first picture: %lld ms, %s the goal of %lld ms "
        "(reconnect interval %d s; the first share took %lld ms from opening the window, this one %lld ms)\n",
        ms(back, signedIn), ms(back, shown), ms(back, shown) <= goal ? "within" : "OVER", goal, kReconnectIntervalS,
        ms(first, firstShown), ms(signedIn, shown));
    EXPECT_LE(ms(back, shown), limit);
    EXPECT_EQ(Occurrences(alice.Log() + bob.Log(), "dropped NAT answer length"), 0) << alice.Log() << bob.Log();
}

// Which side ends the share: bob closing his viewer, or alice by her
// running share's menu.
class QovDesktopHangup : public QovDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(QovDesktopHangup, EndingTheShareOnEitherSideEndsItOnBoth)
{
    const bool byBob = GetParam();
    ASSERT_NO_FATAL_FAILURE(Share(true));
    const int redRows = AlicesRedRows();
    ASSERT_GT(redRows, 0) << "no system line in alice's history";
    if (byBob)
        Tool("wmctrl -i -c " + viewer);
    else
        ASSERT_NO_FATAL_FAILURE(AliceChooses(5));
    EXPECT_TRUE(WaitUntil([&] { return WindowTitled("远程桌面").empty(); }, 10000)) << "bob's viewer stayed open";
    // Alice's history tells the share stopped.
    EXPECT_TRUE(WaitUntil([&] { return AlicesRedRows() > redRows; }, 10000)) << "alice's share did not end";
    {
        const COnDisplay on(aliceDisplay.name);
        KeepScreenshot("root", byBob ? "QovDesktopBobHangsUp" : "QovDesktopAliceHangsUp");
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, QovDesktopHangup, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Bob" : "Alice"; });

// The finder of the share-area dialog: the centre of its cross hair, two
// dark lines 28 pixels long crossing at right angles, in alice's screen.
std::optional<wxPoint> FinderIn(const wxImage& shot, const CRect& dialog)
{
    const auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < shot.GetWidth() && y < shot.GetHeight() && shot.GetRed(x, y) < 80 &&
               shot.GetGreen(x, y) < 80 && shot.GetBlue(x, y) < 80;
    };
    for (int y = dialog.top; y < dialog.bottom; ++y)
        for (int x = dialog.left; x < dialog.right; ++x) {
            bool cross = true;
            for (int d = -12; d <= 12 && cross; d += 2)
                cross = dark(x, y + d) && dark(x + d, y);
            if (cross)
                return wxPoint(x, y);
        }
    return std::nullopt;
}

// The pixels of a shot that differ from the same place in an earlier one.
int Changed(const wxImage& before, const wxImage& after)
{
    int n = 0;
    for (int x = 0; x < std::min(before.GetWidth(), after.GetWidth()); ++x)
        for (int y = 0; y < std::min(before.GetHeight(), after.GetHeight()); ++y)
            n += std::abs(before.GetRed(x, y) - after.GetRed(x, y)) +
                     std::abs(before.GetGreen(x, y) - after.GetGreen(x, y)) +
                     std::abs(before.GetBlue(x, y) - after.GetBlue(x, y)) >
                 60;
    return n;
}

// Alice changes what she shares in her share-area dialog, as a user would:
// the application window kind, the finder dragged over the window on her
// display, over the dialog itself (no window: "* 没有窗口被选择 *") and back,
// applied, then the region kind, applied. Bob's viewer follows each.
TEST_F(QovDesktop, TheShareAreaDialogSharesAWindowThenARegion)
{
    ASSERT_NO_FATAL_FAILURE(Share(false));
    ASSERT_NO_FATAL_FAILURE(AliceChooses(4));
    std::string dialog;
    CRect place;
    {
        const COnDisplay on(aliceDisplay.name);
        ASSERT_TRUE(WaitUntil([&] { return !(dialog = WindowTitled("共享方式设置")).empty(); }, 10000))
            << "no share-area dialog on alice's screen\n"
            << alice.Log();
        place = Geometry(dialog);
        // The kinds are a group of radio buttons, the whole desktop first.
        Tool("xdotool windowfocus --sync " + dialog + " sleep 0.3 key Down sleep 0.3 key Down");
    }
    ASSERT_TRUE(WaitUntil([&] {
        return LogInOrder({"share area: shows * 共享屏幕区域 *", "share area: shows * 没有窗口被选择 *"});
    })) << SessionLog(alice);

    std::optional<wxPoint> finder;
    ASSERT_TRUE(WaitUntil([&] { return (finder = FinderIn(AlicesScreen(), place)).has_value(); }))
        << "no finder in the share-area dialog";
    const std::string atPattern =
        std::to_string(kPatternX + kPatternW / 2) + " " + std::to_string(kPatternY + kPatternH / 2);
    const std::string atDialog = std::to_string(place.left + place.Width() / 2) + " " + std::to_string(place.top + 12);
    {
        const COnDisplay on(aliceDisplay.name);
        Tool("xdotool mousemove --sync " + std::to_string(finder->x) + " " + std::to_string(finder->y) +
             " mousedown 1 sleep 0.3 mousemove --sync " + atPattern + " sleep 0.5 mousemove --sync " + atDialog +
             " sleep 0.5 mousemove --sync " + atPattern + " sleep 0.5 mouseup 1");
    }
    EXPECT_TRUE(WaitUntil([&] {
        return LogInOrder({"share area: shows * 没有窗口被选择 *", "share area: shows xmessage",
                           "share area: shows * 没有窗口被选择 *", "share area: shows xmessage"});
    })) << SessionLog(alice);

    // 应用, the last button of the dialog's bottom right.
    const auto apply = [&] {
        const COnDisplay on(aliceDisplay.name);
        Tool("xdotool mousemove --sync --window " + dialog + " " + std::to_string(place.Width() - 30) + " " +
             std::to_string(place.Height() - 22) + " click 1");
    };
    apply();
    ASSERT_TRUE(LogWait("share area: window xmessage")) << SessionLog(alice);
    // The window alone: its colour at the top left of the viewer, nothing
    // else of alice's screen.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const CRect v = Geometry(viewer);
            return RootColoured(GrabScreen(CRect(v.left, v.top, v.left + kPatternW, v.top + kPatternH))) >
                   kPatternW * kPatternH * 9 / 10;
        },
        10000))
        << "bob's viewer does not show the window alone";
    KeepScreenshot("root", "QovDesktopWindowShare");

    // The dialog again, with the window kind chosen; the region kind is the
    // one before it.
    ASSERT_NO_FATAL_FAILURE(AliceChooses(4));
    {
        const COnDisplay on(aliceDisplay.name);
        ASSERT_TRUE(WaitUntil([&] { return WindowTitled("共享方式设置").empty(); })) << "the dialog stayed open";
    }
    ASSERT_NO_FATAL_FAILURE(AliceChooses(4));
    {
        const COnDisplay on(aliceDisplay.name);
        ASSERT_TRUE(WaitUntil([&] { return !(dialog = WindowTitled("共享方式设置")).empty(); }, 10000));
        Tool("xdotool windowfocus --sync " + dialog + " sleep 0.3 key Up");
    }
    ASSERT_TRUE(LogWait("share area: shows * 共享屏幕区域 *", 2)) << SessionLog(alice);
    apply();
    // The frame's first place: a quarter of the screen at its top left,
    // where the window is not.
    ASSERT_TRUE(LogWait("share area: region 5,5-512,384")) << SessionLog(alice);
    EXPECT_TRUE(WaitUntil([&] { return RootColoured(GrabScreen(Geometry(viewer))) == 0; }, 10000))
        << "alice's window still shows in bob's viewer";
    KeepScreenshot("root", "QovDesktopRegionShare");
}

// Alice draws over her shared screen: the stroke on her board shows in
// bob's viewer.
TEST_F(QovDesktop, AlicesDrawingOverHerScreenShowsInBobsViewer)
{
    ASSERT_NO_FATAL_FAILURE(Share(false));
    // A part of alice's screen below her session window, beside the window
    // of the colour, as bob's viewer shows it; the stroke goes across it.
    constexpr int kFromX = 80, kToX = 480, kY = 650;
    const auto band = [&] {
        const CRect v = Geometry(viewer);
        return GrabScreen(CRect(v.left, v.top + 560, v.left + 560, v.top + 740));
    };
    const wxImage before = band();
    ASSERT_NO_FATAL_FAILURE(AliceChooses(3));
    ASSERT_TRUE(LogWait("desktop: drawing over the screen")) << SessionLog(alice);
    // The board covers her screen with its copy; nothing looks different yet.
    WaitUntil([] { return false; }, 1000);
    EXPECT_LT(Changed(before, band()), 40) << "the board changed bob's view before alice drew";
    {
        const COnDisplay on(aliceDisplay.name);
        std::string stroke =
            "xdotool mousemove --sync " + std::to_string(kFromX) + " " + std::to_string(kY) + " mousedown 1";
        for (int x = kFromX + 20; x <= kToX; x += 20)
            stroke += " mousemove --sync " + std::to_string(x) + " " + std::to_string(kY) + " sleep 0.02";
        Tool(stroke + " mouseup 1");
    }
    EXPECT_TRUE(WaitUntil([&] { return Changed(before, band()) > (kToX - kFromX) * 4; }, 10000))
        << "alice's stroke does not show in bob's viewer: " << Changed(before, band()) << " pixels changed, viewer at "
        << Geometry(viewer).left << "," << Geometry(viewer).top;
    KeepScreenshot("root", "QovDesktopAnnotation");
}

}  // namespace
