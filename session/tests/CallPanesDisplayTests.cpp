// The call panes in a session window on a real X server: the right
// column's heights with and without a call, the call bar, full screen and
// back, a voice call's reception menu, and the panes going with the call.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/weakref.h>

#include "CallPanes.h"
#include "DlgAVStatus.h"
#include "DlgCtrl.h"
#include "DlgLocalVideo.h"
#include "DlgMainRight.h"
#include "DlgMsg.h"
#include "DlgMsgCalls.h"
#include "DlgMultiUser.h"
#include "DlgRemote.h"
#include "DlgToolBar.h"
#include "NullDlgMsgNotify.h"
#include "PeerPacketRecords.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

#include <wx/listbox.h>
#include <wx/treelist.h>

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_call_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

class CTree : public IContactTree {
public:
    std::list<tagContactTreeGroup> GetGroups() const override
    {
        auto contact = [](std::uint32_t id, const wchar_t* nick, std::uint32_t group) {
            tagContactTreeUser c;
            c.user = TestUser(id, L"user", nick, 1);
            c.groupid = group;
            return c;
        };
        return {{10, "friends", {contact(2, L"鲍勃", 10), contact(3, L"carol", 10), contact(4, L"dave", 10)}},
                {20, "work", {contact(5, L"erin", 20)}}};
    }
};

class Host : public RecordingDlgMsgNotify {
public:
    const IContactTree* GetContactTree() override { return &tree; }
    CTree tree;
    void AcceptVideoCall(std::uint32_t id) override { calls.push_back("accept video " + std::to_string(id)); }
    void AcceptAudioCall(std::uint32_t id) override { calls.push_back("accept voice " + std::to_string(id)); }
    bool HangupVideoCall(std::uint32_t id) override
    {
        calls.push_back("hangup video " + std::to_string(id));
        return true;
    }
    bool HangupAudioCall(std::uint32_t id) override
    {
        calls.push_back("hangup voice " + std::to_string(id));
        return true;
    }
    void SendPeerPacket(std::uint32_t id, CCmdPacket& packet) override
    {
        calls.push_back(packet.GetAttrib("msgtype") + " " + std::to_string(id));
    }
};

bool Has(const std::vector<std::string>& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class CallPanesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new CDlgMsg(host, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1),
                             wxString::FromUTF8(folder.Path() + "/").ToStdWstring(), *g_loop);
        window->Create();
        window->ShowSession(false);
        ASSERT_TRUE(WaitUntil([&] { return window->IsShownOnScreen(); }));
        ASSERT_NE(window->GetCalls(), nullptr);
    }
    void TearDown() override
    {
        wxWeakRef<wxWindow> ref(window);
        window->Release();
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    CCallPanes& Panes() { return window->GetCalls()->Panes(); }
    int RemoteHeight() { return window->GetRightPane()->GetRemote()->GetSize().y; }
    int LocalHeight() { return window->GetRightPane()->GetLocal()->GetSize().y; }

    CTempFolder folder;
    Host host;
    CDlgMsg* window = nullptr;
};

TEST_F(CallPanesWindow, AcceptedCallOpensThePanesAndTheHangUpClosesThem)
{
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(RemoteHeight(), 155);
    EXPECT_EQ(LocalHeight(), 155);

    window->OnVideoCallInvite();
    window->GetCalls()->Control().AcceptVideoCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(window->IsRemoteAVOpen());
    EXPECT_TRUE(Has(host.calls, "accept video 2"));
    EXPECT_TRUE(Has(host.calls, "run_item 2"));
    EXPECT_EQ(RemoteHeight(), 175);
    EXPECT_EQ(LocalHeight(), 205);
    CDlgRemote* remote = Panes().GetRemote();
    CDlgLocalVideoMgr* local = Panes().GetLocal();
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(local, nullptr);
    // Each pane fills its part of the column; the call bar is the lower 30
    // pixels of the own pane.
    EXPECT_EQ(remote->GetSize(), window->GetRightPane()->GetRemote()->GetClientSize());
    EXPECT_EQ(local->GetSize(), window->GetRightPane()->GetLocal()->GetClientSize());
    EXPECT_EQ(local->Bar().GetSize().y, 30);
    EXPECT_EQ(local->Bar().GetPosition().y, local->GetClientSize().y - 30);
    EXPECT_EQ(remote->GetStatusLine()->GetSize().y, CDlgAVStatus::kHeight);
    // Before any device or sender runs the figures are 0.
    EXPECT_EQ(local->Video().StatusText(), L"爱丽丝 A:0(0) V:0(0)");

    window->OnVideoCallHangup();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(Panes().GetRemote(), nullptr);
    EXPECT_EQ(Panes().GetLocal(), nullptr);
    EXPECT_FALSE(window->IsRemoteAVOpen());
    EXPECT_EQ(RemoteHeight(), 155);
    EXPECT_EQ(LocalHeight(), 155);
}

