// The layout manager's logic with fake children and cells without windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "TMFakes.h"

namespace {

using Events = std::vector<std::string>;
using Names = std::vector<std::string>;

class ManagerTest : public ::testing::Test {
protected:
    void Make(TM_TYPE type, int cx = 400, int cy = 300)
    {
        mgr = std::make_unique<TestManager>(host, type);
        mgr->MoveWindow(0, 0, cx, cy);
        host.Take();
    }
    FakeChild* Child(const std::string& name, int kind = TM_WND_VIDEO)
    {
        children.push_back(std::make_unique<FakeChild>(name, kind));
        return children.back().get();
    }
    void TearDown() override
    {
        // Hosts release their children before the manager.
        for (auto& c : children)
            c->ReleaseConnections();
        mgr.reset();
    }

    RecordingHost host;
    std::unique_ptr<TestManager> mgr;
    std::vector<std::unique_ptr<FakeChild>> children;
};

TEST_F(ManagerTest, NoCellsBeforeTheFirstLayout)
{
    TestManager fresh(host, TM_GRID_2X2);
    FakeChild* v = Child("v");
    EXPECT_EQ(fresh.AttachWnd(v, 0), -1);
    EXPECT_EQ(fresh.GetFreeWndIndex(), -1);
    EXPECT_EQ(v->GetWndParent(), nullptr);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(ManagerTest, AttachDisplaceAndHandBack)
{
    Make(TM_GRID_2X2);
    FakeChild* a = Child("a");
    FakeChild* b = Child("b");
    EXPECT_EQ(mgr->AttachWnd(a, 1), 1);
    EXPECT_EQ(host.Take(), (Events{"attached a@1", "layout"}));
    EXPECT_EQ(a->GetTMWndIndex(), 1u);
    EXPECT_EQ(a->Cx(), 200);
    EXPECT_EQ(a->Cy(), 150);
    EXPECT_TRUE(a->Visible());

    // A non-main cell that holds a video window gives it up to the first free
    // cell.
    EXPECT_EQ(mgr->AttachWnd(b, 1), 1);
    EXPECT_EQ(mgr->Names(1), Names{"b"});
    EXPECT_EQ(mgr->Names(0), Names{"a"});
    EXPECT_EQ(mgr->AttachWnd(b, 1), -1) << "already the cell's window";

    // An index past the cells takes the first free cell.
    FakeChild* c = Child("c");
    EXPECT_EQ(mgr->AttachWnd(c, 17), 2);
    FakeChild* d = Child("d");
    EXPECT_EQ(mgr->AttachWnd(d, 3), 3);
    EXPECT_EQ(mgr->GetFreeWndIndex(), -1);
    EXPECT_EQ(mgr->AttachWnd(Child("e"), 40), -1);
    EXPECT_EQ(mgr->AttachWnd(nullptr, 0), -1);

    // No free cell left: the displaced window goes back to the host, and it
    // no longer points at a cell.
    host.Take();
    FakeChild* f = Child("f");
    EXPECT_EQ(mgr->AttachWnd(f, 2), 2);
    EXPECT_EQ(host.events.back(), "removed c");
    EXPECT_EQ(c->GetWndParent(), nullptr);
    EXPECT_EQ(c->GetTMWndIndex(), TM_NO_INDEX);
    EXPECT_FALSE(c->IsFullTM());

    // The main cell collects windows as tabs instead of displacing them.
    FakeChild* w = Child("w", TM_WND_WHITEBOARD);
    EXPECT_EQ(mgr->AttachWnd(w, 0), 0);
    EXPECT_EQ(mgr->Names(0), (Names{"a", "w"}));

    // Removing a child leaves its cell.
    a->ReleaseConnections();
    EXPECT_EQ(mgr->Names(0), Names{"w"});
    EXPECT_EQ(mgr->GetFreeWndIndex(), 0);
}

TEST_F(ManagerTest, AttachingAChildOfAnotherCellMovesIt)
{
    Make(TM_GRID_2X2);
    FakeChild* a = Child("a");
    mgr->AttachWnd(a, 2);
    mgr->AttachWnd(a, 3);
    EXPECT_TRUE(mgr->Names(2).empty());
    EXPECT_EQ(mgr->Names(3), Names{"a"});
}

// Left open by the design: a non-video window displaced from the first cell
// without a video window must not land in the same cell again and again.
TEST_F(ManagerTest, DisplacementChainsEnd)
{
    Make(TM_GRID_2X2);
    FakeChild* v = Child("v");
    FakeChild* w1 = Child("w1", TM_WND_WHITEBOARD);
    FakeChild* w2 = Child("w2", TM_WND_COBROWSE);
    FakeChild* w3 = Child("w3", TM_WND_DISCUSSION);
    mgr->AttachWnd(v, 0);
    mgr->AttachWnd(w1, 1);
    mgr->AttachWnd(w2, 2);
    mgr->AttachWnd(w3, 3);
    host.Take();
    FakeChild* x = Child("x", TM_WND_MEDIA_SHARE);
    EXPECT_EQ(mgr->AttachWnd(x, 1), 1);
    EXPECT_EQ(mgr->Names(1), Names{"x"});
    EXPECT_EQ(mgr->Names(2), Names{"w1"});
    EXPECT_EQ(mgr->Names(3), Names{"w2"});
    EXPECT_EQ(host.events.back(), "removed w3");
    EXPECT_EQ(w3->GetWndParent(), nullptr);
}

TEST_F(ManagerTest, TemplateSwitchRefusedWhenTooManyCellsAreUsed)
{
    Make(TM_GRID_5X5, 500, 500);
    const std::uint32_t cells[] = {0, 5, 7, 10, 20, 24, 12};
    std::vector<FakeChild*> kids;
    for (std::uint32_t i : cells) {
        kids.push_back(Child("c" + std::to_string(i)));
        ASSERT_EQ(mgr->AttachWnd(kids.back(), i), static_cast<int>(i));
    }
    host.Take();
    EXPECT_FALSE(mgr->SetTMType(TM_SIX_CELLS));
    EXPECT_EQ(mgr->GetTMType(), TM_GRID_5X5);
    EXPECT_EQ(mgr->GetCellObjectCount(), 25u);
    EXPECT_TRUE(host.events.empty());

    // Six in use fit: cells 0 and 5 exchange first, then the windows of the
    // surplus cells 6..24 move to the free cells in index order.
    kids.back()->ReleaseConnections();
    host.Take();
    ASSERT_TRUE(mgr->SetTMType(TM_SIX_CELLS));
    EXPECT_EQ(mgr->GetCellObjectCount(), 6u);
    EXPECT_EQ(mgr->Names(0), Names{"c5"});
    EXPECT_EQ(mgr->Names(5), Names{"c0"});
    EXPECT_EQ(mgr->Names(1), Names{"c7"});
    EXPECT_EQ(mgr->Names(2), Names{"c10"});
    EXPECT_EQ(mgr->Names(3), Names{"c20"});
    EXPECT_EQ(mgr->Names(4), Names{"c24"});
    EXPECT_EQ(host.events.back(), "layout");
    EXPECT_EQ(kids[1]->GetTMWndIndex(), 0u);
    EXPECT_EQ(kids[0]->Cx(), 400);  // the large cell of 500 x 500: 500 - 100
    EXPECT_EQ(mgr->SetTMType(TM_SIX_CELLS), false) << "the current template";
}

TEST_F(ManagerTest, NumbersThatAreNoTemplateAreRefusedWithoutSideEffects)
{
    Make(TM_GRID_2X2);
    FakeChild* a = Child("a");
    mgr->AttachWnd(a, 0);
    a->OnSetFullScrn();
    ASSERT_TRUE(a->IsFullScrn());
    host.Take();
    for (std::uint32_t bad : {13u, 100u, 0xFFFFFFFFu})
        EXPECT_FALSE(mgr->SetTMType(static_cast<TM_TYPE>(bad)));
    EXPECT_TRUE(a->IsFullScrn()) << "a refused number does not end full screen";
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(mgr->GetTMType(), TM_GRID_2X2);
}

TEST_F(ManagerTest, GridToLargeCellTemplateExchangesCellZeroAndTheMainCell)
{
    Make(TM_GRID_2X2);
    FakeChild* a = Child("a");
    FakeChild* b = Child("b");
    mgr->AttachWnd(a, 0);
    mgr->AttachWnd(b, 1);
    ASSERT_TRUE(mgr->SetTMType(TM_EDGE_3));
    EXPECT_EQ(mgr->Names(5), Names{"a"});
    EXPECT_TRUE(mgr->Names(0).empty());
    EXPECT_EQ(mgr->Names(1), Names{"b"});
    ASSERT_TRUE(mgr->SetTMType(TM_GRID_2X2));
    EXPECT_EQ(mgr->Names(0), Names{"a"});
    EXPECT_EQ(mgr->Names(1), Names{"b"});
    EXPECT_EQ(mgr->GetCellObjectCount(), 4u);
}

// Every child of a cell that goes away finds a new place or goes back to the
// host; none keeps a pointer to the deleted cell.
TEST_F(ManagerTest, SurplusCellsHandOnEveryChild)
{
    Make(TM_EDGE_3);
    FakeChild* m = Child("m");
    FakeChild* w = Child("w", TM_WND_WHITEBOARD);
    FakeChild* d = Child("d", TM_WND_DESKTOP_VIEW);
    mgr->AttachWnd(m, 5);
    mgr->AttachWnd(w, 5);
    mgr->AttachWnd(d, 5);
    // Cell 4 gets the main cell's three windows by the exchange of a switch
    // to a grid and back.
    ASSERT_TRUE(mgr->SetTMType(TM_GRID_3X3));
    EXPECT_EQ(mgr->Names(0), (Names{"d", "m", "w"}));
    mgr->ExchangeWnds(mgr->GetWndParent(0), mgr->GetWndParent(7));
    EXPECT_EQ(mgr->Names(7), (Names{"d", "m", "w"}));
    FakeChild* a = Child("a");
    FakeChild* b = Child("b");
    mgr->AttachWnd(a, 1);
    mgr->AttachWnd(b, 2);
    host.Take();
    ASSERT_TRUE(mgr->SetTMType(TM_GRID_2X2));
    // Cell 7 is gone: its main child takes the first free cell, the others
    // follow in the cell's order; cell 3 takes one of them, the other is
    // displaced from it and, with no free cell left, goes back to the host.
    EXPECT_EQ(mgr->Names(0), Names{"m"});
    ASSERT_EQ(mgr->Names(3).size(), 1u);
    const std::string kept = mgr->Names(3)[0];
    ASSERT_TRUE(kept == "w" || kept == "d") << kept;
    FakeChild* returned = kept == "w" ? d : w;
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), "removed " + returned->name), host.events.end());
    EXPECT_EQ(returned->GetWndParent(), nullptr);
    for (FakeChild* c : {m, w, d, a, b}) {
        const std::uint32_t idx = c->GetTMWndIndex();
        if (idx == TM_NO_INDEX)
            EXPECT_EQ(c->GetWndParent(), nullptr);
        else
            EXPECT_TRUE(mgr->OwnsCell(c->GetWndParent())) << c->name;
    }
}

