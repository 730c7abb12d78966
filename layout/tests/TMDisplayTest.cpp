// The layout windows on a real X server (Xvfb under ./test.sh): the demo's
// templates against reference pictures, full screen, the tab strip's clicks
// and drops between cells.
//
// KV_LAYOUT_WRITE_REFS=1 writes the reference pictures instead of comparing.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>

#include "DemoChild.h"
#include "DlgTMFullScrn.h"
#include "DlgTMManager.h"
#include "DlgTMParent.h"
#include "FolderTabCtrl.h"
#include "TMFakes.h"
#include "VideoDropTarget.h"
#include "skin/SkinApi.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"

namespace {

using Events = std::vector<std::string>;

using kvtest::Settled;
using kvtest::WaitUntil;

// Without a window manager: the reference pictures and the full-screen
// geometry were taken without one.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::GuiOptions{"layout_display_tests", false, [] { InitSkin(); }, [] { UnInitSkin(); }}));

// Open picks these by child number modulo five. They show in the reference pictures, so a change
// here means writing the pictures again.
const wxColour kColours[] = {{200, 60, 60}, {60, 160, 60}, {60, 90, 200}, {220, 180, 40}, {150, 70, 170}};

// A host as the vodozad room is one: a top-level window with the manager
// filling it, recording what the manager tells it.
class Host : public wxFrame, public RecordingHost {
public:
    // Placed away from the top-left corner, where the other display tests
    // open their windows.
    Host() : wxFrame(nullptr, wxID_ANY, "layout test", wxPoint(620, 500), wxSize(640, 480))
    {
        // The size given to the constructor includes any frame decoration. The expected cell sizes
        // need a client area of exactly 640 x 480.
        SetClientSize(640, 480);
        // As every host: the manager fills the client area.
        Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
            // Size events can come before Open has set the manager and after TearDown has cleared
            // it, hence the null check.
            const wxSize sz = GetClientSize();
            if (manager)
                manager->MoveWindow(0, 0, sz.x, sz.y, true);
        });
    }
    // Borrowed from the fixture, which releases it. It is cleared before the release so that a
    // late size event cannot reach a deleted manager.
    ITMWndManager* manager = nullptr;
    void ShowHostWnd(bool show) override
    {
        RecordingHost::ShowHostWnd(show);
        Show(show);
    }
};

// Open builds a host, a manager and its children, and TearDown takes them apart. A test that makes
// its own children adds them to kids so that TearDown releases and destroys them too.
class LayoutDisplay : public ::testing::Test {
protected:
    void Open(TM_TYPE type, int children)
    {
        host = new Host();
        host->Show();
        // The host goes in twice, as the parent window and as the receiver of the notifications.
        itf = CreateTMWndManager(host, type, *host);
        ASSERT_NE(itf, nullptr);
        host->manager = itf;
        itf->MoveWindow(0, 0, 640, 480, true);
        // As the demo: the first two share the main cell, the rest take free
        // cells.
        for (int i = 0; i < children; ++i) {
            // Child 0 is a video window and child 1 a whiteboard, so the main cell holds two
            // different tabs. Later children are remote video windows with a cell each.
            const int kind = i == 1 ? TM_WND_WHITEBOARD : (i == 0 ? TM_WND_VIDEO : TM_WND_VIDEO_REMOTE);
            auto* c = new CDemoChild(host, wxString::Format("%d", i), kColours[i % 5], kind);
            kids.push_back(c);
            const int index = i < 2 ? static_cast<int>(itf->GetMainWndIndex()) : itf->GetFreeWndIndexEx();
            ASSERT_GE(itf->AttachWnd(c, static_cast<std::uint32_t>(index)), 0);
        }
        ASSERT_TRUE(WaitUntil([this] { return host->IsShownOnScreen() && host->GetClientSize() == wxSize(640, 480); }));
        ASSERT_TRUE(WaitUntil(Settled()));
        // Drops the events of the setup, so a test sees only what its own actions cause.
        host->Take();
    }
    CDlgTMManager* Mgr() { return static_cast<CDlgTMManager*>(itf); }
    CDlgTMParent* Cell(std::uint32_t i) { return dynamic_cast<CDlgTMParent*>(itf->GetWndParent(i)); }
    void TearDown() override
    {
        // The children let go of their cells first, then the manager is released, and only then
        // are the windows destroyed.
        for (CDemoChild* c : kids)
            c->ReleaseConnections();
        if (host)
            host->manager = nullptr;
        if (itf)
            itf->Release();
        std::vector<wxWindow*> gone(kids.begin(), kids.end());
        if (host)
            gone.push_back(host);
        for (wxWindow* w : gone)
            w->Destroy();
        // A frame's Destroy only schedules the deletion for idle time. Waiting for it keeps this
        // host off the screen when the next test opens its own. The check looks the pointers up in
        // the pending list without using the windows.
        EXPECT_TRUE(WaitUntil([&gone] {
            return std::none_of(gone.begin(), gone.end(),
                                [](wxWindow* w) { return wxTheApp->IsScheduledForDestruction(w); });
        }));
    }

