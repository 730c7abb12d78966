// A shared whiteboard between two copies of the program, each signed in to
// the stand-in servers of this process, driven as a user would (xdotool):
// alice presses her session window's 白板 button, bob takes the invitation
// by its link, both board windows open, a rectangle alice draws shows on
// bob's board, and closing either window ends the call on both sides. Once
// straight between the two programs, once with the direct way blocked (the
// stand-in withholds their peer-to-peer set-up), so that the boards meet in
// the stand-in relay. Once more after the servers went away and came back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <wx/image.h>

#include "QovProgram.h"
#include "uitest/DisplayTest.h"

namespace {

using namespace qovtest;

kvtest::GuiOptions Gui()
{
    kvtest::GuiOptions options;
    options.programName = "dlgmsg_qov_wb_display_tests";
    return options;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(Gui()));

// The session window's 白板 button, in its client area.
constexpr int kWhiteboardButtonX = 93, kWhiteboardButtonY = 49;
// The board's rectangle tool (its tool bar's third row, first column), in
// the board window's client area.
constexpr int kRectToolX = 18, kRectToolY = 102;

// The dark pixels of a shot: the outline of a shape in the board's
// default pen over its white page.
int Dark(const wxImage& shot)
{
    int n = 0;
    for (int x = 0; shot.IsOk() && x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y)
            n += shot.GetRed(x, y) < 80 && shot.GetGreen(x, y) < 80 && shot.GetBlue(x, y) < 80;
    return n;
}

class QovWhiteboard : public QovTwoUsers, public ::testing::WithParamInterface<bool> {
protected:
    // The board's drawing area of a board window: right of its tool bar,
    // above its colour bar.
    static CRect CanvasOf(const std::string& board)
    {
        const CRect c = Geometry(board);
        return CRect(c.left + 110, c.top + 25, c.right - 10, c.bottom - 50);
    }
    void Run(bool direct)
    {
        ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
        ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
        ASSERT_NO_FATAL_FAILURE(Call(direct));
    }
    // Alice's whiteboard call with bob, both signed in.
    void Call(bool direct)
    {
        if (!direct)
            harness.WithholdPeerLink(kAlice, kBob);
        const std::string aliceWindow = OpenWindow(alice, "1002", "与 鲍勃 交谈中");
        ASSERT_FALSE(aliceWindow.empty());
        Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
        Tool("xdotool windowactivate --sync " + aliceWindow);
        Tool("xdotool mousemove --sync --window " + aliceWindow + " " + std::to_string(kWhiteboardButtonX) + " " +
             std::to_string(kWhiteboardButtonY) + " click 1");

        // Bob's window opens with the invitation; he takes it by its link.
        std::string bobWindow;
        std::optional<wxPoint> link;
        ASSERT_NO_FATAL_FAILURE(FindBobsLink(bobWindow, link));
        ClickLink(*link);

        // Both board windows open.
        std::string aliceBoard, bobBoard;
        ASSERT_TRUE(WaitUntil(
            [&] {
                aliceBoard = WindowTitled("与 鲍勃 电子白板共享中");
                bobBoard = WindowTitled("与 艾丽丝 电子白板共享中");
                return !aliceBoard.empty() && !bobBoard.empty();
            },
            // Blocked, the direct way gives up after the peer-to-peer
            // manager's 20 s without an answer, and 4 s more over UDP.
            direct ? 20000 : 50000))
            << "alice's board " << aliceBoard << ", bob's " << bobBoard << "\n"
            << alice.Log() << bob.Log();
        const std::size_t relaySessions = harness.Relay().BoardSessionCount(harness.RelayPort(kAlice)) +
                                          harness.Relay().BoardSessionCount(harness.RelayPort(kBob));
        if (direct)
            EXPECT_EQ(relaySessions, 0u) << "the boards met straight";
        else
            EXPECT_GT(relaySessions, 0u) << "the boards met in the relay";
        // Side by side, apart: what one shows never covers the other.
        for (const std::string* board : {&aliceBoard, &bobBoard}) {
            Tool("xdotool windowsize --sync " + *board + " 600 470");
            Tool("xdotool windowmove --sync " + *board + (board == &aliceBoard ? " 0 500" : " 650 500"));
        }
        WaitUntil([] { return false; }, 1000);
        const CRect bobCanvas = CanvasOf(bobBoard), aliceCanvas = CanvasOf(aliceBoard);
        ASSERT_LT(aliceCanvas.right, bobCanvas.left) << "the boards overlap";
        const int bobBefore = Dark(GrabScreen(bobCanvas)), aliceBefore = Dark(GrabScreen(aliceCanvas));

        // Alice takes the rectangle tool and drags a rectangle on her board.
        Tool("xdotool windowactivate --sync " + aliceBoard);
        const std::string on = " --window " + aliceBoard + " ";
        Tool("xdotool mousemove --sync" + on + std::to_string(kRectToolX) + " " + std::to_string(kRectToolY) +
             " click 1");
        Tool("xdotool mousemove --sync" + on + "200 80 mousedown 1 mousemove --sync" + on + "240 120 mousemove --sync" +
             on + "300 170 mouseup 1");
        EXPECT_TRUE(WaitUntil([&] { return Dark(GrabScreen(aliceCanvas)) > aliceBefore + 150; }, 5000))
            << "nothing drawn on alice's board";
        EXPECT_TRUE(WaitUntil([&] { return Dark(GrabScreen(bobCanvas)) > bobBefore + 150; }, 10000))
            << "alice's rectangle did not reach bob's board";
        KeepScreenshot("root", direct ? "QovWhiteboardDirect" : "QovWhiteboardRelay");

        // Closing one side's board window ends the call on both.
        Tool("wmctrl -i -c " + (direct ? bobBoard : aliceBoard));
        EXPECT_TRUE(WaitUntil(
            [&] {
                return WindowTitled("与 鲍勃 电子白板共享中").empty() &&
                       WindowTitled("与 艾丽丝 电子白板共享中").empty();
            },
            10000))
            << "a board window stayed open";
    }
};

TEST_P(QovWhiteboard, ARectangleOnAlicesBoardShowsOnBobsAndClosingEndsBoth)
{
    Run(GetParam());
}

// A whiteboard call, the servers away and back on the same ports, both
// signed in again: a second call meets as straight as the first.
TEST_F(QovWhiteboard, ACallAfterBothSignedInAgainToAServerThatCameBack)
{
    ASSERT_NO_FATAL_FAILURE(Run(true));
    ASSERT_NO_FATAL_FAILURE(ServersComeBack());
    ASSERT_NO_FATAL_FAILURE(Call(true));
}

INSTANTIATE_TEST_SUITE_P(Ways, QovWhiteboard, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Direct" : "ThroughTheRelay";
                         });

}  // namespace
