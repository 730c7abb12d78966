// Every command of the main window's command table, sent to the real main
// window signed in to the stand-in servers on a real X server: what each
// one opens (a modal dialog, the log window, a panel, a pane, a companion
// program, a page of the desktop) or tells the user. The companion programs
// and the desktop's opener are scripts of the test's application folder
// that write down how they were started.
#include "MainWindowFixture.h"

#include <cstdlib>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/wizard.h>

#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "frame/MainTabModel.h"
#include "im/DlgMsgHistroy.h"
#include "im/SearchWizard.h"
#include "frame/SkinCommands.h"
#include "shell/DlgIE1.h"
#include "shell/DlgLog.h"
#include "shell/HListBox.h"
#include "shell/host/ShellCommands.h"
#include "skin/SkinApi.h"
#include "skin/SkinPopupMenu.h"
#include "ui/ControlTable.h"
#include "ui/Menu.h"
#include "ui/WxTray.h"
#include "uibase/TreePropSheet.h"

namespace {

// Sends command ids to the main window as button events and reads the outcome from its getters,
// the list of top-level windows, the INI text and the files that stub scripts append to. A command
// that opens a modal dialog does not return until the dialog ends, so whatever is to act on it (a
// watcher, a posted call, timed key steps) must be queued before the command is sent.
// MainWindowCommands holds the scripts and the helpers, and MainWindowWizards adds the runs of the
// two setting wizards. Each test writes its INI before it starts the client.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

namespace fs = std::filesystem;

// Steps run one per tick of whichever event loop runs at the time: the
// menu's own loop while a menu is tracked. A menu a step left open is
// closed with Escape, so that the test fails instead of hanging.
class CKeySteps {
public:
    // The first step runs 200 ms after construction and the others follow at the same pace, so
    // four steps start at about 200, 400, 600 and 800 ms. Build the object before the call that
    // opens the menu, since that call may not return until the menu is gone.
    explicit CKeySteps(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            // The index moves on before the step runs, so a step that enters an event loop of its
            // own does not get started again by the next tick.
            if (m_next < m_steps.size())
                m_steps[m_next++]();
            else if (GetTrackedMenu() && m_escapes++ < 10)
                wxUIActionSimulator().Char(WXK_ESCAPE);
            else
                m_timer.Stop();
        });
        m_timer.Start(200);
    }
    // True as soon as the last step has started, which need not mean that it has returned.
    bool Done() const { return m_next >= m_steps.size(); }

private:
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    // Counts the Escapes sent after the last step; after ten the timer stops even if a menu is
    // still tracked.
    int m_escapes = 0;
    // Declared last and so destroyed first: no tick can reach the steps once they are gone. The
    // handler holds this, so the object has to outlive the menu it drives.
    wxTimer m_timer;
};

