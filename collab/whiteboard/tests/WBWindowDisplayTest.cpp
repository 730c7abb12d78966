// The whiteboard windows on a real X server: drawing with the mouse and the
// left Ctrl key, scrolling, the lock, the panels, full screen, the
// annotation board and its bars in another frame, the screen-area selector
// over a known pattern, the clipboard between two boards, and a hundred
// create and release cycles of both boards.
#include <gtest/gtest.h>

#include <malloc.h>

#include <thread>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "DlgColorBar.h"
#include "DlgLocalWB.h"
#include "DlgPageBar.h"
#include "DlgPageTree.h"
#include "DlgSrcSel.h"
#include "DlgWBMgr.h"
#include "ShapeObj.h"
#include "WBImages.h"
#include "WBToolBar.h"
#include "ui/WxThreadLoop.h"
#include "uibase/ButtonST.h"
#include "uibase/EditEx.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// Drives real whiteboard windows and checks what each action leaves in three places: the shapes on
// the page, the blocks handed to the host, and the state of the bars and panels. Simulated or
// direct input reaches the board's input object, which changes the engine's page; blocks meant for
// others end up in the recording host. Fixtures make a board in SetUp and release it in TearDown
// before their frame goes, unless the test has released it itself. Simulated events are
// asynchronous, so the helpers wait for the windows to settle after each step, and later steps
// rely on that.
std::unique_ptr<CWxThreadLoop> g_loop;

// The pointer exists only so that its initializer registers the environment before the tests
// start; gtest owns the object and deletes it. The two lambdas make and drop the loop at times the
// environment chooses, so its end is not left to static destruction.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(kvtest::GuiOptions{
    "wb_display_tests", true, [] { g_loop = std::make_unique<CWxThreadLoop>(); }, [] { g_loop.reset(); }}));

// Stands in for the transport: nothing leaves the process, and a test reads the recorded blocks,
// clears them or feeds them to another board.
struct Host : IDlgWBNotify {
    std::vector<std::vector<std::uint8_t>> sent;
    bool canDraw = true;
    void SendWBData(const char* data, int length) override
    {
        // Takes a copy of the bytes, so the record does not depend on the caller's buffer once the
        // call has returned.
        sent.emplace_back(reinterpret_cast<const std::uint8_t*>(data),
                          reinterpret_cast<const std::uint8_t*>(data) + length);
    }
    bool CanDraw() override { return canDraw; }
    std::vector<std::uint32_t> Commands() const
    {
        // The command is the first four bytes of a block, lowest byte first: 04 01 00 00 reads as
        // 0x104. A block must therefore hold at least four bytes. The top byte is cast before its
        // shift, because as a signed int a value from 0x80 up would run into the sign bit.
        std::vector<std::uint32_t> out;
        for (const auto& b : sent)
            out.push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
        return out;
    }
};

// Clicks the middle of the window unless a point in its client area is given. A failed ASSERT in
// here ends only this helper; the calling test carries on.
void Click(wxWindow* w, wxPoint at = wxPoint(-1, -1))
{
    wxUIActionSimulator sim;
    // Only x is tested, so a negative x picks the centre whatever y is. A window of 30 by 20 is
    // clicked at (15, 10).
    if (at.x < 0)
        at = wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
    sim.MouseMove(w->ClientToScreen(at));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil(Settled()));
}

// Presses at one client point, moves to the other in steps and releases there, optionally with the
// left Ctrl key held throughout.
void Drag(wxWindow* w, wxPoint from, wxPoint to, bool ctrl = false)
{
    wxUIActionSimulator sim;
    sim.MouseMove(w->ClientToScreen(from));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Ctrl goes down before the button and comes up only after the release has been handled, so
    // press, moves and release all see it. Let go earlier, the end of the figure could be taken as
    // a plain drag.
    if (ctrl)
        sim.KeyDown(WXK_CONTROL);
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil(Settled()));
    // Several moves make a drag with positions in between rather than one jump. Multiplying before
    // dividing makes the last step land exactly on the end point: from x = 20 to 80 the pointer
    // passes 35, 50, 65 and 80.
    for (int i = 1; i <= 4; ++i) {
        sim.MouseMove(w->ClientToScreen(from + (to - from) * i / 4));
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil(Settled()));
    if (ctrl)
        sim.KeyUp(WXK_CONTROL);
    // Waits for the key's release too, so that the next input does not still find Ctrl down.
    ASSERT_TRUE(WaitUntil(Settled()));
}

