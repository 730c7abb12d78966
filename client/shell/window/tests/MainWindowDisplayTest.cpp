// The main window as host of the server session, against the stand-in
// servers, on a real X server.
#include "MainWindowFixture.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "im/DlgUser.h"
#include "frame/DlgMainTop.h"
#include "skin/SkinComboBox.h"
#include "ui/Screenshot.h"
#include "ui/WxTray.h"

namespace {

// Registering in a static initialiser puts the environment in place before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here may delete it; the pointer exists only
// to give the call a variable to initialise.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

class SignInOrder : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignInOrder, AutomaticLoginReachesTheSignedInState)
{
    // The scenario has to be set before StartClient, because the automatic login runs without
    // further prompting from the test.
    if (GetParam())
        harness.UseScenario(StandinScenario::ReversedLoginOrder);
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); })) << Wnd().GetLoginWindow()->GetStatusText();
    EXPECT_EQ(Wnd().GetLocalUserID(), CStandinHarness::Demo("alice").uid);
    EXPECT_TRUE(host.LogHas(L"signed in as alice"));
    // The main window and the tray icon appear, the login panel hides.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().IsShown(); }));
    EXPECT_FALSE(Wnd().GetLoginWindow()->IsShown());
    ASSERT_NE(Wnd().GetTray(), nullptr);
    EXPECT_TRUE(Wnd().GetTray()->IsShown(CTelvoraDlg::TRAY_ICON_ID));
    EXPECT_NE(Wnd().GetTrayTip().find(L"艾丽丝"), std::wstring::npos);
    // The user button: the nickname (the account when it has none) and the presence.
    EXPECT_EQ(Wnd().GetTitlePanel()->GetUserLine(), L"艾丽丝[在线↓]");
    // The friends of the demo organisation fill the panel.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetUserPanel()->GetFriendCount() == 3; }));
    EXPECT_TRUE(Wnd().Contacts().IsFriendListComplete());
    // Exactly one line is expected in both orders, so finishing the sign-in once for each of the
    // two replies would fail here.
    EXPECT_EQ(host.LogCount(L"signed in as"), 1);
    // The friends outside any friend group are the default group, each once.
    std::vector<std::uint32_t> defaults;
    // The ids are sorted because the order of the group is not under test. The expected list must
    // therefore stand in ascending uid order. A friend listed twice would lengthen the vector and
    // break the equality.
    for (const tagUSER_ITEM& f : Wnd().GetDefaultGroupFriends())
        defaults.push_back(f.userid);
    std::sort(defaults.begin(), defaults.end());
    EXPECT_EQ(defaults,
              (std::vector<std::uint32_t>{CStandinHarness::Demo("bob").uid, CStandinHarness::Demo("carol").uid,
                                          CStandinHarness::Demo("erin").uid}));
}

// The lambda turns the parameter into the last part of the test name, so the true case runs as
// Orders/SignInOrder.AutomaticLoginReachesTheSignedInState/LoginFirst.
INSTANTIATE_TEST_SUITE_P(Orders, SignInOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LoginFirst" : "UserInfoFirst"; });

TEST_F(MainWindowTest, AChatRequestOfTheCommandLineOpensItsSessionOnceTheFriendsAreIn)
{
    const std::uint32_t bob = CStandinHarness::Demo("bob").uid;
    WriteIni({});
    // For a uid of 7 the command line would read "cmd=msg/uid=7/".
    ASSERT_TRUE(StartClient(L"cmd=msg/uid=" + std::to_wstring(bob) + L"/"));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().Contacts().IsFriendListComplete(); }));
    // The window gets a wait of its own, since it may open only after the friend list is complete.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return host.windows.Count() == 1; }));
    EXPECT_NE(Wnd().Contacts().FindSessionWindow(bob), nullptr);
    ASSERT_NE(host.windows.For(bob), nullptr);
    EXPECT_FALSE(host.windows.For(bob)->minimised) << "the user asked for it";
    EXPECT_EQ(host.windows.For(bob)->peer.username, "bob");
}