// A file that does not exist yet reads as empty text, which lets the tests poll for output before
// a script has written any.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture for the commands: puts stub programs into the test's folder and a stub opener at the
// head of PATH, and offers helpers to send a command and look at what came of it.
class MainWindowCommands : public MainWindowTest {
protected:
    // The base class goes first, because the scripts are written into its tmp folder.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The companion programs and the desktop's opener write down their
        // name, their working folder and their argument.
        const fs::path bin = tmp / "desktop";
        fs::create_directories(bin);
        // The stream is a temporary, closed at the end of its statement, so the script is complete
        // before it is made executable.
        const auto script = [](const fs::path& file, const std::string& body) {
            std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
            fs::permissions(file, fs::perms::owner_all);
        };
        // Each script appends one line, its name and the folder it was started in, such as
        // "Callbox /some/folder". Appending keeps the lines of earlier commands.
        for (const char* name : {"Callbox", "Docshot", "KVScrnRecorder", "Encoder", "Live", "RyStreamConv", "Freshen",
                                 "RyAudioCap", "RyCap"})
            script(tmp / name, "echo \"" + std::string(name) + " $(pwd)\" >> '" + (tmp / "started.txt") + "'");
        // Writes down the first argument only: the address or file the client wants opened.
        script(bin / "xdg-open", "echo \"$1\" >> '" + (tmp / "opened.txt") + "'");
        // getenv gives null when PATH is unset, and a std::string must not be made from null.
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        // In front of the old PATH, so that this xdg-open is found before an installed one while
        // the shell's tools stay reachable.
        setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }
    // The client goes down first, still with the stub opener in PATH; the old PATH comes back
    // after that.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        setenv("PATH", m_path.c_str(), 1);
    }

    // ProcessEvent runs the handler before it returns, so effects that are not posted or left to
    // another process can be checked on the next line.
    void Command(int id)
    {
        wxCommandEvent ev(wxEVT_BUTTON, id);
        Wnd().GetEventHandler()->ProcessEvent(ev);
    }
    // The modal dialog a command opens, ended by the watcher.
    CModalSeen ModalOf(int id)
    {
        CModalSeen seen;
        // Armed before the command: Command blocks in the dialog's loop, and only the watcher can
        // end it.
        CloseModalWhenUp(seen);
        Command(id);
        return seen;
    }
    // Puts the window into the narrow layout, so that a pane seen afterwards was brought up by the
    // command under test.
    void Narrow()
    {
        if (Wnd().IsWideLayout())
            Wnd().ToggleWideLayout();
    }
    // The layout is tested first, so in the narrow layout the pane is not touched.
    bool OfficePaneShown() { return Wnd().IsWideLayout() && Wnd().GetOfficePane()->IsShown(); }
    // Searches the whole file, including lines from earlier commands. That works because each
    // companion name belongs to a single row of the table.
    bool Started(const std::string& line) { return ReadText(tmp / "started.txt").find(line) != std::string::npos; }
    bool Opened(const std::string& line) { return ReadText(tmp / "opened.txt").find(line) != std::string::npos; }

    // PATH as it was before SetUp, for TearDown to put back.
    std::string m_path;
};

