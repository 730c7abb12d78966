// The session window on a real X server: its title, tool bar and columns,
// how it opens, what Enter, Escape and the tool-bar commands do, the refresh
// timer, its release from inside its own handlers and modal loops, and its
// web pane against a loopback web server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "CallControl.h"
#include "DlgMainLeft.h"
#include "DlgMainRight.h"
#include "DlgMsg.h"
#include "DlgMsgCalls.h"
#include "DlgMsgEdit.h"
#include "DlgMsgFiles.h"
#include "DlgMsgView.h"
#include "HtmlWnd.h"
#include "MsgRichEditView.h"
#include "NullDlgMsgNotify.h"
#include "OrbHtmlView.h"
#include "TempFolder.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "ui/ControlTable.h"
#include "ui/WxThreadLoop.h"
#include "SkinnedGui.h"
#include "uitest/DisplayTest.h"
#include "uitest/LoopbackWeb.h"
#include "webview/WebView.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_window_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

// The host as the IM session manager is to the window: closing drops the
// window and releases it, inside the window's close handler.
class Host : public RecordingDlgMsgNotify {
public:
    void CloseDlgMsg(std::uint32_t peerid) override
    {
        calls.push_back("close " + std::to_string(peerid));
        if (window) {
            IDlgMsg* w = window;
            window = nullptr;
            w->Release();
        }
    }
    // With notePeer set, the invitations and the peer packets (but for the
    // typing notices) are noted too.
    bool PutVideoCall(std::uint32_t peerid) override
    {
        Note("video call " + std::to_string(peerid));
        return false;
    }
    bool PutAudioCall(std::uint32_t peerid) override
    {
        Note("voice call " + std::to_string(peerid));
        return false;
    }
    void SendPeerPacket(std::uint32_t peerid, CCmdPacket& packet) override
    {
        if (packet.GetAttrib("msgtype") != "key_input")
            Note(std::to_string(peerid) + " " + packet.GetAttrib("msgtype"));
    }
    IDlgMsg* window = nullptr;
    bool notePeer = false;

private:
    void Note(const std::string& line)
    {
        if (notePeer)
            calls.push_back(line);
    }
};

// The user-interface loop has run every call posted before this one (the
// window may be hidden: nothing to see drawn).
bool LoopCaughtUp()
{
    bool done = false;
    g_loop->Post([&] { done = true; });
    return WaitUntil([&] { return done; });
}

class SessionWindow : public ::testing::Test {
protected:
    CDlgMsg* Open(const tagUserInfo& peer, bool minimised = false)
    {
        auto* w = new CDlgMsg(host, peer, TestUser(1, L"alice", L"爱丽丝", 1),
                              wxString::FromUTF8(folder.Path() + "/").ToStdWstring(), *g_loop);
        w->Create();
        w->ShowSession(minimised);
        host.window = w;
        return w;
    }
    void SetChatUrl(const std::wstring& url)
    {
        std::ofstream(folder / "VUVIVI.ini") << "[Url]\nChatUrl=" << wxString(url).ToUTF8().data() << "\n";
    }
    // Releases the window as the host does and waits until it is gone.
    void ReleaseAndWait(CDlgMsg* w)
    {
        wxWeakRef<wxWindow> ref(w);
        host.window = nullptr;
        w->Release();
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
    }
    void TearDown() override { EXPECT_TRUE(WaitUntil(Settled())); }

    CTempFolder folder;
    Host host;
};