TEST_F(MainWindowTest, ASecondUsersMessageOpensItsWindowAndIsStored)
{
    SignInWindowAs("alice");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Wnd().Contacts().IsFriendListComplete(); }));
    std::uint32_t bob = 0;
    // Bob signs in through the harness alone, without a second main window. The call fills in his
    // uid, which the packet and the checks below need.
    auto raw = harness.SignIn("bob", CStandinHarness::Demo("bob").password, &bob);
    ASSERT_TRUE(raw);
    // The sender's uid goes before the receiver's; the stored record is checked for the same
    // direction further down.
    CCmdPacket line("VUD_IM", "MESSAGE", bob, Wnd().GetLocalUserID());
    line.PutAttrib("msg", PW2A(L"晚上开会"));
    ASSERT_TRUE(raw->SendPacket(line));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.windows.ChatCount(bob) == 1; }));
    // A window opened by an incoming message starts minimised, unlike one that the user asked for
    // on the command line.
    EXPECT_TRUE(host.windows.For(bob)->minimised);
    // The windows draw presences from the main window's own lists.
    EXPECT_EQ(Wnd().Contacts().GetSmallImageList(), &Wnd().GetImageList16());
    EXPECT_EQ(Wnd().Contacts().GetLargeImageList(), &Wnd().GetImageList32());
    std::list<tagMsgRecord> stored;
    ASSERT_TRUE(Wnd().Contacts().LoadRecentMessages(bob, stored, 20));
    // One message was sent, so a size of 1 also shows that it was not stored twice.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().message, PW2A(L"晚上开会"));
    EXPECT_EQ(stored.front().fromid, bob);
    EXPECT_EQ(stored.front().toid, Wnd().GetLocalUserID());
}

TEST_F(MainWindowTest, WithoutAutomaticLoginOnlyTheLoginPanelShows)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    // Waiting for things to settle gives an unwanted login time to show itself. Without the wait,
    // the checks for an idle session could pass simply by running too early.
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_TRUE(Wnd().GetLoginWindow()->IsShown());
    EXPECT_FALSE(Wnd().IsShown());
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    EXPECT_EQ(Wnd().GetLoginWindow()->GetAccountText(), L"alice");
}

TEST_F(MainWindowTest, TheServersPasswordIsNeverWrittenAndAnUnsavedOneIsNotKept)
{
    WriteIni({.save = false});
    // Without a saved password the automatic login has nothing to send.
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    CDlgLogin& login = *Wnd().GetLoginWindow();
    EXPECT_EQ(login.GetPasswordText(), L"");
    login.SetFields(L"alice", L"alice-demo", L"demo");
    login.OnLoginButton();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    const std::string ini = IniText();
    EXPECT_EQ(ini.find("alice-demo"), std::string::npos) << ini;
    // The newline is part of the search text, so only an empty value matches; a single character
    // after the equals sign would make the search fail.
    EXPECT_NE(ini.find("userid_password=\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("userid_save=0"), std::string::npos) << ini;
}

TEST_F(MainWindowTest, ASavedClearPasswordIsStoredProtected)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    const std::string ini = IniText();
    EXPECT_EQ(ini.find("alice-demo"), std::string::npos) << ini;
    // The file no longer holds the clear text, yet the settings still return it. The stored form
    // must therefore stay reversible, or the next automatic login would have no password to send.
    EXPECT_EQ(Wnd().Settings().GetLastPassword(), L"alice-demo");
}

// One row of bad input: what is typed into the two fields and the message that must come of it.
struct ValidationCase {
    const wchar_t* account;
    const wchar_t* password;
    const wchar_t* message;
};

TEST_F(MainWindowTest, TheLoginPanelRefusesBadFieldsWithItsMessages)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    CDlgLogin& login = *Wnd().GetLoginWindow();
    // Each row breaks one rule and keeps the other fields filled, so the message tells which check
    // refused. In "a/b" the slash is the forbidden character.
    const ValidationCase cases[] = {
        {L"", L"pw", L"提示:帐号不能为空"},
        {L"alice", L"", L"提示:密码不能为空"},
        {L"a/b", L"pw", L"提示:帐号包含非法字符"},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that the size of 1 below counts this attempt alone.
        host.messages.clear();
        login.SetFields(c.account, c.password, L"demo");
        EXPECT_FALSE(login.Login(true));
        ASSERT_EQ(host.messages.size(), 1u) << c.message;
        EXPECT_EQ(host.messages[0], c.message);
        // Without messages the same check fails silently.
        host.messages.clear();
        EXPECT_FALSE(login.Login(false));
        EXPECT_TRUE(host.messages.empty());
    }
    // The third field is tested apart from the table, whose rows all use "demo" for it.
    login.SetFields(L"alice", L"pw", L"");
    EXPECT_FALSE(login.Login(true));
    EXPECT_EQ(host.messages.back(), L"提示:地址不能为空");
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
}