// Runs the whole table in one signed-in session. The rows build on each other, so their order is
// part of the test.
TEST_F(MainWindowCommands, EveryCommandOfTheTableReachesItsHandler)
{
    // The address that command 1130 is expected to hand to the desktop's opener.
    WriteIni({.extra = "[Url]\nService=http://127.0.0.1:1\n"});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    CTelvoraDlg& wnd = Wnd();
    CShellCommands& commands = *wnd.GetShellCommands();
    const std::wstring product = GetSkinString(2071);
    const std::string app = tmp.Path();

    struct Row {
        int id;
        std::function<void()> check;
    };
    // A count of exactly 1 also catches a command that opens no dialog or a second one after the
    // first.
    const auto modal = [this](int id, const std::wstring& title) {
        const CModalSeen seen = ModalOf(id);
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.title, title);
    };
    const auto notice = [this](int id, const std::wstring& text) {
        Command(id);
        EXPECT_EQ(Wnd().GetLastNotice(), text);
    };
    // The script runs as a process of its own, so its line is waited for. With inAppFolder the
    // line must name the application folder (1125: "RyAudioCap" and that folder), otherwise the
    // test's own current folder (2014: "Callbox" and that one). A timeout prints all that was
    // started.
    const auto companion = [this, app](int id, const std::string& name, bool inAppFolder) {
        Command(id);
        const std::string line = name + " " + (inAppFolder ? app : fs::current_path().string());
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Started(line); })) << ReadText(tmp / "started.txt");
    };
    // Checked without waiting: the panel has to be switched by the time the command returns.
    const auto panel = [this, &commands](int id, MainPanel shown) {
        Command(id);
        EXPECT_EQ(commands.GetShownPanel(), shown);
    };
    // Narrowed first, as an earlier row may have left the wide layout with its pane open.
    const auto officePane = [this](int id) {
        Narrow();
        Command(id);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return OfficePaneShown(); }));
    };
    // Commands whose plug-in or library is absent, and the idle ids: nothing
    // opens and nothing is said.
    const auto nothing = [this](int id) {
        const std::wstring before = Wnd().GetLastNotice();
        const std::size_t windows = wxTopLevelWindows.size();
        Command(id);
        // Waits until the client has settled, so that a window or notice that comes late is still
        // caught by the comparisons below.
        EXPECT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
        EXPECT_EQ(Wnd().GetLastNotice(), before);
        EXPECT_EQ(wxTopLevelWindows.size(), windows);
    };

    // Order matters here. 2057 sets the language back to Chinese before the later rows that expect
    // Chinese titles, 2005 hides the window that 32913 brings back, and 2004 signs out, so it
    // stands near the end with only 2006, the quit, after it.
    const std::vector<Row> rows = {
        {2014, [&] { companion(2014, "Callbox", false); }},
        {2015, [&] { companion(2015, "Docshot", false); }},
        {2063, [&] { companion(2063, "KVScrnRecorder", false); }},
        {2067, [&] { companion(2067, "Encoder", false); }},
        {2069, [&] { companion(2069, "Live", false); }},
        {2083, [&] { companion(2083, "RyStreamConv", false); }},
        {2018, [&] { companion(2018, "Freshen", false); }},
        {1125, [&] { companion(1125, "RyAudioCap", true); }},
        {1126, [&] { companion(1126, "RyCap", true); }},
        {2007,
         [&] {
             // The menu bar's item carries the check while the window is on top.
             CMenu* menu = GetSkinMenu(L"CMainWnd");
             // A failed ASSERT leaves only this row's lambda; the loop goes on with the next row.
             ASSERT_NE(menu, nullptr);
             const auto checked = [&] {
                 // The flags are brought up to date before they are read, since the item may still
                 // show the state from the last time the menu was used.
                 UpdateMenuCommandUI(menu, &wnd);
                 const CMenuItem* item = menu->FindCommand(2007);
                 return item && (item->flags & MF_CHECKED) != 0;
             };
             Command(2007);
             EXPECT_TRUE(wnd.GetWindowStyleFlag() & wxSTAY_ON_TOP);
             EXPECT_TRUE(commands.IsTopMost());
             EXPECT_TRUE(checked());
             // The second press takes the style away again, so the later rows run with a window
             // that is not kept on top.
             Command(2007);
             EXPECT_FALSE(wnd.GetWindowStyleFlag() & wxSTAY_ON_TOP);
             EXPECT_FALSE(checked());
         }},
        {2009,
         [&] {
             Command(2009);
             EXPECT_TRUE(kvtest::WaitUntil([&] { return commands.GetShownPanel() == PANEL_VODOZAD; }));
             EXPECT_EQ(wnd.GetTabBar()->Model().GetSelected(), static_cast<unsigned>(IDC_TAB_VODOZAD));
         }},
        {2010,
         [&] {
             const CModalSeen seen = ModalOf(2010);
             EXPECT_EQ(seen.title, L"选项");
             EXPECT_EQ(seen.page, CTelvoraDlg::PAGE_NETWORK);
         }},
        {2011, [&] { modal(2011, L"音频调节向导"); }},
        {20778, [&] { modal(20778, L"音频调节向导"); }},
        {2012, [&] { modal(2012, L"视频调节向导"); }},
        {20779, [&] { modal(20779, L"视频调节向导"); }},
        {2013, [&] { notice(2013, L"文件管理器暂未提供"); }},
        {2016, [&] { nothing(2016); }},
        {20777, [&] { nothing(20777); }},
        {2017, [&] { modal(2017, L"关于 " + product); }},
        {2019,
         [&] {
             ASSERT_NE(wnd.GetLogWindow(), nullptr);
             EXPECT_FALSE(wnd.GetLogWindow()->IsShown());
             Command(2019);
             EXPECT_TRUE(kvtest::WaitUntil([&] { return wnd.GetLogWindow()->IsShown(); }));
             // Hidden again so that the log window does not stay up during the rows that follow.
             wnd.GetLogWindow()->Hide();
         }},
        {2020, [&] { nothing(2020); }},
        {2073,
         [&] {
             // The service pane, a co-browsing window, comes up in the area.
             Narrow();
             Command(2073);
             EXPECT_TRUE(kvtest::WaitUntil([&] {
                 wxWindow* pane = Wnd().GetPaneWindow(PANE_SERVICE);
                 return pane && pane->IsShownOnScreen();
             }));
         }},
        {2075, [&] { nothing(2075); }},
        {2076, [&] { nothing(2076); }},
        {2082, [&] { officePane(2082); }},
        {2024, [&] { nothing(2024); }},
        {2032, [&] { nothing(2032); }},
        {32796, [&] { nothing(32796); }},
        {32807, [&] { nothing(32807); }},
        {2025,
         [&] {
             Command(2025);
             EXPECT_TRUE(wnd.SkinCommands()->IsChecked(ID_SKIN_NONE));
         }},
        {2070,
         [&] {
             Command(2070);
             EXPECT_TRUE(wnd.SkinCommands()->IsChecked(ID_SKIN_BLUESTREAK));
         }},
        {2058,
         [&] {
             Command(2058);
             EXPECT_TRUE(wnd.SkinCommands()->IsChecked(ID_LANG_EN));
         }},
        {2059,
         [&] {
             Command(2059);
             EXPECT_TRUE(wnd.SkinCommands()->IsChecked(ID_LANG_JP));
         }},
        {2057,
         [&] {
             Command(2057);
             EXPECT_TRUE(wnd.SkinCommands()->IsChecked(ID_LANG_CHS));
         }},
        {2028, [&] { panel(2028, PANEL_GROUP); }},
        {2029, [&] { panel(2029, PANEL_VODOZAD); }},
        {2030, [&] { panel(2030, PANEL_DEPART); }},
        {2065, [&] { panel(2065, PANEL_SIPPHONE); }},
        {2066, [&] { panel(2066, PANEL_MC); }},
        {2027, [&] { panel(2027, PANEL_USER); }},
        {2068, [&] { nothing(2068); }},
        {2077, [&] { officePane(2077); }},
        {2078, [&] { officePane(2078); }},
        {2079, [&] { officePane(2079); }},
        {33005, [&] { officePane(33005); }},
        {2080, [&] { modal(2080, L"发送短信"); }},
        {2081, [&] { nothing(2081); }},
        {1116, [&] { nothing(1116); }},
        {1130,
         [&] {
             Command(1130);
             EXPECT_TRUE(kvtest::WaitUntil([&] { return Opened("http://127.0.0.1:1"); }));
         }},
        {32930,
         [&] {
             Command(32930);
             EXPECT_TRUE(
                 kvtest::WaitUntil([&] { return Opened(app + "/help/QOVIMS统一通讯平台(Sorvak)客户端使用手册.CHM"); }));
         }},
        {20780,
         [&] {
             // Command 32930 has already logged the same manual. Without the removal its old line
             // would satisfy this check, whatever 20780 does.
             fs::remove(tmp / "opened.txt");
             Command(20780);
             EXPECT_TRUE(kvtest::WaitUntil([&] { return Opened("客户端使用手册.CHM"); }));
         }},
        {32847, [&] { modal(32847, L"查找好友"); }},
        {33003,
         [&] {
             // The history window, on the own user: nobody's lines.
             Command(33003);
             CDlgMsgHistroy* history = GetMsgHistroyWindow(wnd.Contacts().GetMsgHistory());
             ASSERT_NE(history, nullptr);
             EXPECT_EQ(history->GetTitle(), L"历史消息记录");
             history->Close();
             // Closing has to clear the lookup at once, so that the next request cannot be given a
             // closed window.
             EXPECT_EQ(GetMsgHistroyWindow(wnd.Contacts().GetMsgHistory()), nullptr);
         }},
        {33004, [&] { modal(33004, L"查找好友"); }},
        {32772,
         [&] {
             // The login window is brought up first, as otherwise the check that it is hidden
             // would hold without the command doing anything.
             wnd.ShowLoginWindow();
             Command(32772);
             EXPECT_FALSE(wnd.GetLoginWindow()->IsShown());
         }},
        {2005,
         [&] {
             Command(2005);
             EXPECT_TRUE(commands.IsHiddenToTray());
             EXPECT_FALSE(wnd.IsShown());
         }},
        {32913,
         [&] {
             Command(32913);
             EXPECT_FALSE(commands.IsHiddenToTray());
             EXPECT_TRUE(kvtest::WaitUntil([&] { return wnd.IsShown(); }));
         }},
        {2004,
         [&] {
             Command(2004);
             // DoLogout runs within the command, so the session is idle as soon as the command
             // returns.
             EXPECT_EQ(wnd.GetSessionState(), CTelvoraDlg::SESSION_IDLE);
             EXPECT_TRUE(kvtest::WaitUntil([&] { return wnd.GetLoginWindow()->IsShown(); }));
         }},
        {2006,
         [&] {
             Command(2006);
             // The test's host counts the request to quit instead of ending the process, so the
             // test can still finish normally.
             EXPECT_EQ(host.quits, 1);
         }},
    };
    for (const Row& row : rows) {
        // Puts the command's id into every failure message of its row, as the checks are shared
        // between rows.
        SCOPED_TRACE("command " + std::to_string(row.id));
        row.check();
    }
}