TEST_F(SessionWindow, TitleToolBarAndColumns)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    EXPECT_EQ(w->GetTitle().ToStdWstring(), L"与 鲍勃 交谈中");
    EXPECT_FALSE(w->IsIconized());
    EXPECT_EQ(w->GetParent(), nullptr);

    CCoolBarCtrl& bar = w->GetToolBar();
    ASSERT_NE(bar.GetBarWindow(), nullptr);
    EXPECT_EQ(bar.GetDlgCtrlID(), CDlgMsg::IDC_TOOLBAR);
    for (UINT id = 7000; id <= 7007; ++id) {
        const CCoolBarItem* item = bar.GetID(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_FALSE(item->m_sTip.empty()) << id;
    }
    EXPECT_NE(bar.GetWatermark(), nullptr);

    // The parts where the layout puts them.
    ASSERT_TRUE(WaitUntil(Settled()));
    const CSize client = w->GetClientAreaSize();
    const tagDlgMsgRects r = CDlgMsgLayout::Place(CRect(CPoint(0, 0), client), tagDlgMsgState{});
    EXPECT_EQ(bar.GetBarWindow()->GetRect(), ToWx(r.toolBar));
    EXPECT_EQ(w->GetLeftPane()->GetRect(), ToWx(r.leftPane));
    EXPECT_EQ(w->GetRightPane()->GetRect(), ToWx(r.rightPane));
    EXPECT_FALSE(w->GetTransferPane()->IsShown());
    EXPECT_EQ(w->GetLeftPane()->GetInput()->GetSize().y, 150);
    EXPECT_EQ(w->GetRightPane()->GetRemote()->GetSize().y, 155);
    EXPECT_EQ(w->GetRightPane()->GetLocal()->GetSize().y, 155);
    // No address: the web pane is hidden and has made no browser.
    ASSERT_NE(w->GetHtmlPane(), nullptr);
    EXPECT_FALSE(w->GetHtmlPane()->IsShown());
    EXPECT_EQ(w->GetHtmlPane()->GetView()->Pane().Browser(), nullptr);
    EXPECT_EQ(w->GetHtmlPane()->GetView()->Pane().NavigationCount(), 0);

    // Enter and Escape do nothing.
    w->Raise();
    w->GetLeftPane()->GetInput()->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(w->IsShown());
    EXPECT_FALSE(w->IsReleased());
    EXPECT_TRUE(host.calls.empty());
    ReleaseAndWait(w);
}

TEST_F(SessionWindow, AnEmptyNicknameTitlesWithTheUserNameAndMinimisedOpensIconic)
{
    CDlgMsg* w = Open(TestUser(3, L"carol", L"", 1), true);
    ASSERT_TRUE(WaitUntil([&] { return w->IsShown(); }));
    EXPECT_EQ(w->GetTitle().ToStdWstring(), L"与 carol 交谈中");
    EXPECT_TRUE(w->IsIconized());
    ReleaseAndWait(w);
}

TEST_F(SessionWindow, ToolBarCommandsReachTheHost)
{
    struct Row {
        std::uint8_t status;
        std::vector<std::string> calls;
    };
    const std::string vodozad = "vodozad " + PW2A(L"我的临时会议") + " 2";
    const Row rows[] = {
        {1, {vodozad, "history 2", "share 2"}},
        {0, {"history 2", "share 2"}},
        {4, {"history 2", "share 2"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.status));
        host.calls.clear();
        CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", r.status));
        ASSERT_TRUE(WaitUntil([&] { return w->IsShown(); }));
        // As the bar sends them: queued command events to its owner.
        for (UINT id : {7005u, 7006u, 7007u, 29016u})
            w->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, static_cast<int>(id)));
        ASSERT_TRUE(WaitUntil(Settled()));
        EXPECT_EQ(host.calls, r.calls);
        if (r.status == 0 || r.status == 4)
            EXPECT_EQ(w->SystemTexts(), std::vector<std::wstring>{L"对方不在线，无法发起会议！"});
        else
            EXPECT_TRUE(w->SystemTexts().empty());
        ReleaseAndWait(w);
    }
}

