// The main window's column geometry, its anchors and the wide-mode switch
// on a fake window whose work area the test sets.
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "frame/MainLayout.h"

namespace {

using namespace mainanchor;

// Expected rectangles for one client size, each written as left, top, right, bottom.
struct ColumnCase {
    CRect client;
    CRect panel;
    CRect tabBar;
    CRect secondToolBar;
    CRect bottomBar;
    CRect home;
};

TEST(MainColumn, GeometryForSeveralClientSizes)
{
    // The tops add up from the client's top: 25 for the menu, 57 for the title and 24 for the tool
    // bar make 106, and the panel starts one pixel below at 107. The lower edge is measured from
    // the bottom, so a height of 600 gives 600 - 55 = 545. The two lower bars are 210 wide
    // whatever the client's width.
    const ColumnCase cases[] = {
        // 300 x 600: panels at (37, 107), 263 x 438; bottom bar at (37, 568).
        {CRect(0, 0, 300, 600), CRect(37, 107, 300, 545), CRect(0, 107, 37, 545), CRect(37, 546, 247, 570),
         CRect(37, 568, 247, 592), CRect(0, 557, 37, 595)},
        // The narrowest a user can make it.
        {CRect(0, 0, 240, 480), CRect(37, 107, 240, 425), CRect(0, 107, 37, 425), CRect(37, 426, 247, 450),
         CRect(37, 448, 247, 472), CRect(0, 437, 37, 475)},
        // A client rectangle that starts lower (a frame with its own caption).
        {CRect(0, 10, 1024, 738), CRect(37, 117, 1024, 683), CRect(0, 117, 37, 683), CRect(37, 684, 247, 708),
         CRect(37, 706, 247, 730), CRect(0, 695, 37, 733)},
    };
    for (const ColumnCase& c : cases) {
        const CMainColumn col = ArrangePanelRects(c.client);
        SCOPED_TRACE(c.client.Width());
        EXPECT_EQ(col.panel, c.panel);
        EXPECT_EQ(col.tabBar, c.tabBar);
        EXPECT_EQ(col.secondToolBar, c.secondToolBar);
        EXPECT_EQ(col.bottomBar, c.bottomBar);
        EXPECT_EQ(col.homeButton, c.home);
        // The menu bar stays at y 0 even where the client starts at 10; the title and the tool bar
        // move down with it.
        EXPECT_EQ(col.menuBar, CRect(0, 0, c.client.Width(), 25));
        EXPECT_EQ(col.titlePanel, CRect(CPoint(0, c.client.top + 25), CSize(c.client.Width(), 57)));
        EXPECT_EQ(col.mainToolBar, CRect(CPoint(0, c.client.top + 82), CSize(c.client.Width(), 24)));
    }
}

TEST(MainColumn, AnchorsOfBothModes)
{
    struct Row {
        MAIN_CHILD child;
        CChildAnchor narrow;
        CChildAnchor wide;
    };
    const CChildAnchor none{};
    // In wide mode the column keeps its width, so the right-hand anchors go and the plug-in area
    // takes over the stretching. The tab bar and the weather are the same in both modes.
    const Row rows[] = {
        {MAIN_CHILD::MENU_BAR, {true, TOP_LEFT, TOP_RIGHT}, {true, TOP_LEFT, NOANCHOR}},
        {MAIN_CHILD::TITLE_PANEL, {true, TOP_LEFT, TOP_RIGHT}, {true, TOP_LEFT, NOANCHOR}},
        {MAIN_CHILD::MAIN_TOOL_BAR, {true, TOP_LEFT, TOP_RIGHT}, {true, TOP_LEFT, NOANCHOR}},
        {MAIN_CHILD::TAB_BAR, {true, TOP_LEFT, BOTTOM_LEFT}, {true, TOP_LEFT, BOTTOM_LEFT}},
        {MAIN_CHILD::PANEL, {true, TOP_LEFT, BOTTOM_RIGHT}, {true, TOP_LEFT, BOTTOM_LEFT}},
        {MAIN_CHILD::SECOND_TOOL_BAR, {true, BOTTOM_LEFT, BOTTOM_RIGHT}, {true, BOTTOM_LEFT, NOANCHOR}},
        {MAIN_CHILD::BOTTOM_BAR, {true, BOTTOM_LEFT, BOTTOM_RIGHT}, {true, BOTTOM_LEFT, NOANCHOR}},
        {MAIN_CHILD::WEATHER, {true, BOTTOM_LEFT, NOANCHOR}, {true, BOTTOM_LEFT, NOANCHOR}},
        {MAIN_CHILD::PLUGIN_BAR, none, {true, TOP_LEFT, TOP_RIGHT}},
        {MAIN_CHILD::PLUGIN_PANE, none, {true, TOP_LEFT, BOTTOM_RIGHT}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.child));
        // The second argument selects wide mode, the third start-up.
        EXPECT_EQ(MainChildAnchor(r.child, false, false), r.narrow);
        EXPECT_EQ(MainChildAnchor(r.child, true, false), r.wide);
    }
    // At start-up the window places the tab bar itself.
    EXPECT_EQ(MainChildAnchor(MAIN_CHILD::TAB_BAR, false, true), none);
}