// Runs act on the search wizard once it is up and modal, then ends it; the
// modal loop runs the posted tries.
void WhenWizardUp(std::function<void(CSearchWizard&)> act, int tries = 400)
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* wizard = dynamic_cast<CSearchWizard*>(w); wizard && wizard->IsModal()) {
            // act runs while the wizard is still modal. Ending it afterwards is what lets the
            // blocked Command return.
            act(*wizard);
            wizard->EndModal(wxID_CANCEL);
            return;
        }
    // 400 tries with a pause of 5 ms give the wizard about 2 seconds at the least. After that the
    // search stops without a report, so the caller must count whether act ran.
    if (tries > 0)
        wxTheApp->CallAfter([act = std::move(act), tries]() mutable {
            wxMilliSleep(5);
            WhenWizardUp(std::move(act), tries - 1);
        });
}

// Both commands open the same wizard class. The purpose it was given, and what its add button
// does, tell them apart.
TEST_F(MainWindowCommands, TheSearchCommandsOpenTheWizardForTheirPurposes)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    struct Row {
        int id;
        SEARCH_PURPOSE purpose;
        std::wstring notice;  // after "添加" with a found user checked; empty: none
    };
    const std::vector<Row> rows = {
        {32847, SEARCH_CHOOSE_USERS, L"添加会议成员暂未提供，添加好友请用好友列表菜单中的“添加好友”"},
        {33004, SEARCH_ADD_FRIEND, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("command " + std::to_string(row.id));
        const std::wstring before = Wnd().GetLastNotice();
        int seen = 0;
        // Starts as the value the first row does not expect, so that row passes only if the
        // purpose was really read from the wizard; seen covers the second row.
        SEARCH_PURPOSE purpose = SEARCH_ADD_FRIEND;
        WhenWizardUp([&](CSearchWizard& wizard) {
            ++seen;
            purpose = wizard.Purpose();
            tagUserInfo bob;
            bob.userid = CStandinHarness::Demo("bob").uid;
            bob.username = "bob";
            // The found user is handed to the wizard directly, with no search sent to the server.
            wizard.ShowPage(wizard.ResultPage());
            wizard.AddSearchResult(bob);
            if (wizard.ResultPage()->List()->GetItemCount() > 0 && purpose == SEARCH_CHOOSE_USERS) {
                wizard.ResultPage()->List()->CheckItem(0, true);
                // Leads to the chooseRoom service of ShowSearchWizard, which shows the notice and
                // returns no room, so no member is added.
                wizard.ResultPage()->OnAdd();
            }
        });
        Command(row.id);
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(purpose, row.purpose);
        // An empty notice in the row means that the last notice must not change. For 33004 that is
        // still the text the first row left behind.
        EXPECT_EQ(Wnd().GetLastNotice(), row.notice.empty() ? before : row.notice);
    }
}