TEST_F(ManagerTest, FreeCellSearchGrowsTheTemplate)
{
    Make(TM_GRID_2X2);
    for (std::uint32_t i = 0; i < 4; ++i)
        mgr->AttachWnd(Child("c" + std::to_string(i)), i);
    EXPECT_EQ(mgr->GetFreeWndIndex(), -1);
    EXPECT_EQ(mgr->GetFreeWndIndexEx(), 4);
    EXPECT_EQ(mgr->GetTMType(), TM_GRID_3X3);
    EXPECT_EQ(mgr->Names(3), Names{"c3"});

    // The largest template full: nothing is free.
    Make(TM_EDGE_5);
    for (std::uint32_t i = 0; i < 10; ++i)
        mgr->AttachWnd(Child("e" + std::to_string(i)), i);
    EXPECT_EQ(mgr->GetFreeWndIndexEx(), -1);
    EXPECT_EQ(mgr->GetTMType(), TM_EDGE_5);
    for (auto& c : children)
        c->ReleaseConnections();

    struct Row {
        TM_TYPE from;
        std::uint32_t used;
        TM_TYPE want;
    };
    const Row rows[] = {
        {TM_GRID_2X2, 4, TM_GRID_3X3}, {TM_SIX_CELLS, 6, TM_EDGE_4}, {TM_EDGE_3, 6, TM_EDGE_4},
        {TM_EDGE_4, 8, TM_EDGE_5},     {TM_EDGE_5, 10, TM_EDGE_5},   {TM_GRID_9X9, 81, TM_EDGE_5},
        {TM_GRID_1X1, 0, TM_GRID_1X1},
    };
    for (const Row& r : rows) {
        TestManager m(host, r.from);
        EXPECT_EQ(m.FindTMType(r.used), r.want) << r.from;
    }
}