TEST_F(MainWindowTest, TheProxyAreaTakesPort65535AndRefusesABadOne)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    CDlgLogin& login = *Wnd().GetLoginWindow();
    // The button toggles the area: this call opens it, and the one at the end of the test closes
    // it again.
    login.OnSettingsButton();
    ASSERT_TRUE(login.IsProxyAreaOpen());
    wxWindow* client = login.GetClientPanel();
    auto* type = dynamic_cast<CSkinComboBox*>(client->FindWindow(CDlgLogin::IDC_PROXY_TYPE));
    ASSERT_NE(type, nullptr);
    // The trailing underscore keeps this text field apart from the fixture's host, which is used
    // below for the messages.
    auto* host_ = static_cast<wxTextCtrl*>(client->FindWindow(CDlgLogin::IDC_PROXY_HOST));
    auto* port = static_cast<wxTextCtrl*>(client->FindWindow(CDlgLogin::IDC_PROXY_PORT));
    type->SetSelection(1);
    host_->ChangeValue(L"127.0.0.1");
    // The values lie just outside both ends of the range 1 to 65535, plus one that is no number.
    // Cut down to 16 bits, 65536 would become 0, so the check has to look at the full value.
    for (const wchar_t* bad : {L"0", L"65536", L"x"}) {
        host.messages.clear();
        port->ChangeValue(bad);
        login.OnLoginButton();
        ASSERT_EQ(host.messages.size(), 1u) << bad;
        EXPECT_EQ(host.messages[0], L"提示:代理参数不正确");
    }
    host.messages.clear();
    port->ChangeValue(L"65535");
    // The empty account stops the login right after the proxy check, so no connection through the
    // made-up proxy is attempted.
    login.SetFields(L"", L"", L"demo");
    login.OnLoginButton();
    // The proxy passed; the login stops at the empty account.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], L"提示:帐号不能为空");
    EXPECT_EQ(Wnd().GetProxyType(), 1);
    // The port is kept in the settings although the login itself was refused. The highest value
    // also shows that it is not squeezed into a signed 16-bit number, where it would read -1.
    EXPECT_EQ(Wnd().Settings().proxyPort, 65535);
    login.OnSettingsButton();
    EXPECT_FALSE(login.IsProxyAreaOpen());
}

TEST_F(MainWindowTest, EachRefusalCodeShowsItsText)
{
    WriteIni({.password = "wrong"});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLastNotice() == L"密码错误"; })) << Wnd().GetLastNotice();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.LogHas(L"reason 1"); }));
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    // A refusal must not start the count-down: the same password would only be refused again.
    EXPECT_FALSE(Wnd().IsReconnecting());
    EXPECT_TRUE(Wnd().GetLoginWindow()->IsLoginEnabled());

    CDlgLogin& login = *Wnd().GetLoginWindow();
    login.SetFields(L"nobody", L"pw", L"demo");
    login.OnLoginButton();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLastNotice() == L"登陆的用户帐号不存在"; }))
        << Wnd().GetLastNotice();
    // The result is deliberately not asserted; the wait only lets the refused session end before
    // the next login begins.
    kvtest::WaitUntil([&] { return Wnd().GetSessionState() == CTelvoraDlg::SESSION_IDLE; });
    // Account and password are right this time, so only the third field can cause the refusal.
    login.SetFields(L"alice", L"alice-demo", L"nowhere");
    login.OnLoginButton();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLastNotice() == L"用户所属地址不存在"; }))
        << Wnd().GetLastNotice();
}

TEST_F(MainWindowTest, ADroppedConnectionCountsDownAndSignsInAgain)
{
    WriteIni({.reconnect = 2});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    const std::uint32_t uid = Wnd().GetLocalUserID();
    // Only this user's connection is cut while the servers keep running, so the next attempt can
    // succeed.
    ASSERT_TRUE(harness.Server().DropUser(uid));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Wnd().IsReconnecting(); }));
    EXPECT_EQ(Wnd().GetLastNotice(), L"由于您网络不稳定，造成连接不顺畅，网络连接中……");
    EXPECT_FALSE(Wnd().IsShown());
    // With reconnect set to 2, the count-down passes through a step with one second left, and the
    // wait has to catch that short-lived text.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLoginWindow()->GetStatusText() == L"距离下次登陆还剩余1秒"; }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    // Two lines: the first sign-in and the one after the drop.
    EXPECT_EQ(host.LogCount(L"signed in as"), 2);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return harness.Server().IsOnline(uid); }));
}

