// The main window as host of its title panel, and its skin and language
// commands.
#include "shell/TelvoraDlg.h"

#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "im/DlgUser.h"
#include "im/IMCImpl.h"
#include "shell/ReplyFiles.h"
#include "skin/SkinApi.h"

void CTelvoraDlg::ToggleWideLayout()
{
    // The plug-in area (reminders, work log, system messages) comes with the
    // plug-in host; until it exists the window stays narrow and says so.
    m_host.Log(L"the plug-in area is not available; the main window stays narrow");
}

void CTelvoraDlg::ShowReminderPanel()
{
    m_host.Log(L"the reminder plug-in is not available");
}

void CTelvoraDlg::ShowWorkLogPanel()
{
    m_host.Log(L"the work-log plug-in is not available");
}

void CTelvoraDlg::ShowSysMsgPanel()
{
    m_host.Log(L"the system-message plug-in is not available");
}

void CTelvoraDlg::ShowSettingsSheet(int page)
{
    OpenOptionPages(page);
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
    return m_imc.GetUserImage(userId);
}

void CTelvoraDlg::ShowUserCard(const CRect&)
{
    m_host.Log(L"the user card is not available");
}

void CTelvoraDlg::ShowReplySettings()
{
    ShowSettingsSheet(-1);
}

void CTelvoraDlg::ShowLocalUserDialog()
{
    m_host.Log(L"the own-profile dialog is not available");
}

bool CTelvoraDlg::UpdateCommandUI(UINT id, CMenuItem& entry)
{
    if (!m_skinCommands || !CSkinCommands::IsSkinCommand(id))
        return CSkinDialog::UpdateCommandUI(id, entry);
    if (m_skinCommands->IsChecked(id))
        entry.flags |= MF_CHECKED;
    else
        entry.flags &= ~static_cast<UINT>(MF_CHECKED);
    return true;
}

bool CTelvoraDlg::HasColumnPanel(MAIN_PANEL panel) const
{
    // The group, vodozad and department panels, the tab browser and the
    // plug-in panels are not built yet: only the friends panel is a window.
    return panel == MAIN_PANEL::USER && m_dlgUser;
}

void CTelvoraDlg::ShowColumnPanel(MAIN_PANEL panel, bool show)
{
    if (panel == MAIN_PANEL::USER && m_dlgUser)
        m_dlgUser->Show(show);
}

void CTelvoraDlg::ShowUserPanel()
{
    // After login the friends tab is the selected one; its click comes
    // back here with the tab already selected.
    if (m_dlgTab && m_dlgTab->Model().GetSelected() != IDC_TAB_USER) {
        m_dlgTab->SelectFriendsTab();
        return;
    }
    m_panels.Show(MAIN_PANEL::USER);
}

void CTelvoraDlg::ShowGroupPanel()
{
    m_panels.Show(MAIN_PANEL::GROUP);
}

void CTelvoraDlg::ShowVodozadPanel()
{
    m_panels.Show(MAIN_PANEL::VODOZAD);
    RequestVodozadList(false);
}

void CTelvoraDlg::ShowDepartPanel()
{
    m_panels.Show(MAIN_PANEL::DEPART);
}

void CTelvoraDlg::ShowPhonePanel()
{
    m_panels.Show(MAIN_PANEL::PHONE);
}

void CTelvoraDlg::ShowMcPanel()
{
    m_panels.Show(MAIN_PANEL::MC);
}

void CTelvoraDlg::ShowTabPage(const std::wstring& address)
{
    m_panels.Show(MAIN_PANEL::TAB_BROWSER);
    m_host.Log(L"the tab browser is not available; page " + address + L" not shown");
}