TEST_F(ManagerTest, SwapMovesOnlyVideoWindowsAndPlayers)
{
    Make(TM_GRID_3X3);
    FakeChild* v = Child("v");
    FakeChild* p = Child("p", TM_WND_LIVE_PLAYER);
    FakeChild* w = Child("w", TM_WND_WHITEBOARD);
    mgr->AttachWnd(v, 1);
    mgr->AttachWnd(p, 2);
    mgr->AttachWnd(w, 3);
    mgr->SwapWnd(1, 2);
    EXPECT_EQ(mgr->Names(1), Names{"p"});
    EXPECT_EQ(mgr->Names(2), Names{"v"});
    mgr->SwapWnd(3, 2);
    EXPECT_EQ(mgr->Names(3), (Names{"v", "w"}));
    EXPECT_TRUE(mgr->Names(2).empty());
    mgr->SwapWnd(3, 3);
    mgr->SwapWnd(3, 99);
    EXPECT_EQ(mgr->Names(3), (Names{"v", "w"}));
}

// A call of the host is never answered with the user's notification of the
// same change: a peer's layout replayed here is not relayed back.
TEST_F(ManagerTest, HostCallsNeverEchoUserNotifications)
{
    Make(TM_EDGE_3);
    FakeChild* v = Child("v");
    FakeChild* d = Child("d", TM_WND_DESKTOP_VIEW);
    mgr->AttachWnd(v, 5);
    mgr->AttachWnd(d, 5);
    host.Take();

    mgr->SetTabIndex(5, TM_WND_VIDEO);
    mgr->SetTabIndex(5, TM_WND_DESKTOP_OWN);
    mgr->SetFullTM(5, true);
    mgr->SetFullTM(5, false);
    mgr->SetFullScrn(5, TM_WND_VIDEO, true);
    EXPECT_TRUE(v->IsFullScrn());
    mgr->SetFullScrn(5, TM_WND_VIDEO, false);
    EXPECT_FALSE(v->IsFullScrn());
    EXPECT_TRUE(host.UserEvents().empty()) << testing::PrintToString(host.events);

    // The same changes made by the user are reported.
    CTMCell* cell = mgr->Cell(5);
    cell->OnTabNotify(FTN_TABCHANGED, cell->Tabs().FindTabByKind(TM_WND_VIDEO));
    v->OnSetFullTM();
    v->OnSetFullTM();
    v->OnSetFullScrn();
    v->OnSetFullScrn();
    EXPECT_EQ(host.UserEvents(), (Events{"tab 5 kind 0", "fulltm 5 on", "fulltm 5 off", "fullscrn 5 kind 0 on",
                                         "fullscrn 5 kind 0 off"}));
}