TEST_F(MainWindowCommands, TheSystemMenusAboutItemOpensTheAboutBox)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    CMenu menu;
    Wnd().BuildSystemMenu(menu);
    const int n = menu.GetMenuItemCount();
    // The two entries looked at below, the separator and the about item, must exist before they
    // are fetched by n - 2 and n - 1.
    ASSERT_GE(n, 2);
    EXPECT_TRUE(menu.GetItem(n - 2)->IsSeparator());
    EXPECT_EQ(menu.GetItem(n - 1)->id, CTelvoraDlg::IDM_ABOUTBOX);
    EXPECT_EQ(menu.GetItem(n - 1)->text, L"关于 " + GetSkinString(2071) + L"(&A)...");

    CModalSeen seen;
    CloseModalWhenUp(seen);
    // Posted, so the box opens only when WaitUntil runs the event loop. OnSysCommand masks the
    // command with 0xFFF0 before it compares, so the id must have its low four bits clear.
    Wnd().PostSysCommand(CTelvoraDlg::IDM_ABOUTBOX);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return seen.count == 1; }));
    EXPECT_EQ(seen.title, L"关于 " + GetSkinString(2071));
}

// Starts the client twice, with the setting on and then off, and compares one forced line with one
// unforced line each time.
TEST_F(MainWindowCommands, TheUserLogWindowGetsTheShellsLinesAsTheSettingSays)
{
    for (bool showLog : {true, false}) {
        SCOPED_TRACE(showLog ? "ShowLog on" : "ShowLog off");
        WriteIni({});
        if (!showLog) {
            std::string ini = IniText();
            // "ShowLog=1" is nine characters long. Should the INI text lack it, find gives npos
            // and replace throws, so the test cannot go on with the setting still on.
            ini.replace(ini.find("ShowLog=1"), 9, "ShowLog=0");
            std::ofstream(tmp / "VUVIVI.INI") << ini;
        }
        ASSERT_TRUE(StartClient());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
        CHListBox* list = Wnd().GetLogWindow()->GetList();
        // The node server's answer is always written; other lines only with
        // the setting on.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return list->GetCount() >= 1; }));
        const std::wstring first = list->GetText(0);
        EXPECT_NE(first.find(L"C2N服务分配的C2S服务器为：127.0.0.1:"), std::wstring::npos);
        // The stamp is 11 characters long, as in "(12:34:56):". The colons of the time are at 3
        // and 6 and the closing "):" at 9 and 10, so a shorter line must stop the test here.
        ASSERT_GE(first.size(), 11u);
        // "(%H:%M:%S):" before the text.
        EXPECT_EQ(first[0], L'(');
        EXPECT_EQ(first[3], L':');
        EXPECT_EQ(first[6], L':');
        EXPECT_EQ(first.substr(9, 2), L"):");
        const int before = list->GetCount();
        // The text differs between the rounds, so the line logged in the first cannot be taken for
        // one of the second.
        const std::wstring line = showLog ? L"an unforced line, shown" : L"an unforced line, dropped";
        Wnd().OnLogText(line, false);
        EXPECT_EQ(list->GetCount(), showLog ? before + 1 : before);
        // With the setting off OnLogText returns before it reaches the host's log, so the line
        // must be missing there as well as in the window.
        EXPECT_EQ(host.LogHas(line), showLog);
        // The first client is shut down and dropped completely before the next round writes a new
        // INI and starts another.
        app->ExitInstance();
        app.reset();
        EXPECT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    }
}