class Board : public kvtest::FrameHost {
protected:
    Board() : FrameHost("whiteboard") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        frame->SetClientSize(700, 520);
        IDlgWB* made = CreateDlgWB(host, panel);
        ASSERT_NE(made, nullptr);
        // The interface hides the inner board, so the tests go through the concrete manager. The
        // cast holds only as long as CreateDlgWB returns a CDlgWBMgr.
        mgr = static_cast<CDlgWBMgr*>(made);
        mgr->OnResizedWnd(680, 500, true);
        ASSERT_TRUE(WaitUntil(Settled()));
        // Whatever making and sizing the board may have sent is dropped, so tests can compare the
        // whole list of commands with their own actions.
        host.sent.clear();
    }
    // The pointer is null when SetUp stopped early or the test released the board itself; the
    // check prevents a second release. The board goes first, while the frame and panel it was made
    // in still exist.
    void TearDown() override
    {
        if (mgr)
            mgr->Release();
        FrameHost::TearDown();
    }
    CDlgWB* board() { return mgr->Board(); }
    // Looked up anew at each call, so it follows a change of the current page; a test must not
    // call it after releasing the board.
    CShapePage& Page() { return *board()->Engine().CurrentPage(); }

    Host host;
    CDlgWBMgr* mgr = nullptr;
};

TEST_F(Board, CtrlDragWithTheRectangleToolSendsASquare)
{
    board()->ToolBar()->PressButton(1604);
    EXPECT_EQ(board()->Input().Tool(), kToolRect);
    Drag(board(), wxPoint(20, 20), wxPoint(80, 50), true);
    ASSERT_TRUE(WaitUntil([&] { return !host.sent.empty(); }));
    EXPECT_EQ(host.Commands(), (std::vector<std::uint32_t>{kWBObjectAdded}));
    ASSERT_EQ(Page().Count(), 1u);
    const WBRect r = Page().Shapes().begin()->second->rect;
    // The drag is 60 wide and 30 high; with Ctrl the longer side counts for both, so the bottom
    // edge is 20 + 60 = 80 instead of 50.
    EXPECT_EQ(r, (WBRect{20, 20, 80, 80}));
    // Without Ctrl the figure follows the mouse.
    Drag(board(), wxPoint(100, 100), wxPoint(160, 130));
    ASSERT_EQ(Page().Count(), 2u);
    EXPECT_EQ(Page().Current()->rect, (WBRect{100, 100, 160, 130}));
}

// The board's file choosers are titled as the system's own: "打开" for a
// board file, a picture or a document to open, "另存为" for a board or its
// pages' pictures to save.
TEST_F(Board, FileChoosersAreTitledOpenOrSaveAs)
{
    struct Row {
        WBPathDialog kind;
        const wchar_t* title;
    };
    for (const Row& row : {Row{WBPathDialog::OpenBoard, L"打开"}, Row{WBPathDialog::SaveBoard, L"另存为"},
                           Row{WBPathDialog::SavePageImage, L"另存为"}, Row{WBPathDialog::SaveAllImages, L"另存为"},
                           Row{WBPathDialog::InsertPicture, L"打开"}, Row{WBPathDialog::ShareDocument, L"打开"}}) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        std::wstring path;
        // AskPath runs inside the helper that reads the chooser's title, and must come back false,
        // with no path chosen. The title is compared as an optional, so a chooser that never
        // showed fails the row instead of being read as an empty title.
        const auto title = kvtest::TitleOfFileChooser([&] { EXPECT_FALSE(board()->AskPath(row.kind, path)); });
        EXPECT_EQ(title, std::optional<std::wstring>(row.title));
    }
}