TEST_F(ManagerTest, OrderOfNotificationsForTheUsersActions)
{
    Make(TM_GRID_2X2);
    FakeChild* v = Child("v");
    FakeChild* w = Child("w", TM_WND_WHITEBOARD);
    mgr->AttachWnd(v, 0);
    EXPECT_EQ(host.Take(), (Events{"attached v@0", "layout"}));
    mgr->AttachWnd(w, 0);
    host.Take();

    CTMCell* cell = mgr->Cell(0);
    ASSERT_EQ(cell->Tabs().GetCurSel(), cell->Tabs().FindTabByKind(TM_WND_WHITEBOARD));
    cell->OnTabNotify(FTN_TABCHANGED, cell->Tabs().FindTabByKind(TM_WND_VIDEO));
    EXPECT_EQ(host.Take(), (Events{"layout", "tab 0 kind 0"}));

    v->OnSetFullScrn();
    EXPECT_EQ(host.Take(), (Events{"host hidden", "fullscrn 0 kind 0 on"}));
    // A double click while full screen ends it, then fills the layout.
    cell->OnTabNotify(FTN_DBLCLK, 0);
    EXPECT_EQ(host.Take(), (Events{"attached v@0", "layout", "host shown", "layout", "fulltm 0 on"}));
    cell->OnTabNotify(FTN_DBLCLK, 0);
    EXPECT_EQ(host.Take(), (Events{"layout", "fulltm 0 off"}));

    v->OnSetFullScrn();
    host.Take();
    v->OnSetFullScrn();
    EXPECT_EQ(host.Take(), (Events{"attached v@0", "layout", "host shown", "fullscrn 0 kind 0 off"}));
    EXPECT_EQ(cell->GetCurWnd(), v) << "back in its cell with its tab selected";
}

