// The window's own commands: companion programs through a fake launcher, the
// tray menu and clicks by sign-in state, hiding to the tray, coming back,
// the main column's panels.
#include <algorithm>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HostFakes.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ShellCommands.h"

namespace {

// One recorded StartProgram call. The defaulted equality compares program, arguments and folder
// together, so an expected row matches only when all three agree, including an empty argument list
// or folder.
struct Launch {
    std::wstring program;
    std::vector<std::wstring> args;
    std::wstring folder;
    bool operator==(const Launch&) const = default;
};

// Stands in for the desktop: requests are stored and nothing runs. Both lists keep growing until a
// test clears them.
class FakeLauncher : public IProgramLauncher {
public:
    std::vector<Launch> started;
    std::vector<std::wstring> opened;
    bool StartProgram(const std::wstring& p, const std::vector<std::wstring>& a, const std::wstring& f) override
    {
        // The request is stored before failure is reported, so a test can check what was asked for
        // although no program started.
        started.push_back({p, a, f});
        return false;  // a missing program; the window shows nothing
    }
    bool OpenWithDesktop(const std::wstring& t) override
    {
        opened.push_back(t);
        return true;
    }
};

// Writes each call as text into the CallLog that the other fakes also receive, so a test can check
// the order of calls across window, contacts, plug-ins and view with one comparison.
class FakeCommandView : public IShellCommandView {
public:
    explicit FakeCommandView(CallLog& log) : m_log(log) {}
    std::vector<TrayMenuItem> lastMenu;
    // The last state given to ShowPanel for each panel, indexed directly by the panel value, which
    // must therefore stay within 0 to 4.
    bool panels[5] = {};
    void ShowPanel(MainPanel p, bool s) override
    {
        panels[p] = s;
        m_log.push_back("view.ShowPanel " + std::to_string(p) + (s ? " 1" : " 0"));
    }
    void NavigateTabPage(const std::wstring& a) override
    {
        // Each wide character is narrowed to one char, which keeps the text intact as long as the
        // address is plain ASCII, as in these tests.
        m_log.push_back("view.NavigateTabPage " + std::string(a.begin(), a.end()));
    }
    void BringToForeground() override { m_log.push_back("view.BringToForeground"); }
    void TrackTrayMenu(const std::vector<TrayMenuItem>& items) override
    {
        // Keeps a copy, so entries can be checked after the call has returned; only the newest
        // menu is held.
        lastMenu = items;
        m_log.push_back("view.TrackTrayMenu");
    }
    // The tray menu's about entry is expected to contain this name.
    std::wstring GetProductName() override { return L"QOV"; }
    void ShowAbout() override { m_log.push_back("view.ShowAbout"); }
    void ShowLogWindow() override { m_log.push_back("view.ShowLogWindow"); }
    void ShowSmsDialog() override { m_log.push_back("view.ShowSmsDialog"); }
    void ShowOptionsPage(int page) override { m_log.push_back("view.ShowOptionsPage " + std::to_string(page)); }
    void ShowSearchWizard(const std::wstring& keyword, int mode) override
    {
        // The quotes make an empty keyword visible: an empty keyword with mode 0 is logged as ''
        // 0.
        m_log.push_back("view.ShowSearchWizard '" + std::string(keyword.begin(), keyword.end()) + "' " +
                        std::to_string(mode));
    }
    void DoAudioSettingWizard() override { m_log.push_back("view.DoAudioSettingWizard"); }
    void DoVideoSettingWizard() override { m_log.push_back("view.DoVideoSettingWizard"); }
    void ClickTabButton(int id) override { m_log.push_back("view.ClickTabButton " + std::to_string(id)); }
    void PostTitlePanelCommand(int id) override { m_log.push_back("view.PostTitlePanelCommand " + std::to_string(id)); }
    void PressTitlePanelButton(int id) override { m_log.push_back("view.PressTitlePanelButton " + std::to_string(id)); }

private:
    CallLog& m_log;
};

// Answers with false, zeros and empty rectangles and logs nothing, so calls from the plug-in host
// to this view never disturb the log comparisons.
class NullAreaView : public IPluginAreaView {
public:
    void CheckPaneButton(int) override {}
    bool IsPaneShown(PluginPane) override { return false; }
    void ShowPane(PluginPane, bool) override {}
    void NavigateOffice(const std::wstring&) override {}
    void SetWeatherLabel(const std::wstring&, std::uint32_t, const std::wstring&) override {}
    PaneRect GetMainRect() override { return {}; }
    PaneRect GetDesktopRect() override { return {}; }
    int GetCursorX() override { return 0; }
    // Leaves both size variables as the caller set them.
    void GetWindowSize(wxWindow*, int&, int&) override {}
    void ShowWindowAt(wxWindow*, int, int) override {}
    void ShowCentredOnParent(wxWindow*) override {}
    void ShowWindow(wxWindow*) override {}
    void PostP2PAddress() override {}
};

// GoogleTest builds a new fixture for each test, so no log entry, session state or hidden flag
// carries over. Members are constructed from top to bottom and destroyed in reverse: the log has
// to come before the fakes that refer to it, and the commands object last, since it is built from
// nearly all the others.
struct CommandsFixture : ::testing::Test {
    CallLog log;
    CHeadlessLoop loop;
    FakeWindow window{log};
    FakeContacts contacts{log};
    FakeVodozad vodozad{log};
    // Also handed to the commands object. The panel test changes its pointers after construction,
    // so they have to be read when a command runs, not once at start.
    CPluginSet plugins;
    NullAreaView area;
    CPluginHost pluginHost{window, contacts, vodozad, plugins, area, loop, CPluginHostContext{}};
    FakeLauncher launcher;
    FakeCommandView view{log};
    // The folder ends in a slash, and the expected program paths are simply this text plus the
    // program name.
    CShellCommands commands{window,   contacts, plugins,      pluginHost,
                            launcher, view,     L"/opt/qov/", L"http://www.example.com/"};
};

}  // namespace

