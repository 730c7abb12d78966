/*
 * Turns menu, tray and system commands into actions on the window, the contacts, the plug-ins, the
 * view and the program launcher. A command id is offered to the companion table first, then to the
 * plug-in host, and last to the built-in switch; false means nobody took it. The object itself
 * remembers the topmost flag, the hidden-to-tray flag and the current panel. The tray menu is
 * rebuilt from the session state and the topmost flag each time it opens.
 */
#include "shell/host/ShellCommands.h"

#include "interfaces/IMc.h"
#include "interfaces/ISipPhone.h"
#include "paths/WinPath.h"
#include "shell/host/PluginHost.h"

namespace {

// Other session states are possible between these two as far as the menu goes: with state 1, for
// example, both the login and the logout entry are disabled.
constexpr int kLoggedIn = 2;
constexpr int kIdle = 0;

}  // namespace

const std::vector<CompanionProgram>& CShellCommands::CompanionPrograms()
{
    // Each row holds the command id, the program file and whether the program runs in the
    // application folder. The table is static, so the returned reference stays valid after the
    // call.
    static const std::vector<CompanionProgram> table = {
        {2014, L"Callbox.exe", false},
        {2015, L"Docshot.exe", false},
        {2063, L"KVScrnRecorder.exe", false},
        {2067, L"Encoder.exe", false},
        {2069, L"Live.exe", false},
        {2083, L"RyStreamConv.exe", false},
        {2018, L"Freshen.exe", false},
        {1125, L"RyAudioCap.exe", true},
        {1126, L"RyCap.exe", true},
    };
    return table;
}

const wchar_t* CShellCommands::HelpFile()
{
    return L"help/QOVIMS统一通讯平台(Sorvak)客户端使用手册.CHM";
}

CShellCommands::CShellCommands(IHostWindow& window, IHostContacts& contacts, CPluginSet& plugins,
                               CPluginHost& pluginHost, IProgramLauncher& launcher, IShellCommandView& view,
                               std::wstring appFolder, std::wstring webSite)
    : m_window(window),
      m_contacts(contacts),
      m_plugins(plugins),
      m_pluginHost(pluginHost),
      m_launcher(launcher),
      m_view(view),
      m_appFolder(std::move(appFolder)),
      m_webSite(std::move(webSite))
{
}

std::wstring CShellCommands::ProgramPath(const wchar_t* file) const
{
    return m_appFolder + kvpath::MapProgramName(file);
}

bool CShellCommands::StartCompanion(int command)
{
    // The third table field sets the working folder: 1125 starts in the application folder, while
    // 2014 passes an empty one. The result says whether the id belongs to the table, not whether
    // the program started.
    for (const auto& p : CompanionPrograms()) {
        if (p.command == command) {
            // A missing program is not reported: the command simply does
            // nothing, as the window always did.
            m_launcher.StartProgram(ProgramPath(p.file), {}, p.inAppFolder ? m_appFolder : std::wstring());
            return true;
        }
    }
    return false;
}

bool CShellCommands::OnCommand(int id)
{
    // The order decides who wins when an id is known twice: a table id such as 2014 never reaches
    // the plug-ins, and an id taken by a plug-in never reaches the switch below.
    if (StartCompanion(id))
        return true;
    if (m_pluginHost.OnCommand(id))
        return true;
    switch (id) {
    case CMD_HIDE_TO_TRAY: HideToTray(); return true;
    case CMD_EXIT: m_window.Quit(); return true;
    case CMD_TOPMOST: ToggleTopMost(); return true;
    case CMD_USER_PANEL: ShowMainPanel(PANEL_USER); return true;
    case CMD_GROUP_PANEL: ShowMainPanel(PANEL_GROUP); return true;
    // This panel also asks for the room list after it is shown, which the other panel commands do
    // not do.
    case CMD_VODOZAD_PANEL:
        ShowMainPanel(PANEL_VODOZAD);
        m_window.RequestVodozadList(false);
        return true;
    case CMD_DEPART_PANEL: ShowMainPanel(PANEL_DEPART); return true;
    case CMD_PHONE_PANEL: ShowMainPanel(PANEL_SIPPHONE); return true;
    case CMD_MC_PANEL: ShowMainPanel(PANEL_MC); return true;
    case CMD_WEB_SITE: m_launcher.OpenWithDesktop(m_webSite); return true;
    case CMD_HELP:
    // The folder and the relative help path are joined without adding a separator, so the
    // application folder has to end with one.
    case CMD_HELP2: m_launcher.OpenWithDesktop(m_appFolder + HelpFile()); return true;
    case CMD_LOGIN_WINDOW: ShowLoginWindow(); return true;
    case CMD_SHOW_FROM_TRAY: ShowFromTray(); return true;
    case CMD_MESSAGE_HISTORY: m_contacts.ShowMessageHistory(m_window.GetLocalUserID()); return true;
    case CMD_VODOZAD_TAB: m_view.ClickTabButton(TAB_VODOZAD_BUTTON); return true;
    case CMD_OPTIONS: m_view.ShowOptionsPage(0); return true;
    case CMD_AUDIO_WIZARD:
    case CMD_AUDIO_WIZARD2: m_view.DoAudioSettingWizard(); return true;
    case CMD_VIDEO_WIZARD:
    case CMD_VIDEO_WIZARD2: m_view.DoVideoSettingWizard(); return true;
    case CMD_ABOUT: m_view.ShowAbout(); return true;
    case CMD_LOG_WINDOW: m_view.ShowLogWindow(); return true;
    case CMD_SMS: m_view.ShowSmsDialog(); return true;
    case CMD_OPEN_SEARCH: m_view.ShowSearchWizard(std::wstring(), 0); return true;
    case CMD_SEARCH_WIZARD: m_view.ShowSearchWizard(std::wstring(), 1); return true;
    case CMD_TITLE_SYSMSG: m_view.PostTitlePanelCommand(TITLE_SYSMSG_BUTTON); return true;
    case CMD_REMINDER_BUTTON:
    case CMD_WORKLOG_BUTTON:
    case CMD_SYSMSG_BUTTON: m_view.PressTitlePanelButton(id); return true;
    // These ids have no action but still return true, so the caller takes them as handled.
    case CMD_NOTHING1:
    case CMD_NOTHING2:
    case CMD_NOTHING3:
    case CMD_NOTHING4: return true;
    default: return false;
    }
}

