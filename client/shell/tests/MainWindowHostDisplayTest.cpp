// The main window as host of its host logic, against the stand-in servers,
// on a real X server: the server's notifications it does not take itself
// reach the dispatcher, and the caption, the tray and the shell commands go
// through the commands.
#include "MainWindowFixture.h"

#include "HostFakes.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "shell/host/ShellCommands.h"
#include "shell/host/VodozadNotifier.h"
#include "shell/host/VodozadResults.h"
#include "ui/WxTray.h"
#include "uibase/TreePropSheet.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

// The second user's program runs the server's own version.
class PeerSession : public FakeSession {
public:
    using FakeSession::FakeSession;
    bool OnCheckVersion(const std::string&) override { return true; }
};

// A second user's program, less its windows: the real server client with the
// dispatcher over recording fakes.
struct PeerStack {
    CallLog log;
    PeerSession session{log};
    FakeWindow window{log};
    FakeContacts contacts{log};
    FakeVodozad vodozad{log};
    CPluginSet plugins;
    CServerNotifyDispatch dispatch{session, window, contacts, vodozad, plugins};
    IKVMTC2S* client = nullptr;

    PeerStack()
    {
        client = CreateKVClient(dispatch);
        window.client = client;
    }
    ~PeerStack()
    {
        if (client)
            client->Release();
    }
    bool Has(const std::string& entry) const
    {
        for (const auto& e : log)
            if (e == entry)
                return true;
        return false;
    }
    std::string Lines() const
    {
        std::string all;
        for (const auto& e : log)
            all += e + "\n";
        return all;
    }
    bool HasPrefix(const std::string& prefix) const
    {
        for (const auto& e : log)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

class MainWindowHost : public MainWindowTest {
protected:
    void SignInWindowAs(const std::string& name)
    {
        const CDemoAccount account = CStandinHarness::Demo(name);
        WriteIni({.account = name, .password = account.password});
        ASSERT_TRUE(StartClient());
        ASSERT_TRUE(PumpUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    }
    void Command(int id)
    {
        wxCommandEvent ev(wxEVT_BUTTON, id);
        Wnd().GetEventHandler()->ProcessEvent(ev);
    }
};

TEST_F(MainWindowHost, AnInvitationThePopUpCannotShowIsDeclinedOnTheWire)
{
    SignInWindowAs("carol");
    ASSERT_NE(Wnd().GetInvitationNotifier(), nullptr);

    PeerStack alice;
    const CDemoAccount a = CStandinHarness::Demo("alice");
    ASSERT_TRUE(alice.client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", ""));
    ASSERT_TRUE(PumpUntil([&] { return alice.HasPrefix("session.OnConnected"); })) << alice.Lines();
    alice.client->Login(a.username, a.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
    ASSERT_TRUE(PumpUntil([&] { return alice.HasPrefix("session.OnLocalUserInfo"); }));
    alice.window.localUser.userid = a.uid;
    alice.client->JoinVodozad(1);
    ASSERT_TRUE(PumpUntil([&] { return alice.Has("vodozad.OpenVodozadRoom 1"); }));
    alice.vodozad.inVodozad = true;
    alice.vodozad.openId = 1;

    // The product has no skin for the pop-up: the window answers no at
    // once, so the inviter is never left waiting.
    CCmdPacket invite("VUD_VODOZAD", "INVITE_MEMBER", a.uid, CStandinHarness::Demo("carol").uid);
    invite.PutAttribUL("vodozadid", 1);
    alice.client->SendCmdPacket(invite);
    EXPECT_TRUE(PumpUntil([&] { return alice.Has("vodozad.OnVodozadCommand REJECT_INVITATION"); }));
    EXPECT_TRUE(Wnd().GetInvitationNotifier()->IsIdle());
}

TEST_F(MainWindowHost, RoomAnswersBecomeNotices)
{
    SignInWindowAs("alice");
    struct Case {
        const char* name;
        std::function<void(CTelvoraDlg&)> notify;
        std::wstring notice;
    };
    const std::vector<Case> cases = {
        {"join refused", [](CTelvoraDlg& w) { w.OnRejectJoinVodozad("busy"); }, RejectJoinText("busy")},
        {"temporary room failed", [](CTelvoraDlg& w) { w.OnCreateTempVodozad("failed", 0); },
         L"由于未知原因，创建临时会议室失败"},
        {"member added", [](CTelvoraDlg& w) { w.OnAddVodozadMember(33, 1, w.GetLocalUserID()); },
         L"您已经被添加为会议室成员"},
    };
    for (const Case& c : cases) {
        c.notify(Wnd());
        EXPECT_EQ(Wnd().GetLastNotice(), c.notice) << c.name;
    }
}

TEST_F(MainWindowHost, TheCaptionHidesToTheTrayAndTheTrayBringsItBack)
{
    SignInWindowAs("alice");
    // The window is up on the screen before its caption can be clicked.
    ASSERT_TRUE(PumpUntil([&] { return Wnd().Contacts().IsFriendListComplete(); }));
    Settle(300);
    Wnd().Close();
    Settle(100);
    EXPECT_FALSE(Wnd().IsShown());
    EXPECT_TRUE(Wnd().IsHiddenToTray());
    EXPECT_EQ(host.quits, 0);
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_LOGGED_IN);

    wxCommandEvent click(kvEVT_TRAY, CTelvoraDlg::TRAY_CALLBACK);
    click.SetInt(TRAY_LBUTTONDBLCLK);
    Wnd().GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(PumpUntil([&] { return Wnd().IsShown(); }));
    EXPECT_FALSE(Wnd().IsHiddenToTray());

    Command(CShellCommands::CMD_EXIT);
    EXPECT_EQ(host.quits, 1);
}

TEST_F(MainWindowHost, LogoutCommandSignsOutAndShowsTheLoginPanel)
{
    SignInWindowAs("alice");
    Command(CShellCommands::CMD_LOGOUT);
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    EXPECT_EQ(Wnd().GetServerClient(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Wnd().GetLoginWindow()->IsShown(); }));
    EXPECT_TRUE(PumpUntil([&] { return !harness.Server().IsOnline(CStandinHarness::Demo("alice").uid); }));
}

// Closes the options sheet once it is up (the modal loop runs the posts),
// noting its pages; gives up after a few hundred tries.
void CloseSheetWhenUp(int& pages, int tries = 400)
{
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* sheet = dynamic_cast<TreePropSheet::CTreePropSheet*>(w); sheet && sheet->IsModal()) {
            pages = sheet->GetPageCount();
            sheet->EndModal(wxID_CANCEL);
            return;
        }
    }
    if (tries > 0)
        wxTheApp->CallAfter([&pages, tries] {
            wxMilliSleep(5);
            CloseSheetWhenUp(pages, tries - 1);
        });
}

TEST_F(MainWindowHost, TheOptionsCommandOpensTheSheetWithEveryPage)
{
    SignInWindowAs("alice");
    int pages = -1;
    CloseSheetWhenUp(pages);
    Command(CShellCommands::CMD_OPTIONS);
    EXPECT_EQ(pages, 6);
    EXPECT_FALSE(Wnd().IsOptionPagesOpen());
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_LOGGED_IN);
}

}  // namespace