TEST(MainColumn, TileOriginsCoverTheAreaAndSkipTilesBeforeIt)
{
    // The bottom strip of a 300 x 600 client with a 16 x 20 tile.
    const auto tiles = TileOrigins(CRect(0, 545, 300, 600), CSize(16, 20));
    // 300 / 16 is 18.75 and 55 / 20 is 2.75; both round up, because a part-covered column or row
    // still needs a tile.
    EXPECT_EQ(tiles.size(), 19u * 3u);
    EXPECT_EQ(tiles.front(), CPoint(0, 545));
    EXPECT_EQ(tiles.back(), CPoint(288, 585));
    // An offset larger than a tile: the tiles wholly above or left are skipped.
    const auto shifted = TileOrigins(CRect(0, 0, 10, 10), CSize(4, 4), 9, 9);
    ASSERT_FALSE(shifted.empty());
    // An offset of 9 puts the tiles at -9, -5 and -1. Those at -9 and -5 end before 0, so -1 is
    // the first that reaches the area.
    EXPECT_EQ(shifted.front(), CPoint(-1, -1));
    // A tile without width or an area without width must yield no tiles, and callers such as
    // TileBitmap then draw nothing.
    EXPECT_TRUE(TileOrigins(CRect(0, 0, 10, 10), CSize(0, 4)).empty());
    EXPECT_TRUE(TileOrigins(CRect(0, 0, 0, 10), CSize(4, 4)).empty());
}

// A window whose client area is its size less a fixed frame.
class FakeWindow : public IMainLayoutWindow {
public:
    static constexpr int kFrameW = 8;
    static constexpr int kFrameH = 34;

    void ShowRestored() override { shown = true; }
    CSize GetMinTrackSize() const override { return minSize; }
    CRect GetWindowRect() const override { return window; }
    void SetWindowRect(const CRect& r) override { window = r; }
    // Follows SetWindowRect at once: 400 x 700 outside gives 392 x 666 inside.
    CRect GetClientRect() const override { return CRect(0, 0, window.Width() - kFrameW, window.Height() - kFrameH); }
    CRect GetWorkArea() const override { return workArea; }
    void PlaceChild(MAIN_CHILD c, const CRect& r, bool show) override
    {
        placed[c] = r;
        // Passing false doesn't hide a child; it leaves the visibility as it was.
        if (show)
            visible[c] = true;
    }
    void AnchorChild(MAIN_CHILD c, const CChildAnchor& a) override { anchors[c] = a; }
    void RemoveAllAnchors() override { anchors.clear(); }
    void ShowPluginBar(bool show) override { visible[MAIN_CHILD::PLUGIN_BAR] = show; }
    void PlacePluginPanes(const CRect& r) override { panes = r; }
    void HidePluginPanes() override { panesHidden = true; }
    // Answers from the last placement, so the column must be arranged before the plug-in area is
    // laid out; until then it is 0.
    int GetFriendsPanelRight() const override { return placed.count(MAIN_CHILD::PANEL) ? placed.at(MAIN_CHILD::PANEL).right : 0; }