// The servers away for several attempts: the login window shows the
// count-down all along, the notice comes once, and the sign-in once the
// servers are back hides the login window again.
TEST_F(MainWindowTest, WhileTheServersAreAwayTheLoginWindowCountsDownWithOneNotice)
{
    WriteIni({.reconnect = 1});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    harness.Stop();
    // Waiting for three ended sessions makes sure that retries have failed as well, so the single
    // notice below is proved over repeated failures and not just the first.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.LogCount(L"session ended, reason 0") >= 3; }, 20000));
    EXPECT_EQ(host.LogCount(L"notice: 由于您网络不稳定，造成连接不顺畅，网络连接中……"), 1);
    EXPECT_TRUE(Wnd().GetLoginWindow()->IsShown());
    EXPECT_FALSE(Wnd().IsShown());
    // The client keeps running with the settings it already has, so the servers must come back
    // where it still looks for them.
    ASSERT_TRUE(harness.StartAgain()) << harness.LastError();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.LogCount(L"signed in as") == 2; }, 20000));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !Wnd().GetLoginWindow()->IsShown(); }));
    // A later outage is told again.
    harness.Stop();
    // The count covers the whole test: one notice for each outage. The sign-in in between is what
    // allows the second one.
    EXPECT_TRUE(kvtest::WaitUntil(
        [&] { return host.LogCount(L"notice: 由于您网络不稳定，造成连接不顺畅，网络连接中……") == 2; }, 20000));
}

TEST_F(MainWindowTest, AFailedConnectIsShownAndTheCountDownGoesOn)
{
    WriteIni({.reconnect = 1});
    {
        // A port that nobody may connect to: the session cannot start.
        std::string ini = IniText();
        // The old entry is replaced by length: "ServerPort=" has 11 characters, so with a
        // four-digit port 15 characters give way to "ServerPort=0". This works only while WriteIni
        // writes the harness's node port.
        ini.replace(ini.find("ServerPort="),
                    std::string("ServerPort=").size() + std::to_string(harness.NodePort()).size(), "ServerPort=0");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the client reads it.
        std::ofstream(tmp / "VUVIVI.INI") << ini;
    }
    ASSERT_TRUE(StartClient());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !Wnd().GetLastNotice().empty(); }));
    EXPECT_EQ(Wnd().GetLastNotice(), L"无法连接服务器，请检查服务器地址、端口和代理设置");
    EXPECT_NE(Wnd().GetSessionState(), CTelvoraDlg::SESSION_CONNECTING);
    EXPECT_TRUE(Wnd().IsReconnecting());
    // The count-down tries again, and again fails visibly.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return host.LogCount(L"cannot connect") >= 2; }, 5000));
}

TEST_F(MainWindowTest, KickOutDoesNotRetry)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    // A second sign-in to the same account makes the server push out the first. The connection is
    // held until the end of the test.
    auto other = harness.SignIn("alice", "alice-demo");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetLastNotice() == L"您已经在别的地方登陆"; }))
        << Wnd().GetLastNotice();
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    // Retrying here would push out the other sign-in in turn, and the two would keep displacing
    // each other.
    EXPECT_FALSE(Wnd().IsReconnecting());
    EXPECT_EQ(host.LogCount(L"signed in as"), 1);
}

TEST_F(MainWindowTest, ARefusedVersionStartsTheUpdater)
{
    harness.UseScenario(StandinScenario::VersionMismatch);
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return host.LogHas(L"reason 3"); }));
    // A copy is taken, so the size and the entry are checked on the same list.
    const auto programs = host.Programs();
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0], folder + L"Freshen.exe");
    // Only the word for upgrading is looked for, which leaves the rest of the notice free to
    // change.
    EXPECT_NE(Wnd().GetLastNotice().find(L"升级"), std::wstring::npos);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_FALSE(Wnd().IsReconnecting());
    EXPECT_FALSE(SignedIn());
}

TEST_F(MainWindowTest, ALinksAccountIsAskedForBeforeItSignsIn)
{
    WriteIni({.autoLogin = false});
    // The answer must be ready before the start, because the question about the link is asked
    // without any further step from the test.
    host.answer = false;
    // The fields are separated by "&". The automatic login of the ini file is off, so a sign-in
    // could come only from the link.
    ASSERT_TRUE(StartClient(L"tavmeet://sdomain&demo&bob&bob-demo&0&"));
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_NE(host.questions[0].find(L"bob"), std::wstring::npos);
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    // Refusing also clears the account from the launch parameters, so a later login cannot pick it
    // up.
    EXPECT_TRUE(app->GetLaunchParams().account.empty());
}

