// The main window's frame: its bars, the layout of the column in the narrow
// and the wide mode, the plug-in area, the bottom strip, the skin and
// language commands, and the window as host of its title panel.
#include "shell/TelvoraDlg.h"

#include <wx/dc.h>

#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "frame/MainWindowPaint.h"
#include "im/DlgLocalUser.h"
#include "im/DlgUser.h"
#include "im/IMCImpl.h"
#include "interfaces/IBandWidth.h"
#include "interfaces/ICast.h"
#include "interfaces/IIESync.h"
#include "interfaces/IMc.h"
#include "interfaces/IReminder.h"
#include "interfaces/ISipPhone.h"
#include "interfaces/ISysMsg.h"
#include "interfaces/IWorkLog.h"
#include "shell/DlgIE1.h"
#include "shell/DlgLogin.h"
#include "shell/DlgTabIE.h"
#include "ini/ReplyFiles.h"
#include "shell/TabButton.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ShellCommands.h"
#include "skin/SkinApi.h"
#include "ui/ControlTable.h"
#include "ui/ToolkitLanguage.h"

namespace {

// The menu bar sits at the top with a bottom border (CBRS_ALIGN_TOP and
// CBRS_BORDER_BOTTOM). The tool-tip style (CBRS_TOOLTIPS) of the main, the
// second and the bottom bar is given when they are made: a bar's style is
// fixed once its window exists.
constexpr UINT kMenuBarStyle = 0x2800;
constexpr UINT kToolTipBarStyle = 0x10;

// The home button's picture: five states of 39 x 39 pixels.
const wchar_t kHomeStrip[] = L"VUVIVITAB/leftTab_HomePage.bmp";
constexpr int kHomeFrames = 5;
constexpr int kHomeTipWidth = 100;

struct PaneButton {
    PluginPane pane;
    int command;
};
const PaneButton kPaneButtons[] = {
    {PANE_REMINDER, CPluginHost::CMD_REMINDER_PANE}, {PANE_SERVICE, CPluginHost::CMD_SERVICE_PANE},
    {PANE_WORKLOG, CPluginHost::CMD_WORKLOG_PANE},   {PANE_SYSMSG, CPluginHost::CMD_SYSMSG_PANE},
    {PANE_OFFICE, CPluginHost::CMD_OFFICE_PANE},
};

// A plug-in button of the title panel. With the pane's plug-in absent the
// area would open empty; the office pane, which needs no plug-in, stands in.
void ShowAreaPane(CTelvoraDlg& wnd, PluginPane pane)
{
    if (CPluginHost* host = wnd.GetPluginHost())
        host->ShowPane(wnd.GetPaneWindow(pane) ? pane : PANE_OFFICE);
}

}  // namespace

bool CTelvoraDlg::CreateColumnBars(wxWindow* client)
{
    if (!m_menuBar.Create(client, kMenuBarStyle, ID_MENU_BAR) ||
        !m_mainToolBar.Create(client, kToolTipBarStyle, ID_TOOL_BAR) ||
        !m_secondToolBar.Create(client, kToolTipBarStyle, ID_TOOL_BAR)) {
        m_host.Log(L"the menu bar or a tool bar of the main window cannot be made");
        return false;
    }
    for (CCoolBarCtrl* bar : {static_cast<CCoolBarCtrl*>(&m_menuBar), &m_mainToolBar, &m_secondToolBar})
        bar->SetOwner(this);
    return true;
}

bool CTelvoraDlg::CreateAreaBars(wxWindow* client)
{
    if (!m_bottomBar.Create(client, kToolTipBarStyle, ID_TOOL_BAR) || !m_pluginBar.Create(client, 0, ID_TOOL_BAR)) {
        m_host.Log(L"the bottom bar or the plug-in bar of the main window cannot be made");
        return false;
    }
    m_bottomBar.SetOwner(this);
    m_pluginBar.SetOwner(this);
    // The plug-in bar belongs to the wide window.
    m_pluginBar.GetBarWindow()->Hide();
    return true;
}

void CTelvoraDlg::CreateHomeButton(wxWindow* client)
{
    const wxSize size = client->GetSize();
    const CRect rect = ArrangePanelRects(CRect(0, 0, size.x, size.y)).homeButton;
    m_homeButton = new CTabButton();
    m_homeButton->Create(client, IDC_HOME, L"", rect);
    // A missing picture leaves the button without images.
    m_homeButton->LoadStripFromFile(nullptr, m_app.GetAppFolder() + kHomeStrip, kHomeFrames, 0, 0, 0, 0, rect.Width(),
                                    rect.Height());
    m_homeButton->CreateToolTip(L"93xtDorvane", kHomeTipWidth);
}

