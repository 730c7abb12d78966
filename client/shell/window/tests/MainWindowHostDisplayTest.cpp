// The main window as host of its host logic, against the stand-in servers,
// on a real X server: the server's notifications it does not take itself
// reach the dispatcher, and the caption, the tray and the shell commands go
// through the commands.
#include "MainWindowFixture.h"

#include "PeerStack.h"
#include "TempFolder.h"
#include "ui/Screenshot.h"
#include "shell/DlgValidate.h"
#include "shell/host/ShellCommands.h"
#include "shell/host/VodozadNotifier.h"
#include "shell/host/VodozadResults.h"
#include "ui/WxTray.h"
#include "ui/ControlTable.h"
#include "uibase/TreePropSheet.h"
#include "uitest/LoopbackWeb.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

class MainWindowHost : public MainWindowTest {
protected:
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
    ASSERT_TRUE(alice.EnterRoomOne(harness, "alice", [](auto done) { return kvtest::WaitUntil(done); }))
        << alice.Lines();

    // The application folder has no picture for the pop-up: the window
    // answers no at once, so the inviter is never left waiting.
    alice.InviteToRoomOne("carol");
    EXPECT_TRUE(kvtest::WaitUntil([&] { return alice.Has("vodozad.OnVodozadCommand REJECT_INVITATION"); }));
    EXPECT_TRUE(Wnd().GetInvitationNotifier()->IsIdle());
}

TEST_F(MainWindowHost, RoomAnswersBecomeNotices)
{
    SignInWindowAs("alice");
    struct Case {
        const char* name;
        std::function<void(IKVMTC2SNotify&, std::uint32_t ownId)> notify;
        std::wstring notice;
    };
    const std::vector<Case> cases = {
        {"join refused", [](IKVMTC2SNotify& n, std::uint32_t) { n.OnRejectJoinVodozad("busy"); },
         RejectJoinText("busy")},
        {"temporary room failed", [](IKVMTC2SNotify& n, std::uint32_t) { n.OnCreateTempVodozad("failed", 0); },
         L"由于未知原因，创建临时会议室失败"},
        {"member added", [](IKVMTC2SNotify& n, std::uint32_t own) { n.OnAddVodozadMember(33, 1, own); },
         L"您已经被添加为会议室成员"},
    };
    for (const Case& c : cases) {
        c.notify(*Wnd().GetServerNotify(), Wnd().GetLocalUserID());
        EXPECT_EQ(Wnd().GetLastNotice(), c.notice) << c.name;
    }
}

TEST_F(MainWindowHost, TheCaptionHidesToTheTrayAndTheTrayBringsItBack)
{
    SignInWindowAs("alice");
    // The window is up on the screen before its caption can be clicked.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Wnd().Contacts().IsFriendListComplete(); }));
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    Wnd().Close();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_FALSE(Wnd().IsShown());
    EXPECT_TRUE(Wnd().IsHiddenToTray());
    EXPECT_EQ(host.quits, 0);
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_LOGGED_IN);

    wxCommandEvent click(kvEVT_TRAY, CTelvoraDlg::TRAY_CALLBACK);
    click.SetInt(TRAY_LBUTTONDBLCLK);
    Wnd().GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().IsShown(); }));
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
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLoginWindow()->IsShown(); }));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !harness.Server().IsOnline(CStandinHarness::Demo("alice").uid); }));
}

TEST_F(MainWindowHost, TheOptionsCommandOpensTheSheetWithEveryPage)
{
    SignInWindowAs("alice");
    CModalSeen seen;
    CloseModalWhenUp(seen);
    Command(CShellCommands::CMD_OPTIONS);
    EXPECT_EQ(seen.pages, 6);
    EXPECT_FALSE(Wnd().IsOptionPagesOpen());
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_LOGGED_IN);
}