TEST_F(Board, WheelScrollSendsOnlyWhenLeadingAndTheTextBoxFollowsItsPoint)
{
    for (bool canDraw : {true, false}) {
        SCOPED_TRACE(canDraw);
        host.canDraw = canDraw;
        host.sent.clear();
        // The second pass begins with the scroll position the first one left at 100, so each pass
        // goes back to the top, and the block this may send is cleared before the measured part.
        board()->Input().ScrollTo(1, 0);
        host.sent.clear();
        board()->ToolBar()->PressButton(1619);
        board()->Input().LButtonDown({{40, 150}, true});
        ASSERT_TRUE(board()->TextEdit()->IsShown());
        const int before = board()->TextEdit()->GetPosition().y;
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        // One notch towards the user: rotation divided by delta is -1, which scrolls down by 100
        // pixels and moves the open text box up by the same amount.
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        wheel.SetEventObject(board());
        // The event is handed straight to the handler instead of going through the simulator, so
        // its effects are complete on return and the checks need no wait.
        board()->GetEventHandler()->ProcessEvent(wheel);
        EXPECT_EQ(board()->GetScrollPos(1), 100);
        EXPECT_EQ(board()->TextEdit()->GetPosition().y, before - 100);
        // The board scrolls in both passes; CanDraw decides only whether the others are told.
        EXPECT_EQ(host.Commands(), canDraw ? std::vector<std::uint32_t>{kWBScroll} : std::vector<std::uint32_t>{});
        board()->HideTextBox();
    }
}