std::vector<wxWindow*> CTelvoraDlg::GetLayoutWindows(MAIN_CHILD child) const
{
    std::vector<wxWindow*> out;
    const auto add = [&out](wxWindow* w) {
        if (w)
            out.push_back(w);
    };
    switch (child) {
    case MAIN_CHILD::MENU_BAR:
        add(m_menuBar.GetBarWindow());
        break;
    case MAIN_CHILD::TITLE_PANEL:
        add(m_dlgMainTop);
        break;
    case MAIN_CHILD::MAIN_TOOL_BAR:
        add(m_mainToolBar.GetBarWindow());
        break;
    case MAIN_CHILD::TAB_BAR:
        add(m_dlgTab);
        break;
    case MAIN_CHILD::PANEL:
        // The vodozad, group and department panels are not windows of this
        // program yet.
        add(m_dlgUser);
        add(m_dlgTabIE);
        if (m_plugins.sipPhone)
            add(m_plugins.sipPhone->GetWnd());
        if (m_plugins.mc)
            add(m_plugins.mc->GetDialog());
        break;
    case MAIN_CHILD::SECOND_TOOL_BAR:
        add(m_secondToolBar.GetBarWindow());
        break;
    case MAIN_CHILD::BOTTOM_BAR:
        add(m_bottomBar.GetBarWindow());
        break;
    case MAIN_CHILD::WEATHER:
        add(GetDlgItem(GetClientPanel(), IDC_WEATHER_LABEL));
        add(GetDlgItem(GetClientPanel(), IDC_WEATHER_ICON));
        break;
    case MAIN_CHILD::PLUGIN_BAR:
        add(m_pluginBar.GetBarWindow());
        break;
    case MAIN_CHILD::PLUGIN_PANE:
        for (int pane = 0; pane < PANE_COUNT; ++pane)
            add(GetPaneWindow(static_cast<PluginPane>(pane)));
        break;
    }
    return out;
}

wxWindow* CTelvoraDlg::GetPaneWindow(PluginPane pane) const
{
    switch (pane) {
    case PANE_REMINDER:
        return m_plugins.reminder ? m_plugins.reminder->GetDialog() : nullptr;
    case PANE_SERVICE:
        return m_plugins.ieSync[0] ? m_plugins.ieSync[0]->GetWnd() : nullptr;
    case PANE_WORKLOG:
        return m_plugins.workLog ? m_plugins.workLog->GetDialog() : nullptr;
    case PANE_SYSMSG:
        return m_plugins.sysMsg ? m_plugins.sysMsg->GetDialog() : nullptr;
    case PANE_OFFICE:
        return m_dlgOffice;
    case PANE_IESYNC2:
        return m_plugins.ieSync[1] ? m_plugins.ieSync[1]->GetWnd() : nullptr;
    case PANE_IESYNC3:
        return m_plugins.ieSync[2] ? m_plugins.ieSync[2]->GetWnd() : nullptr;
    default:
        return nullptr;
    }
}

void CTelvoraDlg::LayoutPanels()
{
    m_layout.ArrangePanels(m_hostAdapter.GetClientRect());
    m_layout.AnchorChildren(true);
    GetClientPanel()->Bind(wxEVT_SIZE, &CTelvoraDlg::OnClientSized, this);
    wxSizeEvent first(GetClientPanel()->GetSize());
    OnClientSized(first);
}

void CTelvoraDlg::OnClientSized(wxSizeEvent& ev)
{
    // The anchors first, whichever size handler runs first.
    ArrangeLayout();
    const wxSize size = GetClientPanel()->GetSize();
    const CMainColumn column = ArrangePanelRects(CRect(0, 0, size.x, size.y));
    if (m_dlgTab) {
        m_dlgTab->SetSize(ToWx(column.tabBar));
        m_dlgTab->Show();
    }
    if (m_homeButton) {
        m_homeButton->SetSize(ToWx(column.homeButton));
        m_homeButton->Refresh();
        m_homeButton->Update();
    }
    // The bottom strip moves with the bottom edge.
    GetClientPanel()->Refresh(false);
    ev.Skip();
}

