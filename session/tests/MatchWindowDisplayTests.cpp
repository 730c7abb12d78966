// The frame around the shared area on a real X server under a window
// manager: its shape lets the inside through, its handles answer the pointer
// with their cursors, a handle drag keeps 15 pixels and a border drag moves
// it, each handing the framed area to the owner when it ends.
#include <wx/uiaction.h>

#include <memory>
#include <vector>

#include "MatchWindow.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;

namespace {

// Registered while the program's statics are set up, as googletest wants it before the tests run;
// googletest owns and deletes the environment.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"dlgmsg_match_display_tests", true, {}, {}}));

// The fixture is itself the owner of the window, so each area handed over lands in regions.
class MatchWindow : public ::testing::Test, public CMatchWindow::IOwner {
protected:
    void SetUp() override
    {
        // The constructor takes the area to be framed, not the window: 200, 150, 420, 330 grows by
        // 5 pixels a side into the window 195, 145, 425, 335 awaited below.
        win = new CMatchWindow(*this, 200, 150, 420, 330);
        win->SetMode(1);
        win->ShowFrame();
        // The window manager places the window in its own time, and the tests compute pointer
        // positions from the window's place, so no test starts before it is right.
        ASSERT_TRUE(WaitUntil([&] { return win->IsShownOnScreen() && ScreenRect(win) == CRect(195, 145, 425, 335); }));
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        win->Destroy();
        WaitUntil(Settled());
    }
    void SetRegion(int l, int t, int r, int b) override { regions.emplace_back(l, t, r, b); }

    CPoint HandleCentre(int i) const
    {
        const CRect w = ScreenRect(win);
        const CPoint h = win->GetHandles()[i];
        // Handles are given from the window's corner; adding 2 reaches the middle pixel of a 5
        // pixel square.
        return CPoint(w.left + h.x + 2, w.top + h.y + 2);
    }

    void Drag(CPoint from, CPoint to)
    {
        // The pointer is moved and the events are let through before the button goes down, so that
        // the press falls on the place the window has already seen.
        wxUIActionSimulator sim;
        sim.MouseMove(from.x, from.y);
        WaitUntil(Settled());
        sim.MouseDown();
        WaitUntil(Settled());
        // Five moves instead of one jump, as a hand would make. Multiplying before dividing makes
        // step 5 land exactly on the target: a drag by 60, 45 goes in steps of 12, 9.
        for (int step = 1; step <= 5; ++step) {
            sim.MouseMove(from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5);
            WaitUntil(Settled());
        }
        sim.MouseUp();
        WaitUntil(Settled());
    }

    CMatchWindow* win = nullptr;
    std::vector<CRect> regions;
};

TEST_F(MatchWindow, HandlesSitOnTheFrameWithTheirCursorsAndTheInsideLetsClicksThrough)
{
    const CRect w = ScreenRect(win);
    const int codes[] = {HTTOPLEFT, HTTOP, HTTOPRIGHT, HTRIGHT, HTBOTTOMRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTLEFT};
    // The window is 425 - 195 = 230 wide and 335 - 145 = 190 high, which puts the middles at 112
    // and 92 after integer division.
    const CPoint places[] = {{0, 0},     {(230 - 5) / 2, 0},   {225, 0}, {225, (190 - 5) / 2},
                             {225, 185}, {(230 - 5) / 2, 185}, {0, 185}, {0, (190 - 5) / 2}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(win->GetHandles()[i], places[i]) << "handle " << i;
        EXPECT_EQ(win->HitTest(HandleCentre(i)), codes[i]) << "handle " << i;
    }
    // The frame between handles moves the window; mode 0 takes no mouse.
    EXPECT_EQ(win->HitTest(CPoint(w.left + 40, w.top + 2)), HTCAPTION);
    // The picture: black handles on the hatched frame, the screen inside.
    const wxImage shot = GrabScreen(w);
    ASSERT_TRUE(shot.IsOk());
    // Pixel 2, 2 is the middle of handle 0; a sum of 0 means that red, green and blue are all
    // black.
    EXPECT_EQ(shot.GetRed(2, 2) + shot.GetGreen(2, 2) + shot.GetBlue(2, 2), 0);
    // One pixel, 50 in from the corner and so well past the frame. If the window covered its
    // inside, a colour of the hatch, dark blue or white, would show here.
    const wxImage behind = GrabScreen(CRect(w.left + 50, w.top + 50, w.left + 51, w.top + 51));
    const bool hatch = behind.GetRed(0, 0) == 0 && behind.GetGreen(0, 0) == 0 && behind.GetBlue(0, 0) == 128;
    const bool white = behind.GetRed(0, 0) == 255 && behind.GetGreen(0, 0) == 255 && behind.GetBlue(0, 0) == 255;
    EXPECT_FALSE(hatch || white) << "the inside is part of the window";
    // The same point that hit handle 0 before now has to miss, so the mode alone decides.
    win->SetMode(0);
    EXPECT_EQ(win->HitTest(HandleCentre(0)), HTNOWHERE);
    EXPECT_FALSE(win->MoveTo(10, 10, 14, 100));
    EXPECT_FALSE(win->MoveTo(10, 10, 100, 14));
    // A refused move must leave the area as it was constructed.
    EXPECT_EQ(win->GetFramedRect(), CRect(200, 150, 420, 330));
}

TEST_F(MatchWindow, ATopLeftDragNeverLeavesLessThanFifteenPixels)
{
    // The target lies beyond the bottom right corner at 425, 335, so both edges run into their
    // limits: left stops at 425 - 15 = 410 and top at 335 - 15 = 320.
    Drag(HandleCentre(0), CPoint(700, 600));
    ASSERT_TRUE(WaitUntil([&] { return !regions.empty(); }));
    EXPECT_EQ(CMatchWindow::DraggedHandle(), -1);
    const CRect w = ScreenRect(win);
    EXPECT_EQ(w.Width(), 15);
    EXPECT_EQ(w.Height(), 15);
    EXPECT_EQ(w.right, 425);
    EXPECT_EQ(w.bottom, 335);
    // The pointer moved five times but one area arrived: the owner hears of the end of a drag, not
    // of its steps.
    ASSERT_EQ(regions.size(), 1u);
    // The window 410, 320, 425, 335 less 5 pixels a side, which leaves an area of 5 x 5.
    EXPECT_EQ(regions[0], CRect(415, 325, 420, 330));
}

TEST_F(MatchWindow, ABorderDragMovesTheFrameAndHandsTheNewAreaOverWhenItEnds)
{
    const CRect w = ScreenRect(win);
    // 40 pixels along the top edge is clear of both neighbours: handle 0 answers up to 7 and the
    // middle one from 112 - 3 = 109.
    Drag(CPoint(w.left + 40, w.top + 2), CPoint(w.left + 40 + 60, w.top + 2 + 45));
    ASSERT_TRUE(WaitUntil([&] { return !regions.empty(); }, 5000));
    // The first area shifted by 60 and 45, with its size of 220 x 180 unchanged.
    EXPECT_EQ(regions.back(), CRect(260, 195, 480, 375));
    EXPECT_EQ(win->GetFramedRect(), CRect(260, 195, 480, 375));
}

}  // namespace