    Host* host = nullptr;
    ITMWndManager* itf = nullptr;
    std::vector<CDemoChild*> kids;
};

TEST_F(LayoutDisplay, TemplatesMatchReferencePictures)
{
    struct Row {
        TM_TYPE type;
        int children;
        const char* file;
    };
    const Row rows[] = {
        {TM_GRID_2X2, 4, "grid2.png"},
        {TM_SIX_CELLS, 5, "six.png"},
        {TM_EDGE_3, 5, "edge3.png"},
        {TM_EDGE_5, 3, "edge5.png"},
    };
    const bool write = std::getenv("KV_LAYOUT_WRITE_REFS") != nullptr;
    for (const Row& r : rows) {
        Open(r.type, r.children);
        const wxRect sr = itf->GetWnd()->GetScreenRect();
        // GetRight and GetBottom give the last pixel inside, while CRect ends one past it.
        auto grab = [&] { return GrabScreen(CRect(sr.x, sr.y, sr.GetRight() + 1, sr.GetBottom() + 1)); };
        const wxString ref = wxString::FromUTF8(KV_LAYOUT_TEST_DATA "/") + r.file;
        if (write) {
            const wxImage shot = grab();
            ASSERT_TRUE(shot.IsOk());
            ASSERT_TRUE(shot.SaveFile(ref, wxBITMAP_TYPE_PNG));
        } else {
            wxImage want;
            ASSERT_TRUE(want.LoadFile(ref, wxBITMAP_TYPE_PNG)) << r.file;
            // Without a window manager the window may not be on top or fully
            // painted at the first look: raise it and look again. Tab
            // captions depend a little on the installed fonts.
            wxImage shot;
            CImageDiff diff;
            host->Raise();
            // The predicate is made anew after each Raise, so the picture is taken only once the
            // windows have settled again.
            std::function<bool()> settled = Settled();
            // The result is not used: after a timeout the last comparison is still in diff and
            // decides below.
            WaitUntil(
                [&] {
                    if (!settled())
                        return false;
                    shot = grab();
                    diff = CompareImages(shot, want);
                    if (diff.badFraction < 0.01)
                        return true;
                    host->Raise();
                    settled = Settled();
                    return false;
                },
                8000);
            EXPECT_LT(diff.badFraction, 0.01) << r.file;
            // A failing picture is kept in the working directory for a look, for example as
            // layout-grid2.png.
            if (diff.badFraction >= 0.01)
                shot.SaveFile(wxString::FromUTF8("layout-") + r.file, wxBITMAP_TYPE_PNG);
        }
        // Each row opens its own layout, so it is taken down here by hand. The members are emptied
        // because the framework calls TearDown once more after the test, which must then find
        // nothing to release.
        TearDown();
        kids.clear();
        itf = nullptr;
        host = nullptr;
    }
}