TEST_F(CommandsFixture, CompanionProgramsStartFromTheApplicationFolder)
{
    // Paired by index with the ids below, so both lists must keep the same order and length. Only
    // the last two programs expect a working folder.
    const Launch rows[] = {
        {L"/opt/qov/Callbox", {}, L""},        {L"/opt/qov/Docshot", {}, L""},
        {L"/opt/qov/KVScrnRecorder", {}, L""}, {L"/opt/qov/Encoder", {}, L""},
        {L"/opt/qov/Live", {}, L""},           {L"/opt/qov/RyStreamConv", {}, L""},
        {L"/opt/qov/Freshen", {}, L""},        {L"/opt/qov/RyAudioCap", {}, L"/opt/qov/"},
        {L"/opt/qov/RyCap", {}, L"/opt/qov/"},
    };
    const int ids[] = {2014, 2015, 2063, 2067, 2069, 2083, 2018, 1125, 1126};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        // Without this the size check would also count launches from earlier rows.
        launcher.started.clear();
        // True is expected although the launcher reports failure, so the result says that the
        // command was recognised, not that the program started.
        EXPECT_TRUE(commands.OnCommand(ids[i])) << ids[i];
        ASSERT_EQ(launcher.started.size(), 1u) << ids[i];
        EXPECT_EQ(launcher.started[0], rows[i]) << ids[i];
    }
    EXPECT_TRUE(log.empty());  // a failed start shows nothing
}

TEST_F(CommandsFixture, HelpAndSiteOpenThroughTheDesktop)
{
    // Two different ids open the same manual; the third opens the site address passed to the
    // fixture.
    commands.OnCommand(32930);
    commands.OnCommand(20780);
    commands.OnCommand(1130);
    EXPECT_EQ(launcher.opened, (std::vector<std::wstring>{L"/opt/qov/help/QOVIMS统一通讯平台(Sorvak)客户端使用手册.CHM",
                                                          L"/opt/qov/help/QOVIMS统一通讯平台(Sorvak)客户端使用手册.CHM",
                                                          L"http://www.example.com/"}));
}