TEST_F(MainWindowCommands, CustomReplyOfThePresenceMenuOpensTheOptionsOnTheReplyPage)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    CModalSeen seen;
    // The user's keys in the real presence menu: the away entry by its
    // mnemonic, the last entry of its submenu ("自定义..."), Enter; then the
    // sheet comes up.
    wxUIActionSimulator sim;
    // The watcher is armed in the last step, after Enter has picked the entry, so that it meets
    // the options sheet and not the menu.
    CKeySteps keys({[&] { sim.Char('a'); }, [&] { sim.Char(WXK_END); }, [&] { sim.Char(WXK_RETURN); },
                    [&] { CloseModalWhenUp(seen); }});
    Wnd().GetTitlePanel()->OnUserButton();
    // The keys arrive by timer, so the sheet may come up only after OnUserButton has returned.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return seen.count == 1; }));
    EXPECT_EQ(seen.title, L"选项");
    EXPECT_EQ(seen.page, CTelvoraDlg::PAGE_REPLIES);
    // ShowOptionsPage clears its sheet pointer after the modal loop; a pointer left behind would
    // make the next request select a page in a sheet that is gone.
    EXPECT_FALSE(Wnd().IsOptionPagesOpen());
}

TEST_F(MainWindowCommands, ASecondRequestSelectsItsPageInTheOpenSheetAndLogoutClosesIt)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    int pageAfterSecond = -1;
    int sheets = 0;
    // Queued before the sheet opens and run by its modal loop. The captured locals stay alive, as
    // the outer ShowOptionsPage call does not return until the sheet ends.
    wxTheApp->CallAfter([&] {
        sheets = static_cast<int>(std::count_if(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), [](wxWindow* w) {
            return dynamic_cast<TreePropSheet::CTreePropSheet*>(w) != nullptr;
        }));
        // The picture page, asked for while the sheet is up on the network
        // page, then the log-out, which ends the sheet.
        Wnd().ShowOptionsPage(CTelvoraDlg::PAGE_PICTURE);
        // -1 stands for no open sheet, which is no page index and so fails the comparison below.
        pageAfterSecond = Wnd().GetOptionsSheet() ? Wnd().GetOptionsSheet()->GetActiveIndex() : -1;
        // The logout only posts the close, so the sheet is still up when this call returns and
        // ends on a later turn of its loop.
        Wnd().DoLogout();
    });
    EXPECT_EQ(Wnd().ShowOptionsPage(CTelvoraDlg::PAGE_NETWORK), IDCANCEL);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(pageAfterSecond, CTelvoraDlg::PAGE_PICTURE);
    EXPECT_FALSE(Wnd().IsOptionPagesOpen());
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);
}