TEST_F(SessionWindow, RefreshTimerRunsEverySecondUntilRelease)
{
    CTestClock clock;
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(w->GetTimerId(), 1000u);
    EXPECT_EQ(w->RefreshCount(), 0);
    clock.Advance(999);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(w->RefreshCount(), 0);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return w->RefreshCount() == 1; }));
    clock.Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return w->RefreshCount() == 2; }));

    wxWeakRef<wxWindow> ref(w);
    {
        // Held as a handler would: the object stays while the time moves.
        CDlgMsg::CHandlerScope hold(*w);
        host.window = nullptr;
        w->Release();
        EXPECT_EQ(w->GetTimerId(), 0u);
        EXPECT_FALSE(w->IsShown());
        clock.Advance(5000);
        ASSERT_TRUE(LoopCaughtUp());
        EXPECT_EQ(w->RefreshCount(), 2);
        EXPECT_TRUE(ref) << "not freed while a handler holds it";
    }
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

TEST_F(SessionWindow, ReleasedInsideItsCloseHandler)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    wxWeakRef<wxWindow> ref(w);
    // A close request as the window manager's: the handler reaches the
    // host, which releases the window there.
    w->Close();
    EXPECT_EQ(host.calls, std::vector<std::string>{"close 2"});
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

TEST_F(SessionWindow, ReleaseEndsTheModalDialogOfTheWindow)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    wxWeakRef<wxWindow> ref(w);
    auto* dialog = new CSkinDialog(1047, w, CSize(200, 100), L"modal");
    bool sawRunning = false;
    // The host releases the window while the dialog's loop runs (the friend
    // was deleted, the user logged out).
    g_loop->Post([&] {
        sawRunning = dialog->IsModalRunning() && w->RunningModals() == 1;
        host.window = nullptr;
        w->Release();
    });
    EXPECT_EQ(w->RunModal(*dialog), IDCANCEL);
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(dialog->IsModalRunning());
    EXPECT_EQ(w->RunModal(*dialog), IDCANCEL) << "no modal loop for a released window";
    dialog->Destroy();
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

TEST_F(SessionWindow, ThePeerGoingOffLineIsSaidOnceUntilItComesBackAndNotOnRelease)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    const auto said = [w] {
        const auto& texts = w->SystemTexts();
        return std::count(texts.begin(), texts.end(), std::wstring(CDlgMsg::kPeerGoneText));
    };
    // The host reports the status and the offline notice of one departure.
    w->SetPeerStatus(0);
    w->OnPeerOffline();
    w->OnPeerOffline();
    EXPECT_EQ(said(), 1);
    w->SetPeerStatus(1);
    w->SetPeerStatus(4);
    w->OnPeerOffline();
    EXPECT_EQ(said(), 2);
    w->SetPeerStatus(1);
    wxWeakRef<wxWindow> ref(w);
    {
        CDlgMsg::CHandlerScope scope(*w);
        host.window = nullptr;
        w->Release();
        EXPECT_EQ(said(), 2) << "the window's release says nothing";
    }
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

// The host releases the window while one of its button menus runs its own
// loop, and the user's choice comes after that: nothing of the released
// window runs (under the sanitizers: no use of its freed parts).
TEST_F(SessionWindow, AMenuChoiceAfterTheWindowsReleaseDoesNothing)
{
    struct Row {
        const char* menu;
        UINT command;
        int downs;  // the item chosen
    };
    for (const Row& row : {Row{"call: voice", ID_DLGMSG_CALL, 1}, Row{"call: media file", ID_DLGMSG_CALL, 3},
                           Row{"desktop: share", ID_DLGMSG_DESKTOP, 1}}) {
        SCOPED_TRACE(row.menu);
        host.calls.clear();
        host.notePeer = true;
        CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
        ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
        wxWeakRef<wxWindow> ref(w);
        wxUIActionSimulator sim;
        wxTimer choose, escape;
        choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            host.window = nullptr;
            w->Release();
            for (int i = 0; i < row.downs; ++i)
                sim.Char(WXK_DOWN);
            sim.Char(WXK_RETURN);
        });
        escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
        bool opened = false;
        w->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& ev) {
            ev.Skip();
            if (opened)
                return;
            opened = true;
            choose.StartOnce(300);
            escape.StartOnce(8000);
        });
        {
            CDlgMsg::CHandlerScope scope(*w);
            // As the bar sends it; the menu's loop runs inside.
            wxCommandEvent press(wxEVT_MENU, static_cast<int>(row.command));
            w->GetEventHandler()->ProcessEvent(press);
            EXPECT_TRUE(opened);
            EXPECT_TRUE(w->IsReleased());
        }
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
        escape.Stop();
        EXPECT_TRUE(LoopCaughtUp());
        EXPECT_EQ(host.calls, std::vector<std::string>{}) << "nothing asked of the host";
    }
}