TEST_F(CommandsFixture, TrayMenuEnablingFollowsTheSessionState)
{
    struct Row {
        int state;
        bool loginEnabled, logoutEnabled;
    };
    // State 0 allows only signing in, state 2 only signing out, and state 1 neither.
    const Row rows[] = {{0, true, false}, {1, false, false}, {2, false, true}};
    for (const auto& row : rows) {
        // The state is changed without notifying the commands object, so the menu must be built
        // from the value current at the click.
        window.sessionState = row.state;
        commands.OnTrayNotify(CShellCommands::TRAY_RBUTTONDOWN);
        const auto& menu = view.lastMenu;
        // Stops the test here on a wrong size, because the checks below read fixed positions up to
        // 16.
        ASSERT_EQ(menu.size(), 17u);
        EXPECT_EQ(menu[0].id, 32772);
        EXPECT_EQ(menu[0].text, L"登陆(&L)...");
        EXPECT_EQ(menu[0].enabled, row.loginEnabled) << row.state;
        EXPECT_EQ(menu[1].id, 2004);
        EXPECT_EQ(menu[1].text, L"注销(&N)");
        EXPECT_EQ(menu[1].enabled, row.logoutEnabled) << row.state;
    }
    // Order matters as well as content. Seven of the 17 entries have id 0 and still take up a
    // position, which is why 2007 is at index 3, 2017 at 12 and 2006 at 16.
    const std::vector<int> ids = {32772, 2004, 0, 2007, 0, 2011, 2012, 0, 2010, 0, 32913, 0, 2017, 0, 2018, 0, 2006};
    std::vector<int> got;
    for (const auto& item : view.lastMenu)
        got.push_back(item.id);
    EXPECT_EQ(got, ids);
    EXPECT_EQ(view.lastMenu[12].text, L"关于 QOV(B)...");
    EXPECT_EQ(view.lastMenu[16].text, L"退出系统(&E)");
    EXPECT_FALSE(view.lastMenu[3].checked);
    // Switches topmost on, so the check mark of entry 3 must appear in the next menu. That menu is
    // opened with the left button, which shows the same one as the right.
    commands.OnCommand(2007);
    commands.OnTrayNotify(CShellCommands::TRAY_LBUTTONDOWN);
    EXPECT_TRUE(view.lastMenu[3].checked);
    EXPECT_EQ(log.back(), "view.TrackTrayMenu");
}

TEST_F(CommandsFixture, OtherTrayMouseMessagesDoNothing)
{
    commands.OnTrayNotify(0x0200);  // move
    // Pressing the right button already opens the menu, so a reaction to the release would open it
    // a second time.
    commands.OnTrayNotify(0x0205);  // right button up
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandsFixture, CaptionCloseHidesToTrayWmCloseExits)
{
    // The caption close is reported as handled and only hides the window; nothing asks it to quit.
    EXPECT_TRUE(commands.OnSysCommand(CShellCommands::SC_CLOSE_ID));
    EXPECT_TRUE(commands.IsHiddenToTray());
    EXPECT_EQ(log, (CallLog{"window.HideWithoutActivation"}));
    EXPECT_FALSE(commands.OnSysCommand(CShellCommands::SYS_ABOUT));
    log.clear();
    // The window is still hidden to the tray at this point, and closing must quit all the same.
    commands.OnClose();
    EXPECT_EQ(log, (CallLog{"window.Quit"}));
    log.clear();
    commands.OnCommand(2006);
    EXPECT_EQ(log, (CallLog{"window.Quit"}));
}