void CTelvoraDlg::PaintClientBackground(wxDC& dc)
{
    CSkinDialog::PaintClientBackground(dc);
    const wxSize size = GetClientPanel()->GetSize();
    TileBitmap(&dc, CRect(0, size.y - kBottomStripHeight, size.x, size.y), m_background.get());
}

void CTelvoraDlg::ApplySkin(const std::wstring& lang, const std::wstring& skin)
{
    m_settings.skin = skin;
    m_settings.lang = lang;
    if (!UseToolkitLanguage(lang))
        m_host.Log(L"the toolkit's own texts stay English for " + lang);

    m_menuBar.SetMenu(nullptr);
    m_bottomBar.Clear();
    m_pluginBar.Clear();

    // The skin goes: everything that drew with it lets go of it first.
    m_vodozad.ApplySkin(false);
    TellPluginsOfSkin(false);

    LoadSkin(lang, skin);

    SkinMe(L"CChatDialog");
    if (CMenu* menu = GetSkinMenu(L"CMainWnd"))
        m_menuBar.SetMenu(menu);
    m_menuBar.SetWatermark(GetSkinWatermark(L"CCoolMenuBar"), false);

    CreateSkinToolBar(L"MainBottomBar", &m_bottomBar);
    CreateSkinToolBar(L"MainTitleBar3", &m_pluginBar);
    CreateSkinToolBar(L"MainToolBar", &m_mainToolBar);
    CreateSkinToolBar(L"MainToolBar5", &m_secondToolBar);
    // A pane whose plug-in is absent has no button; the pane on show keeps
    // its button checked across the reload.
    for (const PaneButton& b : kPaneButtons) {
        const wxWindow* pane = GetPaneWindow(b.pane);
        if (CCoolBarItem* item = m_pluginBar.GetID(static_cast<UINT>(b.command)); item && !pane)
            item->Show(false);
        if (pane && pane->IsShown())
            m_pluginBar.SetCheck(static_cast<UINT>(b.command));
    }
    m_pluginBar.OnUpdated();

    m_secondToolBar.SetWatermark(GetSkinWatermark(L"CCoolMenuBarBottom2"), false);
    m_mainToolBar.SetWatermark(GetSkinWatermark(L"CCoolMenuBarTool1"), false);
    m_bottomBar.SetWatermark(GetSkinWatermark(L"CCoolMenuBarBottom1"), false);
    // A copy of its own: the skin store's bitmap goes with the next load.
    m_background.reset();
    const CBitmap* strip = GetSkinWatermark(L"CCoolMenuBarBottom");
    if (strip && strip->IsOk())
        m_background = std::make_unique<CBitmap>(strip->Image());

    GetClientPanel()->Refresh();
    Refresh();
    // The product name comes with the language file: the tray's tip too.
    const std::wstring product = GetSkinString(2071);
    SetTrayTip(m_sessionState == SESSION_LOGGED_IN ? product + L":" + GetLocalDisplayName() : product);
    if (m_dlgLogin)
        m_dlgLogin->ApplySkin();
    if (m_dlgMainTop)
        m_dlgMainTop->ApplySkin();
    if (m_dlgUser)
        m_dlgUser->ApplySkin();
    m_vodozad.ApplySkin(true);
    if (m_dlgTabIE)
        m_dlgTabIE->Refresh();
    TellPluginsOfSkin(true);
}

void CTelvoraDlg::TellPluginsOfSkin(bool loaded)
{
    // The bandwidth test hears of the skin going before the work log, and of
    // the new one last.
    if (m_plugins.sipPhone)
        m_plugins.sipPhone->SetSkin(loaded);
    if (m_plugins.mc)
        m_plugins.mc->Redraw(loaded);
    if (m_plugins.cast)
        m_plugins.cast->SetSkin(loaded);
    if (m_plugins.reminder)
        m_plugins.reminder->SetSkin(loaded);
    if (m_plugins.bandWidth && !loaded)
        m_plugins.bandWidth->SetSkin(false);
    if (m_plugins.workLog)
        m_plugins.workLog->SetSkin(loaded);
    if (m_plugins.sysMsg)
        m_plugins.sysMsg->SetSkin(loaded);
    if (m_plugins.bandWidth && loaded)
        m_plugins.bandWidth->SetSkin(true);
}

void CTelvoraDlg::ToggleWideLayout()
{
    m_wideFitted = false;
    m_layout.ToggleWideLayout();
    if (m_dlgMainTop)
        m_dlgMainTop->SetWidePressed(m_layout.IsWide());
}