TEST_F(MainWindowTest, ALinksAccountSignsInOnceTheUserAgrees)
{
    WriteIni({.autoLogin = false});
    host.answer = true;
    ASSERT_TRUE(StartClient(L"tavmeet://sdomain&demo&bob&bob-demo&0&"));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    // The link's account takes the place of alice, whom the ini file names.
    EXPECT_EQ(Wnd().GetLocalUserName(), L"bob");
    EXPECT_EQ(host.questions.size(), 1u);
}

TEST_F(MainWindowTest, LogoutAndExitReleaseEverything)
{
    // The baseline is taken before the client starts, so threads already running are not blamed on
    // it.
    const int before = ThreadCount();
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    Wnd().DoLogout();
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
    EXPECT_EQ(Wnd().GetServerClient(), nullptr);
    EXPECT_FALSE(Wnd().IsShown());
    EXPECT_TRUE(Wnd().GetLoginWindow()->IsLoginEnabled());
    // The server learns of the logout a little later than the window, hence the wait.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !harness.Server().IsOnline(CStandinHarness::Demo("alice").uid); }));
    Wnd().ExitApplication();
    EXPECT_EQ(host.quits, 1);
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(host.wnd, nullptr);
    // The application object must be gone before the threads are counted, or those it still holds
    // would look like leaks.
    app.reset();
    // The test asks for no more threads than before, not for the same number, since one from the
    // baseline may have ended meanwhile.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ThreadCount() <= before; }, 5000))
        << ThreadCount() << " > " << before << ": " << ThreadNames();
}

TEST_F(MainWindowTest, EnterAndEscapeDoNotCloseTheMainWindow)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    // wxWidgets dialogs turn Enter and Escape into button events with these ids, and their default
    // handling would close the window. Sending the events directly needs no keyboard focus.
    for (int id : {wxID_OK, wxID_CANCEL}) {
        wxCommandEvent ev(wxEVT_BUTTON, id);
        Wnd().GetEventHandler()->ProcessEvent(ev);
    }
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_TRUE(Wnd().IsShown());
    EXPECT_EQ(host.quits, 0);
}

// Photographs rect and compares it with "tests/data/<name>.png" (written
// instead when KV_UPDATE_REFERENCE is set); the shot stays beside the test
// as "<name>.actual.png".
void ExpectScreenMatchesReference(const CRect& rect, const std::string& name)
{
    const wxImage shot = GrabScreen(rect);
    // A failed ASSERT leaves only this function and not the test that called it, so callers should
    // make this their last step.
    ASSERT_TRUE(shot.IsOk());
    const std::string out = std::filesystem::current_path().string() + "/" + name + ".actual.png";
    // Saved before any comparison, so the picture is there to look at when the test fails.
    shot.SaveFile(out, wxBITMAP_TYPE_PNG);
    // The directory is joined by literal concatenation, so the macro has to expand to a string
    // literal.
    const std::string ref = KV_SHELL_TEST_DATA "/" + name + ".png";
    // Only the presence of the variable counts: even KV_UPDATE_REFERENCE=0 rewrites the reference
    // and skips the comparison.
    if (std::getenv("KV_UPDATE_REFERENCE")) {
        ASSERT_TRUE(shot.SaveFile(ref, wxBITMAP_TYPE_PNG));
        return;
    }
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(ref, wxBITMAP_TYPE_PNG))
        << "no reference picture; run once with KV_UPDATE_REFERENCE=1";
    const CImageDiff diff = CompareImages(shot, expected);
    // Small differences in drawing are tolerated, but both limits must hold, and a value equal to
    // a limit already fails.
    EXPECT_LT(diff.meanDelta, 6.0) << "see " << out;
    EXPECT_LT(diff.badFraction, 0.03) << "see " << out;
}

TEST_F(MainWindowTest, LoginPanelMatchesItsReferencePicture)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    CDlgLogin& login = *Wnd().GetLoginWindow();
    login.Move(760, 520);
    // The picture is taken from the screen, so a window lying on top would be photographed too.
    login.Raise();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    ExpectScreenMatchesReference(login.GetWindowRectScreen(), "LoginPanel");
}

TEST_F(MainWindowTest, SignedInMainWindowMatchesItsReferencePicture)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    // The friends must be in the panel before the shot, or the picture would show a list still
    // being filled.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().GetUserPanel()->GetFriendCount() == 3; }));
    Wnd().Move(40, 40);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    // The rectangle is read after the move and the settling, so it matches where the window really
    // stands.
    ExpectScreenMatchesReference(Wnd().GetWindowRectScreen(), "MainWindow");
}

}  // namespace