TEST_F(CallPanesWindow, FullScreenAndBack)
{
    window->GetCalls()->Control().AcceptVideoCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    CDlgRemote* remote = Panes().GetRemote();
    ASSERT_NE(remote, nullptr);
    wxWindow* home = window->GetRightPane()->GetRemote();
    remote->RunMenuCommand(CDlgRemote::ID_MENU_FULLSCREEN);
    ASSERT_TRUE(WaitUntil(Settled()));
    ASSERT_TRUE(remote->IsFullScreen());
    wxWindow* full = remote->GetParent();
    ASSERT_NE(full, home);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_EQ(full->GetSize(), wxSize(screen.width + 6, screen.height + 6));
    EXPECT_EQ(remote->GetSize(), full->GetClientSize());
    EXPECT_TRUE(remote->MenuState()[1].checked);

    remote->RunMenuCommand(CDlgRemote::ID_MENU_FULLSCREEN);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_FALSE(remote->IsFullScreen());
    EXPECT_EQ(remote->GetParent(), home);
    ASSERT_TRUE(WaitUntil([&] { return remote->GetSize() == home->GetClientSize(); }));
}

TEST_F(CallPanesWindow, VoiceCallGreysVideoReception)
{
    window->GetCalls()->Control().AcceptAudioCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    tagRunItem run;
    run.calltype = PEER_CALL_VOICE;
    run.item.audiochannelid = 77;
    run.item.videochannelid = 78;
    static_cast<IPeerPacketTarget&>(*window).OnRunItem(run);
    CDlgRemote* remote = Panes().GetRemote();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetCallType(), 2);
    EXPECT_FALSE(remote->GetRecvVideo());
    const auto items = remote->MenuState();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].id, CDlgRemote::ID_MENU_RECV_VIDEO);
    EXPECT_FALSE(items[3].enabled);
    EXPECT_TRUE(items[2].enabled && items[2].checked);
    // The call menu: the voice item ticked, the media-file item open.
    const auto menu = window->GetCalls()->Control().CallMenu();
    EXPECT_TRUE(menu[0].checked);
    EXPECT_TRUE(menu[2].enabled && !menu[2].checked);
    // The window's release hangs up, telling the peer.
    host.calls.clear();
    window->OnPeerOffline();
    EXPECT_TRUE(Has(host.calls, "hangup voice 2"));
}

// The colleagues as the dialog lists and checks them, in tree order.
std::vector<std::string> Checked(wxTreeListCtrl* tree)
{
    std::vector<std::string> out;
    for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
        out.push_back(tree->GetItemText(item).ToStdString() +
                      (tree->GetCheckedState(item) == wxCHK_CHECKED ? " x" : ""));
    return out;
}

TEST_F(CallPanesWindow, ExtraReceiversDialogAndPane)
{
    {
        CDlgMultiUser dialog(window, host.GetContactTree(), 2, window->GetReceiverIds());
        ASSERT_TRUE(dialog.Create());
        // The peer is never listed; a group's check checks its colleagues.
        EXPECT_EQ(Checked(dialog.GetTree()), (std::vector<std::string>{"friends", "carol", "dave", "work", "erin"}));
        dialog.CheckItem(0, -1, true);
        EXPECT_EQ(Checked(dialog.GetTree()),
                  (std::vector<std::string>{"friends x", "carol x", "dave x", "work", "erin"}));
        std::list<tagUserInfo> chosen = dialog.Choice().GetCheckedUsers();
        window->ShowReceivers(chosen);
        dialog.Destroy();
    }
    ASSERT_TRUE(WaitUntil(Settled()));
    ASSERT_TRUE(window->IsReceiversShown());
    EXPECT_EQ(window->GetReceiverIds(), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(window->GetReceiversPane()->GetListBox()->GetCount(), 2u);
    EXPECT_EQ(window->GetReceiversPane()->GetSize(), window->GetRightPane()->GetRemote()->GetClientSize());
    {
        // Opened again: the current receivers come checked; an empty
        // choice removes the pane.
        CDlgMultiUser dialog(window, host.GetContactTree(), 2, window->GetReceiverIds());
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(Checked(dialog.GetTree()),
                  (std::vector<std::string>{"friends", "carol x", "dave x", "work", "erin"}));
        dialog.CheckItem(0, -1, false);
        EXPECT_TRUE(dialog.Choice().GetCheckedUsers().empty());
        dialog.Destroy();
    }
    window->HideReceivers();
    EXPECT_FALSE(window->IsReceiversShown());
    EXPECT_TRUE(window->GetReceiverIds().empty());
    // A list from the host shows too, and is taken.
    std::list<tagUserInfo> handed{TestUser(5, L"user", L"erin", 1)};
    window->AddReceivers(handed);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(window->GetReceiverIds(), (std::vector<std::uint32_t>{5}));
}

// The annotation frame: a board above a 45-pixel bar, laid out only with
// both; a null bar re-parents the board and lays out nothing.
TEST_F(CallPanesWindow, AnnotationFrameHoldsBoardAboveBar)
{
    auto* frame = new CDlgToolBar(window);
    frame->SetClientSize(400, 300);
    frame->Show();
    auto* board = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
    auto* bar = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
    EXPECT_EQ(frame->GetTitle(), L"注释工具条");
    frame->SetChildren(board, nullptr);
    EXPECT_EQ(board->GetParent(), frame);
    EXPECT_EQ(board->GetSize(), wxSize(10, 10));
    frame->SetChildren(board, bar);
    ASSERT_TRUE(WaitUntil(Settled()));
    const wxSize c = frame->GetClientSize();
    EXPECT_EQ(board->GetRect(), wxRect(0, 0, c.x, c.y - 45));
    EXPECT_EQ(bar->GetRect(), wxRect(0, c.y - 45, c.x, 45));
    frame->Destroy();
}

}  // namespace