// The media-file item's picker runs from a posted call; the window released
// while it is open ends it, and no call starts.
TEST_F(SessionWindow, ThePickerOfAReleasedWindowEndsAndStartsNoCall)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    ASSERT_NE(w->GetCalls(), nullptr);
    host.notePeer = true;
    wxWeakRef<wxWindow> ref(w);
    bool sawPicker = false;
    CDlgMsgCalls* calls = w->GetCalls();
    std::function<void(int)> releaseWhenUp = [&](int tries) {
        if (calls->IsPickerOpen()) {
            sawPicker = true;
            host.window = nullptr;
            w->Release();
            return;
        }
        if (tries > 0)
            g_loop->Post([&releaseWhenUp, tries] {
                wxMilliSleep(5);
                releaseWhenUp(tries - 1);
            });
    };
    g_loop->Post([&] { releaseWhenUp(1000); });
    {
        // As the menu's posted choice holds the window.
        CDlgMsg::CHandlerScope scope(*w);
        w->GetCalls()->Control().OnCallMenu(CCallControl::ID_CALL_MEDIA_FILE);
        EXPECT_TRUE(sawPicker);
        EXPECT_FALSE(w->GetCalls()->Control().IsMediaFileMode());
    }
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
    EXPECT_EQ(host.calls, std::vector<std::string>{});
}

// Each file chooser of the session window is titled as the system's own:
// "打开" where a file is picked to send or to play in a call, "另存为"
// where a received file or a picture of the history is saved.
TEST_F(SessionWindow, FileChoosersAreTitledOpenOrSaveAs)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    ASSERT_TRUE(w->GetFiles() && w->GetCalls());
    std::wstring path;
    bool replace = false;
    struct Row {
        const char* chooser;
        std::function<void()> open;
        const wchar_t* title;
    };
    const Row rows[] = {
        {"a file to send", [&] { w->GetFiles()->PickFileToSend(path); }, L"打开"},
        {"a received file's place", [&] { w->GetFiles()->PickSavePath(L"report.txt", path, replace); }, L"另存为"},
        {"a film for a call", [&] { w->GetCalls()->PickMediaFile(path); }, L"打开"},
        {"a picture of the history", [&] { AskAndSavePicture(w, wxImage(8, 8)); }, L"另存为"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chooser);
        EXPECT_EQ(kvtest::TitleOfFileChooser(row.open), std::optional<std::wstring>(row.title));
    }
    ReleaseAndWait(w);
}

TEST_F(SessionWindow, DroppedFilesSendTheFirstWholeAndQueuedCallsGoWithTheWindow)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    auto* target = dynamic_cast<wxFileDropTarget*>(w->GetDropTarget());
    ASSERT_NE(target, nullptr);
    // Far beyond the 512 characters a drop once held.
    const std::wstring longPath = L"/tmp/" + std::wstring(900, L'长') + L".txt";
    wxArrayString files;
    files.Add(longPath);
    files.Add(L"/tmp/second.txt");
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    EXPECT_EQ(w->FilesToSend(), std::vector<std::wstring>{longPath});

    // A worker's completion queued, then the window released before the
    // loop delivers it: it never arrives.
    wxWeakRef<wxWindow> ref(w);
    {
        CDlgMsg::CHandlerScope hold(*w);
        w->SendFile();
        w->PostFileRecvDone(7, false);
        host.window = nullptr;
        w->Release();
        ASSERT_TRUE(LoopCaughtUp());
        EXPECT_EQ(w->FilesToSend().size(), 1u) << "the queued pick was dropped";
    }
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