TEST_F(LayoutDisplay, FullScreenOpensAndClosesWithEscape)
{
    Open(TM_EDGE_3, 3);
    CDemoChild* v = kids[0];
    v->OnSetFullScrn();
    // The host is hidden before the change is reported. Cell 5 is the main cell of this template.
    EXPECT_EQ(host->Take(), (Events{"host hidden", "fullscrn 5 kind 0 on"}));
    ASSERT_TRUE(WaitUntil([&] { return !host->IsShown() && v->IsShownOnScreen(); }));
    wxWindow* frame = v->GetParent();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsTopLevel());
    EXPECT_EQ(frame->GetScreenRect(), wxDisplay(0u).GetClientArea());
    EXPECT_EQ(v->GetSize(), frame->GetClientSize());

    // The key is handed straight to the frame, so the test does not depend on which window has the
    // keyboard focus.
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(esc);
    // The name is "?" because the recording host knows names only for FakeChild objects. The child
    // is back in its cell before the host shows again.
    EXPECT_EQ(host->Take(), (Events{"attached ?@5", "layout", "host shown", "fullscrn 5 kind 0 off"}));
    EXPECT_EQ(v->GetParent(), Cell(5));
    EXPECT_FALSE(v->IsFullScrn());
    ASSERT_TRUE(WaitUntil([&] { return host->IsShownOnScreen(); }));
    EXPECT_EQ(Cell(5)->GetCurWnd(), v);
}

TEST_F(LayoutDisplay, OwnDesktopFullScreenShowsOnlyAFrame)
{
    Open(TM_GRID_2X2, 0);
    auto* own = new CDemoChild(host, "own", *wxBLUE, TM_WND_DESKTOP_OWN);
    kids.push_back(own);
    itf->AttachWnd(own, 1);
    own->OnSetFullScrn();
    ASSERT_TRUE(own->IsFullScrn());
    wxWindow* frame = own->GetParent();
    ASSERT_TRUE(frame && frame->IsTopLevel());
    ASSERT_NE(Mgr()->GetFullScrnWnd(), nullptr);
    EXPECT_TRUE(Mgr()->GetFullScrnWnd()->IsFrameOnly());
    // The window closes when the child goes away too.
    itf->RestoreNormal();
    EXPECT_EQ(own->GetParent(), Cell(1));
    EXPECT_TRUE(host->IsShown());
}

TEST_F(LayoutDisplay, TabStripClicksReachTheHost)
{
    Open(TM_EDGE_3, 2);
    CDlgTMParent* cell = Cell(5);
    CFolderTabCtrl* strip = cell->GetTabStrip();
    ASSERT_TRUE(strip->IsShown());
    // A third of 640 x 480 is 213 x 160, which leaves 427 x 320 for the large cell; the strip
    // takes 16 of its height.
    EXPECT_EQ(strip->GetSize(), wxSize(427, 16));
    EXPECT_EQ(kids[0]->GetSize(), wxSize(427, 320 - 16));
    const int videoTab = strip->FindTabByKind(TM_WND_VIDEO);
    // The whiteboard was attached last and has its tab selected, so a click on the video tab is a
    // real change.
    ASSERT_NE(videoTab, strip->GetCurSel());
    const CRect r = strip->Model().GetTab(videoTab)->rect;
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    // Twelve pixels in is past both the slanted left edge and the 8 pixels shared with the tab
    // before.
    down.m_x = strip->Model().GetReservedWidth() + r.left + 12;
    down.m_y = 4;
    down.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(host->Take(), (Events{"layout", "tab 5 kind 0"}));
    EXPECT_EQ(strip->GetCurSel(), videoTab);
    EXPECT_TRUE(kids[0]->IsShown());
    EXPECT_FALSE(kids[1]->IsShown());

    // No position is set, as a double click goes to the selected tab.
    wxMouseEvent dbl(wxEVT_LEFT_DCLICK);
    dbl.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(dbl);
    EXPECT_EQ(host->Take(), (Events{"layout", "fulltm 5 on"}));
    EXPECT_EQ(cell->GetSize(), wxSize(640, 480));
    EXPECT_FALSE(Cell(0)->IsShown());
}