std::vector<TrayMenuItem> CShellCommands::BuildTrayMenu()
{
    // The state is read once, so the login and logout entries are judged by the same value.
    const int state = m_window.GetSessionState();
    std::vector<TrayMenuItem> items;
    auto add = [&items](int id, std::wstring text, bool enabled = true, bool checked = false) {
        items.push_back(TrayMenuItem{id, std::move(text), enabled, checked});
    };
    // A separator is an item with id 0 and no text.
    auto separator = [&items] { items.push_back(TrayMenuItem{0, std::wstring(), true, false}); };
    add(CMD_LOGIN_WINDOW, L"登陆(&L)...", state == kIdle);
    add(CMD_LOGOUT, L"注销(&N)", state == kLoggedIn);
    separator();
    add(CMD_TOPMOST, L"总在最前面(&T)", true, m_topMost);
    separator();
    add(CMD_AUDIO_WIZARD, L"音频调节向导(&A)...");
    add(CMD_VIDEO_WIZARD, L"视频调节向导(&V)...");
    separator();
    add(CMD_OPTIONS, L"系统设置(&O)...");
    separator();
    add(CMD_SHOW_FROM_TRAY, L"显示主窗口(&M)...");
    separator();
    add(CMD_ABOUT, L"关于 " + m_view.GetProductName() + L"(B)...");
    separator();
    add(CMD_UPDATE, L"自动在线升级(U)...");
    separator();
    add(CMD_EXIT, L"退出系统(&E)");
    return items;
}

void CShellCommands::OnTrayNotify(unsigned mouseMessage)
{
    switch (mouseMessage) {
    case TRAY_LBUTTONDOWN:
    case TRAY_RBUTTONDOWN:
        // The foreground call comes before the menu because on Windows a popup menu owned by a
        // background window does not close when the user clicks elsewhere.
        m_view.BringToForeground();
        m_view.TrackTrayMenu(BuildTrayMenu());
        break;
    case TRAY_LBUTTONDBLCLK: ShowFromTray(); break;
    default: break;
    }
}

bool CShellCommands::OnSysCommand(unsigned id)
{
    // The close command only hides the window, and true stops further handling; any other system
    // command is left to the caller. OnClose, in contrast, really quits.
    if (id == SC_CLOSE_ID) {
        HideToTray();
        return true;
    }
    return false;
}

void CShellCommands::OnClose() { m_window.Quit(); }

void CShellCommands::HideToTray()
{
    m_hiddenToTray = true;
    m_window.HideWithoutActivation();
}

void CShellCommands::ShowLoginWindow()
{
    // This also hides the login window: it is shown in every state except logged in.
    m_window.SetLoginWindowShown(m_window.GetSessionState() != kLoggedIn);
}

void CShellCommands::ShowFromTray()
{
    // Without a login the main window must not appear, so it is hidden and the login window takes
    // its place. The tray flag keeps its value on this path.
    if (m_window.GetSessionState() != kLoggedIn) {
        m_window.HideWithoutActivation();
        ShowLoginWindow();
        return;
    }
    m_hiddenToTray = false;
    // The state is logged in here, so this call hides the login window before the main window
    // appears.
    ShowLoginWindow();
    m_window.ShowOrRestore();
}

void CShellCommands::ToggleTopMost()
{
    // The flag changes first, since both the window call and the check mark in the tray menu read
    // it.
    m_topMost = !m_topMost;
    m_window.SetTopMost(m_topMost);
}

void CShellCommands::ShowMainPanel(MainPanel panel)
{
    // Choosing PANEL_MC, for example, hides the six others in list order and then shows that one.
    // A new panel has to be added to the list below, or it stays visible when another is chosen.
    m_panel = panel;
    // The others hide first: two panels never overlap for a moment.
    for (MainPanel p : {PANEL_USER, PANEL_VODOZAD, PANEL_GROUP, PANEL_DEPART, PANEL_TABIE, PANEL_SIPPHONE, PANEL_MC})
        if (p != panel)
            ShowOnePanel(p, false);
    ShowOnePanel(panel, true);
}

void CShellCommands::ShowOnePanel(MainPanel panel, bool show)
{
    // The plug-in panels are only told, each when its plug-in exists.
    switch (panel) {
    // Plug-in panels return even when the plug-in is missing, so the view is never asked to show
    // or hide them.
    case PANEL_SIPPHONE:
        if (m_plugins.sipPhone != nullptr)
            m_plugins.sipPhone->ShowWindow(show);
        return;
    case PANEL_MC:
        if (m_plugins.mc != nullptr)
            m_plugins.mc->Show(show);
        return;
    default: m_view.ShowPanel(panel, show); return;
    }
}

void CShellCommands::ShowTabPage(const std::wstring& address)
{
    // The tab panel is brought up before the address is loaded into it, which also hides whichever
    // panel was open.
    ShowMainPanel(PANEL_TABIE);
    m_view.NavigateTabPage(address);
}