TEST_F(CommandsFixture, DoubleClickWhileLoggedOutShowsOnlyTheLoginWindow)
{
    window.sessionState = 0;
    commands.HideToTray();
    // Drops the entry from HideToTray, so the comparison below sees only what the double click
    // causes.
    log.clear();
    commands.OnTrayNotify(CShellCommands::TRAY_LBUTTONDBLCLK);
    EXPECT_EQ(log, (CallLog{"window.HideWithoutActivation", "window.SetLoginWindowShown 1"}));
    // While signed out the main window has to stay hidden, so the flag must survive the double
    // click.
    EXPECT_TRUE(commands.IsHiddenToTray());
    log.clear();
    window.sessionState = 2;
    // The tray menu's own entry for coming back. Once signed in, the login window is hidden first,
    // then the main window is restored and the flag cleared.
    commands.OnCommand(32913);
    EXPECT_EQ(log, (CallLog{"window.SetLoginWindowShown 0", "window.ShowOrRestore"}));
    EXPECT_FALSE(commands.IsHiddenToTray());
}

TEST_F(CommandsFixture, TopMostToggles)
{
    // The first call turns topmost on, so the object must start with it off; the second call turns
    // it off again.
    commands.OnCommand(2007);
    commands.OnCommand(2007);
    EXPECT_EQ(log, (CallLog{"window.SetTopMost 1", "window.SetTopMost 0"}));
}

TEST_F(CommandsFixture, PanelCommandsShowExactlyOnePanel)
{
    FakeSipPhone sip(log);
    FakeMc mc(log);
    struct Row {
        int command;
        MainPanel panel;
    };
    const Row rows[] = {{2027, PANEL_USER},   {2028, PANEL_GROUP},    {2029, PANEL_VODOZAD},
                        {2030, PANEL_DEPART}, {2065, PANEL_SIPPHONE}, {2066, PANEL_MC}};
    // Panel states carry over from row to row, so each command must also hide whatever the
    // previous one showed. The second round repeats all rows with both plug-ins present.
    for (bool withPlugins : {false, true}) {
        plugins.sipPhone = withPlugins ? &sip : nullptr;
        plugins.mc = withPlugins ? &mc : nullptr;
        for (const auto& row : rows) {
            log.clear();
            EXPECT_TRUE(commands.OnCommand(row.command));
            for (int p = PANEL_USER; p <= PANEL_TABIE; ++p)
                EXPECT_EQ(view.panels[p], p == row.panel) << row.command << " panel " << p;
            // Every other panel is hidden before the chosen one shows; a
            // plug-in panel is told only when its plug-in exists.
            CallLog panelCalls;
            // Finding the prefix at position 0 means the entry starts with it. Window calls are
            // left out so that they affect neither the count nor the last entry.
            for (const std::string& e : log)
                if (e.rfind("window.", 0) != 0)
                    panelCalls.push_back(e);
            const bool plugin = row.panel == PANEL_SIPPHONE || row.panel == PANEL_MC;
            // Five calls go to the view's panels, and each of the two plug-ins adds one when
            // present, which gives seven.
            EXPECT_EQ(panelCalls.size(), withPlugins ? 7u : 5u) << row.command;
            const std::string shown = row.panel == PANEL_SIPPHONE ? "sip.ShowWindow 1"
                                      : row.panel == PANEL_MC     ? "mc.Show 1"
                                                              : "view.ShowPanel " + std::to_string(row.panel) + " 1";
            if (!plugin || withPlugins) {
                ASSERT_FALSE(panelCalls.empty());
                EXPECT_EQ(panelCalls.back(), shown) << row.command;
            } else {
                // With the plug-in absent, its panel command still hides the others but must not
                // log a show call for it.
                EXPECT_EQ(std::count(panelCalls.begin(), panelCalls.end(), shown), 0) << row.command;
            }
            // Counted in the full log, since the filtered list has dropped the window calls. The
            // list is requested once for its own panel and not for the others.
            EXPECT_EQ(std::count(log.begin(), log.end(), "window.RequestVodozadList 0"),
                      row.panel == PANEL_VODOZAD ? 1 : 0)
                << row.command;
        }
    }
    log.clear();
    // The panel is shown before the address is loaded, so navigation must be the last entry.
    commands.ShowTabPage(L"http://tab.example/");
    EXPECT_TRUE(view.panels[PANEL_TABIE]);
    EXPECT_EQ(log.back(), "view.NavigateTabPage http://tab.example/");
}