// The wizards from the menu: Finish writes their section, Cancel and a
// logout while one is up write nothing.
class MainWindowWizards : public MainWindowCommands {
protected:
    // One wizard: its title, two command ids that both open it, and the INI section and key that
    // Finish must write.
    struct Row {
        const wchar_t* title;
        int command, second;
        const char* section;
        const char* key;
    };
    // Three runs on one INI, in this order: cancel, logout, finish. The finish comes last because
    // it writes the section whose absence the first two runs check.
    void Check(const Row& row)
    {
        WriteIni({});
        ASSERT_TRUE(StartClient());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
        // Finds the wizard by title among the modal ones and gives null when there is none. The
        // cast in the last return is needed because all returns of the lambda must have the same
        // type.
        const auto wizard = [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* wz = dynamic_cast<wxWizard*>(w); wz && wz->IsModal() && wz->GetTitle() == row.title)
                    return wz;
            return static_cast<wxWizard*>(nullptr);
        };
        // Sends the click to the button itself, so the wizard handles it as it would a user's
        // press. The button must exist, as FindWindow's result is used unchecked.
        const auto press = [](wxWizard* wz, int id) {
            wxCommandEvent ev(wxEVT_BUTTON, id);
            ev.SetEventObject(wz->FindWindow(id));
            wz->FindWindow(id)->GetEventHandler()->ProcessEvent(ev);
        };
        // Queues the action, then sends the command, which blocks until the wizard ends.
        // Afterwards no wizard with that title may be left.
        const auto run = [&](int command, const std::function<void(wxWizard*)>& end) {
            bool seen = false;
            wxTheApp->CallAfter([&] {
                seen = kvtest::WaitUntil([&] { return wizard() != nullptr; });
                if (seen)
                    end(wizard());
            });
            Command(command);
            EXPECT_TRUE(seen);
            EXPECT_EQ(wizard(), nullptr);
        };
        // If the section were there from the start, the checks for its absence would fail for the
        // wrong reason and the last one would prove nothing.
        ASSERT_EQ(IniText().find(row.section), std::string::npos);

        run(row.command, [&](wxWizard* wz) { press(wz, wxID_CANCEL); });
        EXPECT_EQ(IniText().find(row.section), std::string::npos);

        // Uses the second id, so both menu entries are covered. DoLogout closes the wizard by its
        // title, and the run then gives a result that is not saved.
        run(row.second, [&](wxWizard*) { Wnd().DoLogout(); });
        EXPECT_EQ(IniText().find(row.section), std::string::npos);
        EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_IDLE);

        // To the last page, then Finish.
        run(row.command, [&](wxWizard* wz) {
            while (wz->HasNextPage(wz->GetCurrentPage())) {
                wxWizardPage* at = wz->GetCurrentPage();
                press(wz, wxID_FORWARD);
                // Waits for the page to change before the next press; without it the loop could
                // press again while the old page is still current.
                kvtest::WaitUntil([&] { return wz->GetCurrentPage() != at; });
            }
            // On the last page the same button id is Finish. A wizard of three pages thus gets two
            // presses in the loop and this third one.
            press(wz, wxID_FORWARD);
        });
        const std::string ini = IniText();
        EXPECT_NE(ini.find(row.section), std::string::npos) << ini;
        EXPECT_NE(ini.find(row.key), std::string::npos) << ini;
    }
};

TEST_F(MainWindowWizards, AudioFinishSavesCancelAndLogoutDoNot)
{
    // The title must also match the one DoLogout looks for, or the run that signs out would not
    // end.
    Check({L"音频调节向导", 2011, 20778, "[Audio]", "AudioCodec="});
}

TEST_F(MainWindowWizards, VideoFinishSavesCancelAndLogoutDoNot)
{
    Check({L"视频调节向导", 2012, 20779, "[Video]", "VideoCodec="});
}

