// The main window as host of its host logic, against the stand-in servers,
// on a real X server: the server's notifications it does not take itself
// reach the dispatcher, and the caption, the tray and the shell commands go
// through the commands.
#include "MainWindowFixture.h"

#include "PeerStack.h"
#include "shell/host/ShellCommands.h"
#include "shell/host/VodozadNotifier.h"
#include "shell/host/VodozadResults.h"
#include "ui/WxTray.h"
#include "uibase/TreePropSheet.h"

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
    ASSERT_TRUE(alice.EnterRoomOne(harness, "alice", [](auto done) { return PumpUntil(done); })) << alice.Lines();

    // The application folder has no picture for the pop-up: the window
    // answers no at once, so the inviter is never left waiting.
    alice.InviteToRoomOne("carol");
    EXPECT_TRUE(PumpUntil([&] { return alice.Has("vodozad.OnVodozadCommand REJECT_INVITATION"); }));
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