void CTelvoraDlg::OnWindowSized(CSize windowSize)
{
    CSkinDialog::OnWindowSized(windowSize);
    if (!m_layout.IsWide() || m_wideFitted)
        return;
    const CRect work = m_hostAdapter.GetWorkArea();
    const CRect r = m_hostAdapter.GetWindowRect();
    if (r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
        return;
    m_wideFitted = true;
    m_posts.Post([this] {
        if (m_layout.IsWide())
            m_hostAdapter.SetWindowRect(m_hostAdapter.GetWorkArea());
    });
}

void CTelvoraDlg::ShowReminderPanel()
{
    ShowAreaPane(*this, PANE_REMINDER);
}

void CTelvoraDlg::ShowWorkLogPanel()
{
    ShowAreaPane(*this, PANE_WORKLOG);
}

void CTelvoraDlg::ShowSysMsgPanel()
{
    ShowAreaPane(*this, PANE_SYSMSG);
}

void CTelvoraDlg::ShowSettingsSheet(int page)
{
    ShowOptionsPage(page);
}

std::wstring CTelvoraDlg::GetAutoReplyFile() const
{
    return m_app.GetAppFolder() + kAutoReplyFile;
}

std::wstring CTelvoraDlg::GetDefaultPictureFile() const
{
    return m_app.GetAppFolder() + L"Languages/user_picture.bmp";
}

void CTelvoraDlg::UpdateUserStatus(std::uint8_t status)
{
    m_imc.UpdateUserStatus(status);
}

std::wstring CTelvoraDlg::GetUserImage(std::uint32_t userId) const
{
    return m_imc.FindUserPictureFile(userId);
}

void CTelvoraDlg::ShowUserCard(const CRect& pictureOnScreen)
{
    m_imc.ShowUserCard(m_localUser, pictureOnScreen.left, pictureOnScreen.top);
}

void CTelvoraDlg::ShowReplySettings()
{
    m_imc.ShowSettings();
}

void CTelvoraDlg::ShowLocalUserDialog()
{
    CLocalUserServices services;
    services.serverClient = [this] { return GetServerClient(); };
    services.localTheme = [this] { return GetLocalTheme(); };
    services.setTheme = [this](const std::wstring& theme) { m_imc.SetTheme(theme); };
    CDlgLocalUser dlg(this, std::move(services), m_localUser);
    dlg.ShowModal();
}

bool CTelvoraDlg::UpdateCommandUI(UINT id, CMenuItem& entry)
{
    bool checked = false;
    if (m_commands && id == static_cast<UINT>(CShellCommands::CMD_TOPMOST))
        checked = m_commands->IsTopMost();
    else if (m_skinCommands && CSkinCommands::IsSkinCommand(id))
        checked = m_skinCommands->IsChecked(id);
    else
        return CSkinDialog::UpdateCommandUI(id, entry);
    if (checked)
        entry.flags |= MF_CHECKED;
    else
        entry.flags &= ~static_cast<UINT>(MF_CHECKED);
    return true;
}

void CTelvoraDlg::ShowColumnPanel(MainPanel panel)
{
    // The tab bar and the commands switch the column the same way.
    if (m_commands)
        m_commands->ShowMainPanel(panel);
}

void CTelvoraDlg::ShowUserPanel()
{
    // After login the friends tab is the selected one; its click comes
    // back here with the tab already selected.
    if (m_dlgTab && m_dlgTab->Model().GetSelected() != IDC_TAB_USER) {
        m_dlgTab->SelectFriendsTab();
        return;
    }
    ShowColumnPanel(PANEL_USER);
}

void CTelvoraDlg::ShowGroupPanel()
{
    ShowColumnPanel(PANEL_GROUP);
}

void CTelvoraDlg::ShowVodozadPanel()
{
    ShowColumnPanel(PANEL_VODOZAD);
    RequestVodozadList(false);
}

void CTelvoraDlg::ShowDepartPanel()
{
    ShowColumnPanel(PANEL_DEPART);
}

void CTelvoraDlg::ShowPhonePanel()
{
    ShowColumnPanel(PANEL_SIPPHONE);
}

void CTelvoraDlg::ShowMcPanel()
{
    ShowColumnPanel(PANEL_MC);
}

void CTelvoraDlg::ShowTabPage(const std::wstring& address)
{
    if (m_commands)
        m_commands->ShowTabPage(address);
}