    bool shown = false;
    // Less the frame this leaves a client of 240 x 480, the narrowest case of the geometry test.
    CSize minSize{248, 514};
    CRect window{CPoint(300, 40), CSize(400, 700)};
    CRect workArea{0, 0, 1024, 728};
    std::map<MAIN_CHILD, CRect> placed;
    std::map<MAIN_CHILD, bool> visible;
    std::map<MAIN_CHILD, CChildAnchor> anchors;
    CRect panes;
    bool panesHidden = false;
};

TEST(WideLayout, WideTakesTheWorkAreaAndOpensThePluginArea)
{
    // A 40-pixel task bar at the bottom of a 1024 x 768 screen.
    FakeWindow w;
    CMainLayout layout(w);
    layout.ToggleWideLayout();
    EXPECT_TRUE(layout.IsWide());
    EXPECT_TRUE(w.shown);
    EXPECT_EQ(w.window, CRect(0, 0, 1024, 728));
    // The column was arranged at the minimum size: friends panel right edge 240.
    const int f = w.minSize.cx - FakeWindow::kFrameW;
    EXPECT_EQ(w.placed[MAIN_CHILD::PANEL].right, f);
    const CRect client = w.GetClientRect();
    // The plug-in bar starts 5 to the right of the column, at 245, and ends at the client's right
    // edge, 1016. The panes begin at 62, 4 below the bar's 58.
    EXPECT_EQ(w.placed[MAIN_CHILD::PLUGIN_BAR], CRect(f + 5, 0, client.right, 58));
    EXPECT_TRUE(w.visible[MAIN_CHILD::PLUGIN_BAR]);
    EXPECT_EQ(w.anchors[MAIN_CHILD::PLUGIN_BAR], (CChildAnchor{true, TOP_LEFT, TOP_RIGHT}));
    EXPECT_EQ(w.anchors[MAIN_CHILD::PANEL], (CChildAnchor{true, TOP_LEFT, BOTTOM_LEFT}));
    EXPECT_EQ(w.panes, CRect(f + 5, 62, client.right, client.bottom));
    EXPECT_EQ(w.anchors[MAIN_CHILD::PLUGIN_PANE], (CChildAnchor{true, TOP_LEFT, BOTTOM_RIGHT}));
}

TEST(WideLayout, TaskBarAtTheTopIsLeftFree)
{
    FakeWindow w;
    w.workArea = CRect(0, 32, 1280, 1024);
    CMainLayout layout(w);
    layout.ToggleWideLayout();
    EXPECT_EQ(w.window, CRect(0, 32, 1280, 1024));
}

TEST(WideLayout, BackToNarrowKeepsThePositionAtTheMinimumSize)
{
    FakeWindow w;
    CMainLayout layout(w);
    const CPoint before = w.window.TopLeft();
    layout.ToggleWideLayout();
    layout.ToggleWideLayout();
    EXPECT_FALSE(layout.IsWide());
    // The size before going wide, 400 x 700, isn't restored; just the corner (300, 40) is.
    EXPECT_EQ(w.window.Size(), w.minSize);
    EXPECT_EQ(w.window.TopLeft(), before);
    EXPECT_FALSE(w.visible[MAIN_CHILD::PLUGIN_BAR]);
    EXPECT_TRUE(w.panesHidden);
    // count is used because operator[] would insert an empty entry; the plug-in anchors must be
    // gone, not merely blank.
    EXPECT_EQ(w.anchors.count(MAIN_CHILD::PLUGIN_BAR), 0u);
    EXPECT_EQ(w.anchors.count(MAIN_CHILD::PLUGIN_PANE), 0u);
    EXPECT_EQ(w.anchors[MAIN_CHILD::TAB_BAR], (CChildAnchor{true, TOP_LEFT, BOTTOM_LEFT}));
    EXPECT_EQ(w.anchors[MAIN_CHILD::PANEL], (CChildAnchor{true, TOP_LEFT, BOTTOM_RIGHT}));
}

}  // namespace