TEST_F(LayoutDisplay, DropSwapsOnlyTheKindsThatMove)
{
    Open(TM_GRID_3X3, 0);
    auto* video = new CDemoChild(host, "v", *wxRED, TM_WND_VIDEO_REMOTE);
    auto* board = new CDemoChild(host, "w", *wxGREEN, TM_WND_WHITEBOARD);
    auto* video2 = new CDemoChild(host, "v2", *wxBLUE, TM_WND_VIDEO);
    kids = {video, board, video2};
    itf->AttachWnd(video, 1);
    itf->AttachWnd(board, 2);
    itf->AttachWnd(video2, 4);

    // Sends the encoded record of the source cell to the target's drop handler, so the whole path
    // from bytes to swap runs without a mouse drag.
    auto drop = [&](std::uint32_t from, std::uint32_t to) {
        const auto rec = Cell(from)->MakeDragRecord().Encode();
        Cell(to)->VideoDropTarget()->DeliverBytes(rec.data(), rec.size());
        ASSERT_TRUE(WaitUntil(Settled()));
    };
    drop(1, 4);
    EXPECT_EQ(video->GetParent(), Cell(4));
    EXPECT_EQ(video2->GetParent(), Cell(1));
    // The whiteboard stays; the video window goes to the whiteboard's cell.
    drop(2, 1);
    // Cell 1 held video2 after the first drop. Only that window moves, so cell 2 ends up with both
    // and cell 1 empty.
    EXPECT_EQ(board->GetParent(), Cell(2));
    EXPECT_EQ(video2->GetParent(), Cell(2));
    EXPECT_EQ(Cell(2)->GetMainChild(), video2);
    // Onto itself, from an unknown cell, or a friend's record: nothing moves.
    drop(4, 4);
    const auto stranger = CVideoDropRecord{DROP_VIDEO_CELL, 0x7FFFFFFFu}.Encode();
    Cell(4)->VideoDropTarget()->DeliverBytes(stranger.data(), stranger.size());
    const auto friendRec = CVideoDropRecord{DROP_VIDEO_FRIEND, 10001}.Encode();
    Cell(4)->VideoDropTarget()->DeliverBytes(friendRec.data(), friendRec.size());
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(video->GetParent(), Cell(4));
    EXPECT_EQ(video2->GetParent(), Cell(2));
}

TEST_F(LayoutDisplay, ReleaseLeavesTheHostsWindowsAlive)
{
    Open(TM_GRID_2X2, 2);
    CDemoChild* c = kids[0];
    // The host forgot to release its child: the cell goes, the window stays.
    host->manager = nullptr;
    itf->Release();
    // Cleared so that TearDown does not release the manager a second time.
    itf = nullptr;
    EXPECT_EQ(c->GetParent(), host);
    EXPECT_FALSE(c->IsShown());
    EXPECT_EQ(c->GetWndParent(), nullptr);
}

TEST(LayoutFactory, NumbersThatAreNoTemplateMakeNoManager)
{
    RecordingHost h;
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "x");
    EXPECT_EQ(CreateTMWndManager(f, static_cast<TM_TYPE>(13), h), nullptr);
    EXPECT_EQ(CreateTMWndManager(nullptr, TM_GRID_2X2, h), nullptr);
    ITMWndManager* m = CreateTMWndManager(f, TM_EDGE_4, h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->AttachWnd(nullptr, 0), -1);
    // The main cell's index comes from the template alone: no layout has been made here yet.
    EXPECT_EQ(m->GetMainWndIndex(), 7u);
    m->Release();
    f->Destroy();
}

}  // namespace