TEST_F(SessionWindow, CallAreaAndTransferRowsResizeTheWindow)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    w->SetMinSize(wxSize(300, 300));
    w->SetSize(wxSize(400, 460));
    ASSERT_TRUE(WaitUntil([&] { return w->GetSize().x < 500; }));
    const auto laidOut = [w] {
        const tagDlgMsgRects r = CDlgMsgLayout::Place(CRect(CPoint(0, 0), w->GetClientAreaSize()), w->GetLayoutState());
        return w->GetRightPane()->GetRect() == ToWx(r.rightPane) && w->GetLeftPane()->GetRect() == ToWx(r.leftPane);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        wxSize min;
        bool rows;
    };
    const Step steps[] = {
        {"a call opens", [w] { w->ShowAVArea(true); }, {500, 510}, false},
        {"a first row comes", [w] { w->OnTransferPaneChanged(true); }, {500, 642}, true},
        {"the call ends", [w] { w->ShowAVArea(false); }, {500, 582}, true},
        {"the last row goes", [w] { w->OnTransferPaneChanged(false); }, {500, 450}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(w->GetMinSize(), s.min);
        ASSERT_TRUE(WaitUntil([&] { return w->GetSize().x >= s.min.x && w->GetSize().y >= s.min.y; }));
        ASSERT_TRUE(WaitUntil(laidOut));
        EXPECT_EQ(w->GetTransferPane()->IsShown(), s.rows);
    }
    EXPECT_EQ(w->GetRightPane()->GetRemote()->GetSize().y, 155);
    ReleaseAndWait(w);
}

// A call's start and end leave the window as tall as it was before, on a
// window that the call grew and on one it did not, and the history at its
// newest line unless the user scrolled it up.
TEST_F(SessionWindow, AfterACallTheWindowHasItsHeightBack)
{
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    // Placed first: the window manager's placing of a window just shown
    // may come after a size set meanwhile.
    EXPECT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }) && WaitUntil(kvtest::Placed(w)) &&
                WaitUntil(Settled()));
    // Each size as the window manager has settled it.
    const auto reaches = [w](int height) {
        return WaitUntil([&] { return w->GetSize().y == height; }, 10000) && WaitUntil(kvtest::Placed(w)) &&
               WaitUntil(Settled()) && w->GetSize().y == height;
    };
    for (const int height : {481, 600}) {
        SCOPED_TRACE(height);
        w->SetSize(wxSize(520, height));
        if (!reaches(height)) {
            ADD_FAILURE() << "the window did not take " << height << ": " << w->GetSize().y;
            break;
        }
        w->ShowAVArea(true);
        EXPECT_TRUE(reaches(std::max(height, 510))) << w->GetSize().y;
        w->ShowAVArea(false);
        EXPECT_TRUE(reaches(height)) << w->GetSize().y;
    }
    // The history shows its newest line after the call's panes went: the
    // line that came last, and one that comes after.
    CMsgRichEditView* history = w->GetView()->GetHistory();
    for (int i = 0; i < 60; ++i)
        history->AppendSystemLine(L"系统消息", L"line " + std::to_wstring(i));
    w->SetSize(wxSize(520, 481));
    EXPECT_TRUE(reaches(481));
    EXPECT_TRUE(history->IsPositionVisible(history->GetLastPosition()));
    w->ShowAVArea(true);
    EXPECT_TRUE(reaches(510));
    w->ShowAVArea(false);
    EXPECT_TRUE(reaches(481));
    EXPECT_TRUE(history->IsPositionVisible(history->GetLastPosition())) << "the newest line went out of view";
    // Scrolled up by the user, the view stays where he put it.
    history->Scroll(0, 0);
    EXPECT_TRUE(WaitUntil(Settled()));
    w->ShowAVArea(true);
    EXPECT_TRUE(reaches(510));
    EXPECT_FALSE(history->IsPositionVisible(history->GetLastPosition())) << "the view jumped to its end";
    w->ShowAVArea(false);
    EXPECT_TRUE(reaches(481));
    ReleaseAndWait(w);
}