TEST_F(ManagerTest, FullTemplateOfANonMainCellIsNotReported)
{
    Make(TM_GRID_2X2);
    FakeChild* a = Child("a");
    FakeChild* b = Child("b");
    mgr->AttachWnd(a, 0);
    mgr->AttachWnd(b, 2);
    host.Take();
    b->OnSetFullTM();
    EXPECT_TRUE(b->IsFullTM());
    EXPECT_EQ(host.Take(), Events{"layout"});
    EXPECT_EQ(b->Cx(), 400);
    EXPECT_EQ(b->Cy(), 300);
    EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(a->Visible()) << "the other cells are hidden";

    // While cell 2 fills the layout, a re-layout of another cell keeps that
    // cell hidden.
    mgr->SetTabIndex(0, TM_WND_VIDEO);
    EXPECT_EQ(mgr->GetWndParent(0)->GetCx(), 0);
    EXPECT_FALSE(a->Visible());

    // An empty cell cannot be toggled, and nothing is reported for it.
    mgr->SetFullTM(1, true);
    EXPECT_FALSE(mgr->GetWndParent(1)->IsFullTM());
    mgr->GetWndParent(1)->OnSetFullTM();
    EXPECT_TRUE(host.UserEvents().empty());

    ASSERT_TRUE(mgr->SetTMType(TM_GRID_3X3));
    EXPECT_FALSE(b->IsFullTM()) << "a template switch ends full template";
}