// Answers the room's password prompt once it is up: types each text in turn
// and presses OK (an empty list of texts: Cancel), noting how often the
// prompt was seen.
void AnswerPasswordPrompt(std::vector<std::wstring> typed, int& prompts, int tries = 400)
{
    for (wxWindow* w : wxTopLevelWindows) {
        auto* prompt = dynamic_cast<CDlgValidate*>(w);
        if (!prompt || !prompt->IsModalRunning())
            continue;
        ++prompts;
        if (typed.empty()) {
            prompt->EndDialog(IDCANCEL);
            return;
        }
        for (const std::wstring& text : typed) {
            static_cast<wxTextCtrl*>(GetDlgItem(prompt->GetClientPanel(), CDlgValidate::IDC_PASSWORD))->SetValue(text);
            wxCommandEvent ok(wxEVT_BUTTON, IDOK);
            prompt->GetEventHandler()->ProcessEvent(ok);
        }
        return;
    }
    if (tries > 0)
        wxTheApp->CallAfter([typed, &prompts, tries] {
            wxMilliSleep(5);
            AnswerPasswordPrompt(typed, prompts, tries - 1);
        });
}

// Room 2 of the demo seed has the entry password "board-demo"; erin is a
// member, so only the password decides. Its record shows erin only that
// there is a password ("*"), as the vodozad panel hands it over.
TEST_F(MainWindowHost, ARoomsPasswordIsAskedForAndTheServerJudgesIt)
{
    SignInWindowAs("erin");
    constexpr std::uint32_t kRoom = 2;
    int prompts = 0;

    // Cancelled: nothing is sent.
    AnswerPasswordPrompt({}, prompts);
    Wnd().JoinVodozad(kRoom, L"*");
    EXPECT_EQ(prompts, 1);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_TRUE(host.messages.empty());

    // A wrong one: the server refuses it, and the user is told so.
    AnswerPasswordPrompt({L"chair-demo"}, prompts);
    Wnd().JoinVodozad(kRoom, L"*");
    EXPECT_EQ(prompts, 2);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !host.messages.empty(); }));
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"提示:会议室密码错误。"});

    // Blanks only are refused by the prompt itself; then the right one.
    host.messages.clear();
    AnswerPasswordPrompt({L"   ", L"  board-demo "}, prompts);
    Wnd().JoinVodozad(kRoom, L"*");
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"提示:请输入会议室密码。"});
    // Admitted: the server now holds erin inside the room, and says so to
    // a second join, which asks nothing.
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    Wnd().JoinVodozad(kRoom, L"");
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLastNotice() == L"您已经在该会议室中"; }));
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace

namespace {

// The service pane is a co-browsing window: opened, it shows the service
// site of the settings, served here on loopback, in a tab named after the
// page; its picture is kept as "service_pane.png" in the working folder.
TEST_F(MainWindowHost, TheServicePaneShowsTheServiceSiteInACoBrowsingTab)
{
    kvtest::LoopbackWeb site(
        "/service.html",
        "<html><head><title>Service</title></head><body style=\"background:#3060c0\">service</body></html>");
    const std::string url = "http://127.0.0.1:" + std::to_string(site.Port()) + "/service.html";
    WriteIni({.account = "alice",
              .password = CStandinHarness::Demo("alice").password,
              .extra = "[Url]\nService=" + url + "\n"});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));

    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    wxCommandEvent open(wxEVT_BUTTON, 2073);
    Wnd().GetEventHandler()->ProcessEvent(open);
    wxWindow* pane = nullptr;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        pane = Wnd().GetPaneWindow(PANE_SERVICE);
        return pane && pane->IsShownOnScreen();
    }));
    // The first tab's button (id 20000) takes the page's title once loaded.
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] {
            wxWindow* tab = pane->FindWindow(20000);
            return tab && tab->GetLabel() == "Service";
        },
        20000))
        << (pane->FindWindow(20000) ? pane->FindWindow(20000)->GetLabel().utf8_string() : std::string("no tab"));
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    const wxImage shot = GrabScreen(kvtest::ScreenRect(pane));
    ASSERT_TRUE(shot.IsOk());
    shot.SaveFile("service_pane.png", wxBITMAP_TYPE_PNG);
}

}  // namespace