TEST_F(SessionWindow, HundredOpenAndReleaseCyclesLeaveNothing)
{
    const std::size_t before = wxTopLevelWindows.GetCount();
    for (int i = 0; i < 100; ++i) {
        CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1), i % 2 == 0);
        host.window = nullptr;
        w->Release();
    }
    EXPECT_TRUE(WaitUntil([&] { return wxTopLevelWindows.GetCount() == before; }, 15000));
}

TEST_F(SessionWindow, WebPaneLoadsThePageSilentlyWithoutScrollBars)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    kvtest::LoopbackWeb web("/chat",
                            "<html><head><script>alert('hello');document.title='after';</script></head>"
                            "<body style='margin:0;background:#cde'><div style='height:3000px;width:3000px'>"
                            "tall</div></body></html>");
    SetChatUrl(web.PageUrl());
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    CHtmlWnd* pane = w->GetHtmlPane();
    ASSERT_NE(pane, nullptr);
    CWebPane& web_pane = pane->GetView()->Pane();
    ASSERT_NE(web_pane.Browser(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return web_pane.LoadedCount() >= 1; }, 15000));
    EXPECT_EQ(web.PageRequests(), 1);
    EXPECT_EQ(pane->GetUrl(), web.PageUrl());
    EXPECT_TRUE(pane->IsShown());
    // On the tool-bar strip's end, grown by 3 on every side.
    const tagDlgMsgRects r = CDlgMsgLayout::Place(CRect(CPoint(0, 0), w->GetClientAreaSize()), tagDlgMsgState{});
    EXPECT_EQ(pane->GetRect(), ToWx(r.webPane));
    EXPECT_EQ(pane->GetView()->GetSize(), pane->GetClientSize());

    // alert() showed nothing and the script went on.
    EXPECT_GE(web_pane.SilencedDialogCount(), 1);
    std::wstring title, overflow, tall;
    ASSERT_TRUE(web_pane.Browser()->RunScript(L"document.title", &title));
    EXPECT_EQ(title, L"after");
    ASSERT_TRUE(web_pane.Browser()->RunScript(
        L"getComputedStyle(document.documentElement).overflow + ',' + getComputedStyle(document.body).overflow",
        &overflow));
    EXPECT_EQ(overflow, L"hidden,hidden");
    ASSERT_TRUE(
        web_pane.Browser()->RunScript(L"String(document.documentElement.scrollHeight > window.innerHeight)", &tall));
    EXPECT_EQ(tall, L"true") << "the page is taller than the pane";

    // Without force a loaded pane stays; a close request leaves it.
    pane->Navigate(web.Url("/other"), false);
    EXPECT_EQ(pane->GetUrl(), web.PageUrl());
    EXPECT_EQ(web_pane.NavigationCount(), 1);
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, pane->GetId());
    close.SetEventObject(pane);
    close.SetCanVeto(true);
    pane->GetEventHandler()->ProcessEvent(close);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(pane->IsShown());
    EXPECT_EQ(w->GetHtmlPane(), pane);
    EXPECT_EQ(web.PageRequests(), 1);
    ReleaseAndWait(w);
}

TEST_F(SessionWindow, AnAddressThatDoesNotLoadLeavesTheWindowWorking)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    kvtest::LoopbackWeb web("/chat");
    SetChatUrl(web.Url("/missing"));
    CDlgMsg* w = Open(TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return w->IsShownOnScreen(); }));
    CWebPane& pane = w->GetHtmlPane()->GetView()->Pane();
    ASSERT_TRUE(WaitUntil([&] { return pane.Navigator().IsCompleted(); }, 15000));
    EXPECT_EQ(pane.NavigationCount(), 1);
    w->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, 7006));
    ASSERT_TRUE(WaitUntil([&] { return host.calls.size() == 1; }));
    ReleaseAndWait(w);
}

}  // namespace