TEST_F(CommandsFixture, MessageHistoryAndIdleCommands)
{
    commands.OnCommand(33003);
    EXPECT_EQ(log, (CallLog{"contacts.ShowMessageHistory 100"}));
    log.clear();
    // These ids have no visible effect but must still be reported as handled.
    for (int id : {2024, 2032, 32796, 32807})
        EXPECT_TRUE(commands.OnCommand(id));
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandsFixture, DialogCommandsAskTheWindowForTheirDialog)
{
    struct Row {
        int command;
        const char* call;
    };
    // Some ids share one action, such as 2011 and 20778. Others differ only in a detail: 32847 and
    // 33004 in the mode, while 33005 posts 2079 and the command 2079 itself presses the button.
    const Row rows[] = {
        {2009, "view.ClickTabButton 2029"},
        {2010, "view.ShowOptionsPage 0"},
        {2011, "view.DoAudioSettingWizard"},
        {20778, "view.DoAudioSettingWizard"},
        {2012, "view.DoVideoSettingWizard"},
        {20779, "view.DoVideoSettingWizard"},
        {2017, "view.ShowAbout"},
        {2019, "view.ShowLogWindow"},
        {2080, "view.ShowSmsDialog"},
        {32847, "view.ShowSearchWizard '' 0"},
        {33004, "view.ShowSearchWizard '' 1"},
        {33005, "view.PostTitlePanelCommand 2079"},
        {2077, "view.PressTitlePanelButton 2077"},
        {2078, "view.PressTitlePanelButton 2078"},
        {2079, "view.PressTitlePanelButton 2079"},
    };
    for (const Row& row : rows) {
        log.clear();
        EXPECT_TRUE(commands.OnCommand(row.command)) << row.command;
        // Compares the whole log, so any additional call to a logging fake fails the row too.
        EXPECT_EQ(log, (CallLog{row.call})) << row.command;
    }
}

// Runs a real shell script through the real launcher and reads back what the script saw as its
// folder and arguments.
TEST(SpawnLauncher, StartsWithArgumentVectorInTheWorkingFolder)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kvlaunch-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "Recorder";
    {
        // The inner block closes the stream before the launch; otherwise the text might still be
        // buffered, and Linux refuses to execute a file that is open for writing.
        std::ofstream out(script);
        out << "#!/bin/sh\npwd > \"$1\"\nprintf '%s' \"$2\" >> \"$1\"\n";
    }
    // A newly written file has no execute permission, so the script could not be started without
    // this.
    fs::permissions(script, fs::perms::owner_all);
    const fs::path outFile = dir / "out.txt";
    CSpawnLauncher launcher;
    // An argument with shell characters reaches the program as one word.
    ASSERT_TRUE(launcher.StartProgram(script.wstring(), {outFile.wstring(), L"a b; $(false) 'c'"}, dir.wstring()));
    std::string text;
    // The script writes its two lines one after the other.
    EXPECT_TRUE(WaitUntil([&] {
        // Opened afresh on each try, because the script runs as a separate process and the file
        // may be missing or half written at first.
        std::ifstream in(outFile);
        text.assign(std::istreambuf_iterator<char>(in), {});
        // This is the end of the second write, so finding it means that both parts have arrived.
        return text.find("'c'") != std::string::npos;
    }));
    // The first line is the working folder, the second the argument unchanged: the semicolon did
    // not split it and $(false) was not expanded.
    EXPECT_EQ(text, dir.string() + "\na b; $(false) 'c'");
    EXPECT_FALSE(launcher.StartProgram((dir / "Missing").wstring(), {}, L""));
    fs::remove_all(dir);
}