TEST_F(ManagerTest, TabsOfTheMainCell)
{
    Make(TM_EDGE_3, 600, 300);
    FakeChild* v0 = Child("v0", TM_WND_VIDEO);
    FakeChild* v1 = Child("v1", TM_WND_VIDEO_REMOTE);
    FakeChild* own = Child("own", TM_WND_DESKTOP_OWN);
    FakeChild* view = Child("view", TM_WND_DESKTOP_VIEW);
    mgr->AttachWnd(v0, 5);
    CTMCell* cell = mgr->Cell(5);
    ASSERT_TRUE(cell->IsTabStripShown());
    // 600 x 300 in thirds: the large cell is 400 x 200, less the strip.
    EXPECT_EQ(v0->Cy(), 200 - kTabStripHeight);

    // Kinds 0 and 1 share one tab; a child of a kind that has a tab takes
    // it over.
    mgr->AttachWnd(v1, 5);
    EXPECT_EQ(cell->Tabs().GetItemCount(), 1);
    int kind = -1;
    EXPECT_EQ(cell->Tabs().GetTabData(0, kind), v1);
    EXPECT_EQ(kind, TM_WND_VIDEO);
    EXPECT_EQ(cell->Tabs().GetTab(0)->text, L"视频窗口");

    mgr->AttachWnd(own, 5);
    mgr->AttachWnd(view, 5);
    ASSERT_EQ(cell->Tabs().GetItemCount(), 3);
    EXPECT_EQ(cell->Tabs().GetTab(1)->text, L"桌面共享");
    mgr->SetTabIndex(5, TM_WND_VIDEO);
    EXPECT_EQ(cell->GetCurWnd(), v1);
    // Kind 4 names the desktop view's tab, never the own desktop's.
    mgr->SetTabIndex(5, TM_WND_DESKTOP_OWN);
    EXPECT_EQ(cell->GetCurWnd(), view);
    EXPECT_TRUE(view->Visible());
    EXPECT_FALSE(v1->Visible());

    // Flashing: never the selected tab's child.
    view->Flash();
    EXPECT_FALSE(cell->Tabs().IsFlashing(cell->Tabs().FindTabByData(view)));
    v1->Flash();
    const int v1Tab = cell->Tabs().FindTabByData(v1);
    EXPECT_TRUE(cell->Tabs().IsFlashing(v1Tab));
    // A click on the tab stops it.
    cell->OnTabNotify(FTN_TABCHANGED, v1Tab);
    EXPECT_FALSE(cell->Tabs().IsFlashing(v1Tab));
    // A right click selects and goes to the tab's child.
    cell->OnTabNotify(FTN_RBUTTON, cell->Tabs().FindTabByData(view));
    EXPECT_EQ(cell->GetCurWnd(), view);
    EXPECT_EQ(view->rightClicks, 1);

    // Removing the selected child selects tab 0 again.
    view->ReleaseConnections();
    EXPECT_EQ(cell->Tabs().GetCurSel(), 0);
    EXPECT_EQ(cell->GetCurWnd(), v1);

    // Tabs off: the strip's 16 pixels go back to the child at the next layout.
    mgr->SetShowTabs(false);
    mgr->Rearrange();
    EXPECT_FALSE(cell->IsTabStripShown());
    EXPECT_EQ(v1->Cy(), 200);

    // A non-main cell never shows the strip.
    FakeChild* other = Child("other");
    mgr->SetShowTabs(true);
    mgr->AttachWnd(other, 0);
    EXPECT_FALSE(mgr->Cell(0)->IsTabStripShown());
    EXPECT_EQ(other->Cy(), 100);
}