TEST_F(Board, LockAndUnlockRestoreTheBarsAndTheLockIcon)
{
    CWBToolBar* bar = board()->ToolBar();
    mgr->LockBoard(true);
    EXPECT_FALSE(board()->IsEnabled());
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_FALSE(board()->PageBar()->IsEnabled());
    EXPECT_FALSE(board()->ColorBar()->IsEnabled());
    EXPECT_FALSE(board()->PageTree()->IsEnabled());
    EXPECT_TRUE(bar->Locked());
    mgr->LockBoard(false);
    EXPECT_TRUE(board()->IsEnabled());
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_TRUE(board()->PageBar()->IsEnabled());
    EXPECT_TRUE(board()->ColorBar()->IsEnabled());
    EXPECT_TRUE(board()->PageTree()->IsEnabled());
    EXPECT_FALSE(bar->Locked());
    // Locking is a local state of the windows: neither call hands a block to the host.
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(Board, PanelButtonsAndHidingTheToolBar)
{
    EXPECT_TRUE(board()->ToolBar()->IsShown());
    EXPECT_FALSE(board()->PageTree()->IsShown());
    Click(mgr->DocButton());
    EXPECT_EQ(mgr->PanelMode(), 1);
    EXPECT_FALSE(board()->ToolBar()->IsShown());
    EXPECT_TRUE(board()->PageTree()->IsShown());
    Click(mgr->ToolButton());
    EXPECT_TRUE(board()->ToolBar()->IsShown());
    // Measured while the tool bar is shown, so the checks below see the board take over the freed
    // strip: 101 pixels wider, and starting at the panel's left edge.
    const int width = board()->GetSize().x;
    board()->Input().OnMenuCommand(kMenuToolBar, {});
    EXPECT_FALSE(board()->ToolBar()->IsShown());
    EXPECT_EQ(board()->GetSize().x, width + 101);
    EXPECT_EQ(board()->GetPosition().x, 0);
}

TEST_F(Board, FullScreenTwiceTogglesTheTipAndQueuesTwoRequests)
{
    int requests = 0;
    // The tag gives the plain event type its event class, which Bind needs to accept a lambda
    // taking a wxCommandEvent.
    panel->Bind(wxEventTypeTag<wxCommandEvent>(wxEVT_WB_FULLSCREEN), [&](wxCommandEvent& ev) {
        EXPECT_EQ(ev.GetId(), kWBFullScreenId);
        ++requests;
    });
    Click(mgr->FullScreenButton());
    EXPECT_EQ(mgr->FullScreenButton()->GetToolTipText(), L"停止全屏");
    Click(mgr->FullScreenButton());
    EXPECT_EQ(mgr->FullScreenButton()->GetToolTipText(), L"全屏");
    // The tip changes with the click, but the requests are queued, so their number is awaited
    // rather than read at once.
    EXPECT_TRUE(WaitUntil([&] { return requests == 2; }));
}

TEST_F(Board, PageBarAddAndTheTree)
{
    board()->PageBar()->Press(1616);
    board()->PageBar()->Press(1616);
    EXPECT_EQ(board()->Engine().PageCount(), 3);
    EXPECT_EQ(board()->PageBar()->Model().Current(), 3);
    // One block for each page added; the page the board starts with was never announced in this
    // list, since SetUp cleared it.
    EXPECT_EQ(host.Commands(), (std::vector<std::uint32_t>{kWBPage, kWBPage}));
    CTreePageCtrl* tree = board()->PageTree()->Tree();
    wxTreeItemIdValue cookie;
    // The node that groups the pages is the first child of the control's root item, not the root
    // itself. Pages carry their number as target, while the group node has 0.
    const wxTreeItemId root = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(tree->GetItemText(root), L"白板页面");
    EXPECT_EQ(tree->GetChildrenCount(root, false), 3u);
    wxTreeItemIdValue c2;
    const wxTreeItemId first = tree->GetFirstChild(root, c2);
    EXPECT_EQ(tree->TargetOf(first), 1u);
    EXPECT_EQ(tree->TargetOf(root), 0u);
}

TEST_F(Board, ReceivedBlocksAreAppliedOnTheWindowThread)
{
    Host other;
    IDlgWB* second = CreateDlgWB(other, panel);
    ASSERT_NE(second, nullptr);
    auto* m2 = static_cast<CDlgWBMgr*>(second);
    board()->ToolBar()->PressButton(1604);
    Drag(board(), wxPoint(30, 30), wxPoint(90, 70));
    ASSERT_FALSE(host.sent.empty());
    // The first board's blocks arrive on another thread, as a transport
    // delivers them; the answers go back the same way.
    auto deliver = [](std::vector<std::vector<std::uint8_t>>& from, IDlgWB* to) {
        // The list is emptied before delivery, so no block is delivered twice, and one recorded
        // while these are being delivered waits for the next round.
        auto blocks = std::exchange(from, {});
        std::thread t([&] {
            for (const auto& b : blocks)
                to->OnWBData(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
        });
        // The thread uses the local blocks by reference and must end before they do. Joining also
        // keeps the two deliveries of a round from overlapping.
        t.join();
    };
    // The condition does work as well as test: every poll carries the blocks of both sides across,
    // so an exchange that needs several answers can finish. It stops once the figure is on the
    // second board.
    EXPECT_TRUE(WaitUntil([&] {
        deliver(host.sent, second);
        deliver(other.sent, mgr);
        return m2->Board()->Engine().CurrentPage()->Count() == 1;
    }));
    EXPECT_EQ(m2->Board()->Engine().CurrentPage()->Shapes().begin()->second->rect, Page().Current()->rect);
    second->Release();
}

TEST_F(Board, CopyOnOneBoardPasteOnAnother)
{
    Host other;
    auto* m2 = static_cast<CDlgWBMgr*>(CreateDlgWB(other, panel));
    ASSERT_NE(m2, nullptr);
    board()->ToolBar()->PressButton(1604);
    Drag(board(), wxPoint(30, 30), wxPoint(90, 70));
    board()->Engine().CopyShape();
    // Asked of the second board's engine, which shows that the format travels over the clipboard
    // and not through state of the copying board.
    EXPECT_EQ(m2->Board()->Engine().GetPasteFormat(), kClipShape);
    m2->Board()->Engine().PasteShape();
    ASSERT_EQ(m2->Board()->Engine().CurrentPage()->Count(), 1u);
    EXPECT_EQ(m2->Board()->Engine().CurrentPage()->Current()->rect, Page().Current()->rect);
    // A paste is announced like a drawn figure, and by the board that pasted, to its own host.
    EXPECT_EQ(other.Commands(), (std::vector<std::uint32_t>{kWBObjectAdded}));
    m2->Release();
}

TEST_F(Board, TheLastOfTextAndBitmapGtkListsDecidesThePaste)
{
    for (bool textFirst : {true, false}) {
        SCOPED_TRACE(textFirst);
        wxImage picture(6, 4);
        picture.SetRGB(wxRect(0, 0, 6, 4), 200, 10, 10);
        // The composite owns the objects added to it, and the clipboard takes over the composite
        // in SetData, so nothing is deleted here.
        auto* both = new wxDataObjectComposite;
        auto* text = new wxTextDataObject(L"pasted text");
        auto* bitmap = new wxBitmapDataObject(wxBitmap(picture));
        // The two objects have different types, and a conditional expression needs a common one;
        // casting one side to the shared base gives it.
        both->Add(textFirst ? static_cast<wxDataObjectSimple*>(text) : bitmap);
        both->Add(textFirst ? static_cast<wxDataObjectSimple*>(bitmap) : text);
        {
            // The inner braces end the lock and close the clipboard before the board opens it to
            // read the formats.
            wxClipboardLocker lock;
            ASSERT_TRUE(!!lock);
            ASSERT_TRUE(wxTheClipboard->SetData(both));
        }
        // GTK's target list, not the order the formats were added in,
        // is what the clipboard offers; the last of the two decides.
        std::vector<std::string> offered;
        ASSERT_TRUE(board()->GetClipboardFormats(offered));
        ASSERT_NE(std::find(offered.begin(), offered.end(), kClipText), offered.end());
        ASSERT_NE(std::find(offered.begin(), offered.end(), kClipBitmap), offered.end());
        const std::string want = offered.back();
        EXPECT_EQ(board()->Engine().GetPasteFormat(), want);
        // Removes the paste of the previous pass, so that a count of one means this paste and no
        // other.
        board()->Engine().ClearPage();
        board()->Engine().PasteShape();
        ASSERT_EQ(Page().Count(), 1u);
        EXPECT_EQ(Page().Current()->kind, want == kClipBitmap ? kShapePicture : kShapeText);
    }
}

TEST_F(Board, TheSharedIconsStayWhileAnyBoardHoldsThem)
{
    // Exactly one holder is this fixture's board; a board left unreleased by an earlier test in
    // the process would already show here.
    ASSERT_EQ(CWBImages::Holders(), 1);
    ASSERT_GT(CWBImages::Count28(), 20);
    Host other;
    IDlgWB* second = CreateDlgWB(other, panel);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CWBImages::Holders(), 2);
    second->Release();
    // The first board keeps its icons.
    EXPECT_EQ(CWBImages::Holders(), 1);
    EXPECT_GT(CWBImages::Count28(), 20);
    EXPECT_TRUE(board()->Images().Icon28(20).IsOk());
    for (int i = 0; i < 100; ++i) {
        IDlgWB* w = CreateDlgWB(other, panel);
        ASSERT_NE(w, nullptr);
        w->OnWBData("short", 5);  // below a block's head: dropped
        w->Release();
    }
    EXPECT_EQ(CWBImages::Holders(), 1);
    // Released here instead of in TearDown, because only the last holder's release empties the
    // shared icons. The null pointer then tells TearDown that nothing is left to release.
    mgr->Release();
    mgr = nullptr;
    EXPECT_EQ(CWBImages::Holders(), 0);
    EXPECT_EQ(CWBImages::Count28(), 0);
}

// --- the annotation board ---

struct LocalHost : IDlgLocalWBNotify {
    // A count and not a flag, so that a repeated request can be told from a single one.
    int closes = 0;
    void OnLocalWBClose() override { ++closes; }
};

class Annotation : public kvtest::FrameHost {
protected:
    Annotation() : FrameHost("annotation") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        // A plain picture of the board's size serves as the screen to annotate, so the tests do
        // not depend on what the desktop shows.
        wxImage screen(400, 300);
        screen.SetRGB(wxRect(0, 0, 400, 300), 200, 220, 240);
        IDlgLocalWB* made = CreateDlgLocalWB(host, frame, 20, 20, 400, 300, screen);
        ASSERT_NE(made, nullptr);
        board = static_cast<CDlgLocalWB*>(made);
        board->ShowScrollBar(false);
        ASSERT_TRUE(WaitUntil([&] { return board->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        if (board)
            board->Release();
        FrameHost::TearDown();
    }
    LocalHost host;
    CDlgLocalWB* board = nullptr;
};

TEST_F(Annotation, StartsWithTheRedMarkerOfWidthNine)
{
    CWBImpl& e = board->Canvas()->Engine();
    EXPECT_EQ(board->Canvas()->Input().Tool(), kToolMarker);
    EXPECT_EQ(e.PenWidth(), 9);
    // Colours keep red in the lowest byte, so 0x0000FF is pure red, and 0x008000 in a later test
    // is green at 128.
    EXPECT_EQ(e.Color(), 0x0000FFu);
    EXPECT_TRUE(board->ToolBar()->Button(1611)->GetCheck());
    EXPECT_FALSE(board->ToolBar()->Button(1617)->GetCheck());
    // The two bars are made hidden; the owner shows them, as the test with another frame does
    // after moving them there.
    EXPECT_FALSE(board->GetToolBarHwnd()->IsShown());
    EXPECT_FALSE(board->GetWBHwnd()->IsShown());
    EXPECT_EQ(board->GetTitle(), L"桌面注释窗口");
}

TEST_F(Annotation, EscapeAsksToCloseOnceAndKeepsTheWindow)
{
    board->Canvas()->SetFocus();
    ASSERT_TRUE(WaitUntil(Settled()));
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return host.closes > 0; }));
    // The first request ends the wait above; settling once more gives a second one time to arrive
    // before the count is compared.
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(board->IsShown());
}

