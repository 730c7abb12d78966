#pragma once
// CShellCommands: the main window's command table: the companion programs,
// the help file and the maker's site, the tray icon's menu and clicks,
// hiding to the tray and coming back, always on top, the switching of the
// panel shown in the main column, and the window's dialogs (about box, user
// log, SMS, options, search and adjustment wizards), which it asks the view
// for. Plug-in commands go to the plug-in host. Commands it does not know
// are left to the window.
//
// Threads: user-interface thread.
#include <string>
#include <vector>

#include "shell/host/HostReceivers.h"
#include "shell/host/ProgramLauncher.h"

class CPluginHost;

enum MainPanel { PANEL_USER = 0, PANEL_VODOZAD, PANEL_GROUP, PANEL_DEPART, PANEL_TABIE, PANEL_SIPPHONE, PANEL_MC };

struct CompanionProgram {
    int command;
    const wchar_t* file;   // as the program has always named it
    bool inAppFolder;      // started with the application folder as working folder
};

// One tray menu line; id 0 is a separator.
struct TrayMenuItem {
    int id = 0;
    std::wstring text;
    bool enabled = true;
    bool checked = false;
};

class IShellCommandView {
public:
    virtual ~IShellCommandView() = default;
    // The friends, vodozad, group and department panels and the tab browser.
    virtual void ShowPanel(MainPanel panel, bool show) = 0;
    virtual void NavigateTabPage(const std::wstring& address) = 0;
    virtual void BringToForeground() = 0;
    // Tracks the menu at the cursor and runs the chosen command.
    virtual void TrackTrayMenu(const std::vector<TrayMenuItem>& items) = 0;
    // Skin string 2071: the product name in the about item.
    virtual std::wstring GetProductName() = 0;

    // The window's dialogs and services the commands open.
    virtual void ShowAbout() = 0;
    virtual void ShowLogWindow() = 0;
    virtual void ShowSmsDialog() = 0;
    virtual void ShowOptionsPage(int page) = 0;
    virtual void ShowSearchWizard(const std::wstring& keyword, int mode) = 0;
    virtual void DoAudioSettingWizard() = 0;
    virtual void DoVideoSettingWizard() = 0;
    // A press and release of a tab-bar button, as a click would give.
    virtual void ClickTabButton(int id) = 0;
    // A command posted to the title panel.
    virtual void PostTitlePanelCommand(int id) = 0;
    // The title panel's reminder, work-log or system-message button, as
    // pressed (its command id).
    virtual void PressTitlePanelButton(int id) = 0;
};

class CShellCommands {
public:
    enum : int {
        CMD_LOGOUT = 2004,
        CMD_HIDE_TO_TRAY = 2005,
        CMD_EXIT = 2006,
        CMD_TOPMOST = 2007,
        CMD_VODOZAD_TAB = 2009,
        CMD_OPTIONS = 2010,
        CMD_AUDIO_WIZARD = 2011,
        CMD_VIDEO_WIZARD = 2012,
        CMD_AUDIO_WIZARD2 = 20778,
        CMD_VIDEO_WIZARD2 = 20779,
        CMD_ABOUT = 2017,
        CMD_LOG_WINDOW = 2019,
        CMD_SMS = 2080,
        CMD_OPEN_SEARCH = 32847,
        CMD_SEARCH_WIZARD = 33004,
        CMD_TITLE_SYSMSG = 33005,
        CMD_REMINDER_BUTTON = 2077,
        CMD_WORKLOG_BUTTON = 2078,
        CMD_SYSMSG_BUTTON = 2079,
        CMD_UPDATE = 2018,
        CMD_USER_PANEL = 2027,
        CMD_GROUP_PANEL = 2028,
        CMD_VODOZAD_PANEL = 2029,
        CMD_DEPART_PANEL = 2030,
        CMD_PHONE_PANEL = 2065,
        CMD_MC_PANEL = 2066,
        CMD_WEB_SITE = 1130,
        CMD_HELP = 32930,
        CMD_HELP2 = 20780,
        CMD_LOGIN_WINDOW = 32772,
        CMD_SHOW_FROM_TRAY = 32913,
        CMD_MESSAGE_HISTORY = 33003,
        CMD_NOTHING1 = 2024,
        CMD_NOTHING2 = 2032,
        CMD_NOTHING3 = 32796,
        CMD_NOTHING4 = 32807,
    };
    // The tab bar's vodozad button and the title panel's system-message
    // button, which two commands stand for.
    enum : int { TAB_VODOZAD_BUTTON = 2029, TITLE_SYSMSG_BUTTON = 2079 };
    // Mouse messages of the tray callback.
    enum : unsigned { TRAY_LBUTTONDOWN = 0x0201, TRAY_LBUTTONDBLCLK = 0x0203, TRAY_RBUTTONDOWN = 0x0204 };
    // The window's system menu: the about item and the caption's close box.
    enum : unsigned { SYS_ABOUT = 16, SC_CLOSE_ID = 0xF060 };

    static const std::vector<CompanionProgram>& CompanionPrograms();
    static const wchar_t* HelpFile();

    CShellCommands(IHostWindow& window, IHostContacts& contacts, CPluginSet& plugins, CPluginHost& pluginHost,
                   IProgramLauncher& launcher, IShellCommandView& view, std::wstring appFolder,
                   std::wstring webSite);

    // True when the command was handled here.
    bool OnCommand(int id);
    // The path a companion file starts from (".exe" dropped).
    std::wstring ProgramPath(const wchar_t* file) const;
    bool StartCompanion(int command);

    std::vector<TrayMenuItem> BuildTrayMenu();
    void OnTrayNotify(unsigned mouseMessage);
    // WM_SYSCOMMAND: true when handled (the about box is the window's).
    bool OnSysCommand(unsigned id);
    // WM_CLOSE, from outside the window: the program ends.
    void OnClose();

    void HideToTray();
    void ShowFromTray();
    void ShowLoginWindow();
    void ToggleTopMost();
    void ShowMainPanel(MainPanel panel);
    void ShowTabPage(const std::wstring& address);

    bool IsHiddenToTray() const { return m_hiddenToTray; }
    bool IsTopMost() const { return m_topMost; }
    MainPanel GetShownPanel() const { return m_panel; }

private:
    void ShowOnePanel(MainPanel panel, bool show);
    IHostWindow& m_window;
    IHostContacts& m_contacts;
    CPluginSet& m_plugins;
    CPluginHost& m_pluginHost;
    IProgramLauncher& m_launcher;
    IShellCommandView& m_view;
    std::wstring m_appFolder;
    std::wstring m_webSite;
    bool m_hiddenToTray = false;
    bool m_topMost = false;
    MainPanel m_panel = PANEL_USER;
};