TEST_F(ManagerTest, DesktopRectangleAndFirstVideoWindow)
{
    Make(TM_GRID_2X2);
    CRect r(1, 2, 3, 4);
    EXPECT_FALSE(mgr->GetDesktopWndRectClient(r));
    EXPECT_EQ(r, CRect(1, 2, 3, 4));
    EXPECT_EQ(mgr->GetFirstVideoWnd(), nullptr);
    FakeChild* own = Child("own", TM_WND_DESKTOP_OWN);
    FakeChild* remote = Child("remote", TM_WND_VIDEO_REMOTE);
    FakeChild* local = Child("local", TM_WND_VIDEO);
    mgr->AttachWnd(own, 3);
    mgr->AttachWnd(remote, 1);
    mgr->AttachWnd(local, 2);
    EXPECT_EQ(mgr->GetFirstVideoWnd(), local);
    ASSERT_TRUE(mgr->GetDesktopWndRectClient(r));
    EXPECT_EQ(r, CRect(200 + 3, 150 + 3, 400 - 3, 300 - 19));
    mgr->SetFullTM(3, true);
    ASSERT_TRUE(mgr->GetDesktopWndRectClient(r));
    EXPECT_EQ(r, CRect(3, 3, 397, 281));
}

TEST_F(ManagerTest, FullScreen)
{
    Make(TM_GRID_2X2);
    FakeChild* own = Child("own", TM_WND_DESKTOP_OWN);
    FakeChild* v = Child("v");
    mgr->AttachWnd(own, 0);
    mgr->AttachWnd(v, 1);
    host.Take();
    own->OnSetFullScrn();
    ASSERT_TRUE(mgr->HasFullScrnWnd());
    EXPECT_TRUE(own->IsFullScrn());
    EXPECT_EQ(own->Cx(), 1280);
    EXPECT_EQ(own->Cy(), 1024);
    // Cell layouts skip the child shown full screen.
    mgr->Rearrange();
    EXPECT_EQ(own->Cx(), 1280);

    // Another child asking for full screen: the first leaves (and is the one
    // reported), then the second enters.
    host.Take();
    v->OnSetFullScrn();
    EXPECT_FALSE(own->IsFullScrn());
    EXPECT_TRUE(v->IsFullScrn());
    EXPECT_EQ(host.UserEvents(), (Events{"fullscrn 0 kind 4 off", "fullscrn 1 kind 0 on"}));

    // The host asking for one child while another is full screen gets it.
    mgr->SetFullScrn(0, TM_WND_DESKTOP_OWN, true);
    EXPECT_TRUE(own->IsFullScrn());
    EXPECT_FALSE(v->IsFullScrn());

    // RestoreNormal ends it telling the host only that its window shows again.
    host.Take();
    mgr->RestoreNormal();
    EXPECT_FALSE(mgr->HasFullScrnWnd());
    EXPECT_EQ(host.events.back(), "host shown");
    EXPECT_TRUE(host.UserEvents().empty());
}

TEST_F(ManagerTest, ChildDestroyedWhileFullScreenOrInACell)
{
    Make(TM_GRID_2X2);
    auto gone = std::make_unique<FakeChild>("gone", TM_WND_VIDEO);
    mgr->AttachWnd(gone.get(), 0);
    gone->OnSetFullScrn();
    host.Take();
    gone.reset();
    EXPECT_FALSE(mgr->HasFullScrnWnd());
    EXPECT_EQ(host.Take(), (Events{"host shown", "layout"}));
    EXPECT_TRUE(mgr->Names(0).empty());
    EXPECT_EQ(mgr->Cell(0)->Tabs().GetItemCount(), 0);

    // A child in full screen that lost its cell can still leave it.
    FakeChild* lost = Child("lost");
    mgr->AttachWnd(lost, 1);
    lost->OnSetFullScrn();
    lost->ReleaseConnections();
    lost->OnSetFullScrn();
    EXPECT_FALSE(mgr->HasFullScrnWnd());
}

TEST_F(ManagerTest, ReleaseTellsNothingAndLeavesNoDanglingCell)
{
    Make(TM_GRID_2X2);
    FakeChild* a = Child("a");
    mgr->AttachWnd(a, 0);
    a->OnSetFullScrn();
    host.Take();
    mgr.reset();
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(a->GetWndParent(), nullptr);
    EXPECT_FALSE(a->IsFullScrn());
    a->ReleaseConnections();
    a->OnSetFullScrn();
}

}  // namespace