TEST_F(Annotation, DrawingStaysLocal)
{
    Drag(board->Canvas(), wxPoint(50, 50), wxPoint(150, 120));
    CWBImpl& e = board->Canvas()->Engine();
    ASSERT_EQ(e.CurrentPage()->Count(), 1u);
    // A marker stroke is stored at twice the chosen pen width: 9 becomes 18.
    EXPECT_EQ(e.CurrentPage()->Current()->penWidth, 18);
    EXPECT_EQ(e.CurrentPage()->Current()->color, 0x0000FFu);
}

TEST_F(Annotation, ItsBarsWorkInAnotherFrame)
{
    auto* other = new wxFrame(nullptr, wxID_ANY, L"annotation tools", wxPoint(500, 40), wxSize(300, 200),
                              wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
    wxWindow* tools = board->GetToolBarHwnd();
    wxWindow* colors = board->GetWBHwnd();
    // From here the bars are children of the other frame while the board still drives them, so a
    // click there must change the tool and colour of the board's canvas.
    tools->Reparent(other);
    colors->Reparent(other);
    tools->SetSize(0, 0, 170, 100);
    colors->SetSize(0, 105, 160, 45);
    tools->Show();
    colors->Show();
    other->Show();
    ASSERT_TRUE(WaitUntil([&] { return other->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    Click(static_cast<CDlgLocalWBToolBar*>(tools)->Button(1617));
    EXPECT_EQ(board->Canvas()->Input().Tool(), kToolPen);
    // The search is limited to the colour window's own children, so the same id elsewhere cannot
    // be found by mistake.
    wxWindow* green = wxWindow::FindWindowById(1602, colors);
    ASSERT_NE(green, nullptr);
    Click(green);
    EXPECT_EQ(board->Canvas()->Engine().Color(), 0x008000u);
    // The board goes before the frame that now holds its bars; destroying the frame first would
    // take the bars with it while the board still refers to them.
    board->Release();
    board = nullptr;
    other->Destroy();
}

// --- create and release ---

// Both boards made and released a hundred times, each released in use: a
// figure drawn and sent, a text box open, a received block still queued,
// the annotation board's stroke. What a cycle leaves behind the sanitizers'
// leak check finds at the end of the program; without them the heap in use
// must not grow by the pages (a board's page picture alone is megabytes).
class Cycles : public kvtest::FrameHost {
protected:
    Cycles() : FrameHost("cycles") {}
    // Calls the input object directly instead of moving the real pointer, which keeps a cycle
    // short. Both hosts are locals and must outlive the boards that report to them, so each board
    // is released before the function ends.
    void Cycle()
    {
        Host host;
        IDlgWB* made = CreateDlgWB(host, panel);
        ASSERT_NE(made, nullptr);
        auto* mgr = static_cast<CDlgWBMgr*>(made);
        mgr->OnResizedWnd(400, 300, true);
        CWBInput& input = mgr->Board()->Input();
        input.SetTool(kToolRect);
        input.LButtonDown({{20, 20}, true});
        input.MouseMove({{60, 50}, true});
        input.LButtonUp({{80, 70}, false});
        ASSERT_FALSE(host.sent.empty());
        // The board's own first block is fed back to it, and the loop is not run before the
        // release, so the release meets a block not yet applied.
        made->OnWBData(reinterpret_cast<const char*>(host.sent[0].data()), static_cast<int>(host.sent[0].size()));
        input.SetTool(kToolText);
        input.LButtonDown({{40, 150}, true});
        made->Release();

        LocalHost local;
        wxImage screen(200, 150);
        IDlgLocalWB* board = CreateDlgLocalWB(local, frame, 20, 20, 200, 150, screen);
        ASSERT_NE(board, nullptr);
        CWBInput& strokes = static_cast<CDlgLocalWB*>(board)->Canvas()->Input();
        strokes.LButtonDown({{10, 10}, true});
        strokes.MouseMove({{50, 40}, true});
        strokes.LButtonUp({{90, 60}, false});
        board->Release();
        // Lets work left over from both releases finish, so it is not counted in the next cycle or
        // in the heap measurement.
        ASSERT_TRUE(WaitUntil(Settled()));
    }
};

TEST_F(Cycles, AHundredCreateAndReleaseCyclesLeaveNothing)
{
    // Warm-up: what is allocated once and kept, such as caches of the toolkit, is in place before
    // the first measurement. The wrapper is needed because a failed ASSERT inside Cycle would end
    // only that call, not this loop.
    for (int i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(Cycle());
    // Page pictures are mapped blocks of their own, outside the arena.
    const auto inUse = [] {
        const auto m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t before = inUse();
    for (int i = 0; i < 100; ++i)
        ASSERT_NO_FATAL_FAILURE(Cycle());
    const std::size_t after = inUse();
    EXPECT_EQ(CWBImages::Holders(), 0);
    EXPECT_EQ(CWBImages::Count28(), 0);
    // The allowance is 262144 bytes over a hundred cycles, about 2.6 KB each, for small changes in
    // the heap. The difference in the message is unsigned, but it is printed only on failure, when
    // the second figure is the larger.
    EXPECT_LT(after, before + (256u << 10)) << "the heap grew by " << (after - before) << " bytes";
}

// --- the screen-area selector ---

TEST_F(Board, SelectorCapturesExactlyTheChosenPixels)
{
    // A known pattern on the screen: a block of RGB (10, 20, 30) with a
    // white square inside.
    auto* pattern =
        new wxFrame(nullptr, wxID_ANY, L"pattern", wxPoint(400, 300), wxSize(200, 150), wxBORDER_NONE | wxSTAY_ON_TOP);
    auto* fill = new wxPanel(pattern);
    fill->SetBackgroundColour(wxColour(10, 20, 30));
    auto* white = new wxPanel(fill, wxID_ANY, wxPoint(50, 50), wxSize(20, 20));
    white->SetBackgroundColour(*wxWHITE);
    pattern->Show();
    ASSERT_TRUE(WaitUntil([&] { return pattern->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Taken from the shown window, since a window manager may place the frame elsewhere than
    // asked; all later points are relative to it.
    const wxPoint origin = fill->ClientToScreen(wxPoint(0, 0));

    board()->Input().StartCapture();
    CDlgSrcSel* sel = board()->Selector();
    ASSERT_TRUE(WaitUntil([&] { return sel->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    pattern->Hide();  // the frozen screen still shows it

    wxUIActionSimulator sim;
    const wxPoint a = origin + wxPoint(40, 40), b = origin + wxPoint(80, 90);
    sim.MouseMove(a);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_NE(sel->Readout().find(L"RGB (10, 20, 30)"), std::wstring::npos) << sel->Readout();
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(sel->Tracker().m_rect, (WBRect{a.x, a.y, a.x, a.y}));  // the first press starts the rectangle
    sim.MouseMove(b);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(sel->Tracker().m_rect, (WBRect{a.x, a.y, b.x, b.y}));
    // The double click that accepts the area is made inside it: (60, 60) lies between (40, 40) and
    // (80, 90).
    sim.MouseMove(origin + wxPoint(60, 60));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseDblClick();
    ASSERT_TRUE(WaitUntil([&] { return Page().Count() == 1; }));
    EXPECT_FALSE(sel->IsShown());
    const auto& pic = static_cast<const CBitmapObj&>(*Page().Current());
    // The right and bottom edges are not included: 80 - 40 = 40 columns and 90 - 40 = 50 rows. The
    // white square starts at (10, 10) in the picture and ends before (30, 30), so (15, 15) falls
    // inside it and (35, 45) outside.
    ASSERT_EQ(pic.bitmap.Width(), 40);
    ASSERT_EQ(pic.bitmap.Height(), 50);
    EXPECT_EQ(pic.bitmap.PixelAt(0, 0), 0x1E140Au);    // RGB (10, 20, 30)
    EXPECT_EQ(pic.bitmap.PixelAt(15, 15), 0xFFFFFFu);  // the white square at (50, 50)
    EXPECT_EQ(pic.bitmap.PixelAt(35, 45), 0x1E140Au);

    // The right button gives up.
    board()->Input().StartCapture();
    ASSERT_TRUE(WaitUntil([&] { return sel->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return !sel->IsShown(); }));
    EXPECT_EQ(Page().Count(), 1u);
    pattern->Destroy();
}

TEST_F(Board, SelectorInfoBoxJumpsAside)
{
    board()->Input().StartCapture();
    CDlgSrcSel* sel = board()->Selector();
    ASSERT_TRUE(WaitUntil([&] { return sel->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    const int before = sel->InfoBox()->GetPosition().x;
    wxUIActionSimulator sim;
    sim.MouseMove(sel->InfoBox()->ClientToScreen(wxPoint(30, 30)));
    ASSERT_TRUE(WaitUntil([&] { return sel->InfoBox()->GetPosition().x != before; }));
    // The box has to move out from under the pointer, and to the right of where it stood.
    EXPECT_GT(sel->InfoBox()->GetPosition().x, before);
    // Ends the capture, so the selector is no longer over the screen when the fixture is taken
    // down.
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return !sel->IsShown(); }));
}

// The capture guide as it shows (kept as "capture-guide.png"): bitmap 9023
// under it from its corner, the caption in its blue, the text in black, and
// no caret, since it never takes the focus.
TEST_F(Board, TheCaptureGuideShowsItsBitmapCaptionAndText)
{
    board()->Input().StartCapture();
    CDlgSrcSel* sel = board()->Selector();
    ASSERT_TRUE(WaitUntil([&] { return sel->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    CEditTip* guide = sel->InfoBox();
    ASSERT_EQ(guide->GetSize(), wxSize(235, 147));
    const wxImage background = WBPicture(9023);
    ASSERT_TRUE(background.IsOk());
    wxImage shot;
    // Compares by the sum of the three channel differences, which must stay below 60. Against (71,
    // 141, 226) the colour (90, 150, 240) gives 19 + 9 + 14 = 42 and matches.
    const auto near = [](const wxImage& img, int x, int y, int r, int g, int b) {
        return std::abs(img.GetRed(x, y) - r) + std::abs(img.GetGreen(x, y) - g) + std::abs(img.GetBlue(x, y) - b) < 60;
    };
    // Counts matching pixels in a rectangle whose right and bottom bounds are left out.
    const auto count = [&](int x0, int y0, int x1, int y1, auto&& match) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += match(x, y) ? 1 : 0;
        return n;
    };
    // The guide's own pixels: where no text goes, the bitmap's.
    ASSERT_TRUE(WaitUntil([&] {
        // Grabbed again at each poll, because the window can be shown before it is painted. The
        // size is checked before any pixel is read, so the coordinates stay within the picture.
        shot = GrabScreen(kvtest::ScreenRect(guide));
        return shot.IsOk() && shot.GetWidth() == 235 &&
               near(shot, 230, 140, background.GetRed(230, 140), background.GetGreen(230, 140),
                    background.GetBlue(230, 140));
    }));
    // Saved before the remaining checks, so the picture is there to look at when one of them
    // fails.
    shot.SaveFile("capture-guide.png", wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(near(shot, 2, 2, background.GetRed(2, 2), background.GetGreen(2, 2), background.GetBlue(2, 2)));
    // Smoothed letters hold few pixels of the pure colour, so the test asks for more than 20 of
    // the 2300 in this strip and not for an exact shape.
    EXPECT_GT(count(40, 5, 140, 28, [&](int x, int y) { return near(shot, x, y, 71, 141, 226); }), 20)
        << "the caption 抓图向导";
    EXPECT_GT(count(0, 40, 235, 147, [&](int x, int y) { return near(shot, x, y, 0, 0, 0); }), 100) << "the text";
    EXPECT_NE(wxWindow::FindFocus(), guide);
    EXPECT_NE(guide->GetValue().Find(L"当前像素RGB"), wxNOT_FOUND);
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return !sel->IsShown(); }));
}

}  // namespace