TEST_F(MainWindowCommands, AtStartUpTheImageListsAreCutFromTheShippedPictures)
{
    // The pictures beside the program, as they ship.
    const fs::path languages = fs::path(tmp.Path()) / "Languages";
    // The pictures must be in place before StartClient, since the lists are filled while the
    // client starts.
    fs::create_directories(languages);
    for (const char* file : {"qov_imglist.bmp", "qov_32x32.bmp"})
        fs::copy_file(fs::path(KV_BIN_DIR) / "Languages" / file, languages / file);
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    EXPECT_EQ(Wnd().GetImageList16().GetImageCount(), 23);
    EXPECT_EQ(Wnd().GetImageList32().GetImageCount(), 28);
    // The magenta around each picture is transparent.
    const wxImage* first = Wnd().GetImageList16().GetImage(0);
    ASSERT_NE(first, nullptr);
    // Transparency can come from an alpha channel or from a mask colour; either will do, but
    // without both the corner pixel could not be transparent.
    ASSERT_TRUE(first->HasAlpha() || first->HasMask());
    EXPECT_TRUE(first->IsTransparent(0, 0));
    // Without the pictures the lists stay empty.
    app->ExitInstance();
    app.reset();
    // Deleted only after the first client is gone, so that the second start finds no pictures. The
    // INI stays as it was.
    fs::remove_all(languages);
    ASSERT_TRUE(StartClient());
    EXPECT_EQ(Wnd().GetImageList16().GetImageCount(), 0);
    EXPECT_EQ(Wnd().GetImageList32().GetImageCount(), 0);
}

TEST_F(MainWindowCommands, TheTrayTipIsTheProductNameFromStartUpAndFollowsTheSignIn)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    const std::wstring product = GetSkinString(2071);
    ASSERT_NE(Wnd().GetTray(), nullptr);
    // The picture is set after the tip at start-up; the tip stays.
    EXPECT_EQ(Wnd().GetTray()->GetTip(CTelvoraDlg::TRAY_ICON_ID), product);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    // CompleteLogin sets this tip before it marks the session as logged in. With a product "P" and
    // a user shown as "Bob" it reads "P:Bob".
    EXPECT_EQ(Wnd().GetTray()->GetTip(CTelvoraDlg::TRAY_ICON_ID), product + L":" + Wnd().GetLocalDisplayName());
}

TEST_F(MainWindowCommands, TheTrayMenuIsASkinnedMenuWithTheSessionsStates)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    std::vector<std::pair<UINT, UINT>> entries;  // id, flags
    std::wstring aboutText;
    wxUIActionSimulator sim;
    // The first step copies the entries while the menu is up, since the tracker exists only that
    // long; the second closes it with Escape.
    CKeySteps keys({[&] {
                        // Only the skin library's own menus are tracked here.
                        if (CMenuTracker* menu = GetTrackedMenu()) {
                            const CMenu& m = *menu->GetLevel(0).menu;
                            for (int i = 0; i < m.GetMenuItemCount(); ++i)
                                entries.emplace_back(m.GetItem(i)->id, m.GetItem(i)->flags);
                            // The cast is there only because FindCommand is called on a menu that
                            // is not const; nothing but the text is read.
                            if (const CMenuItem* about = const_cast<CMenu&>(m).FindCommand(2017))
                                aboutText = about->text;
                        }
                    },
                    [&] { sim.Char(WXK_ESCAPE); }});
    // A made-up tray event stands for the right click, so the test needs no real tray area on the
    // desktop.
    wxCommandEvent click(kvEVT_TRAY, CTelvoraDlg::TRAY_CALLBACK);
    click.SetInt(TRAY_RBUTTONDOWN);
    Wnd().GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return keys.Done() && !GetTrackedMenu(); }));
    // Has to hold before the entries are indexed. It also fails when the menu was never tracked,
    // as the list is then empty.
    ASSERT_EQ(entries.size(), 17u);
    EXPECT_EQ(entries[0].first, 32772u);
    EXPECT_TRUE(entries[0].second & MF_GRAYED);  // signed in: no second login
    EXPECT_EQ(entries[1].first, 2004u);
    EXPECT_FALSE(entries[1].second & MF_GRAYED);
    EXPECT_EQ(aboutText, L"关于 " + GetSkinString(2071) + L"(B)...");
    // Closing the menu with Escape must not run any of its commands, the logout among them.
    EXPECT_EQ(Wnd().GetSessionState(), CTelvoraDlg::SESSION_LOGGED_IN);
}

}  // namespace
