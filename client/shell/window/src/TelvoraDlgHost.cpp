// The main window as host of its host logic: the window's own services as
// the dispatcher, the plug-in host and the commands ask for them.
#include <algorithm>

#include "frame/DlgMainTop.h"
#include "shell/DlgLogin.h"
#include "shell/TelvoraDlg.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "shell/host/ShellCommands.h"
#include "ui/ControlTable.h"
#include "uibase/TaskbarNotifier.h"
#include "base/TextConv.h"

IKVMTC2SNotify* CTelvoraDlg::GetServerNotify() const
{
    return m_dispatch.get();
}

// --- the window's services to the host logic ---

std::wstring CTelvoraDlg::GetUserShowName(std::uint32_t userId)
{
    return static_cast<const CTelvoraDlg&>(*this).GetUserShowName(userId);
}

void CTelvoraDlg::ShowErpNotice(const std::wstring& text, std::uint32_t sender, const std::string& payload)
{
    // The ERP fetch comes with the ERP link; the notice tells who sent it
    // and stays up until the user clicks it.
    m_lastNotice = text;
    m_host.Log(L"notice: " + text + L" (user " + std::to_wstring(sender) + L")");
    if (!m_notifier)
        return;
    ShowMessageNotifier(text, -1);
    m_notifier->SetErpInfo(sender, PA2W(payload));
}

void CTelvoraDlg::ShowMessageNotifier(const std::wstring& text, int timeToStay)
{
    if (!m_notifier)
        return;
    m_notifier->SetTitle(L"消息通知");
    m_notifier->SetURL(std::wstring());
    // A plain notice carries no ERP payload from an earlier one.
    m_notifier->SetErpInfo(0, std::wstring());
    m_notifier->Show(text, 0, 500, timeToStay, 500, 1);
}

void CTelvoraDlg::SetPairCounts(std::uint32_t nicely, std::uint32_t badly)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetPairCounts(nicely, badly);
}

void CTelvoraDlg::SetWorkLogCount(int count)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetWorkLogCount(static_cast<std::uint32_t>(std::max(count, 0)));
}

void CTelvoraDlg::SetReminderCount(int count)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetReminderCount(static_cast<std::uint32_t>(std::max(count, 0)));
}

void CTelvoraDlg::SetSysMsgCount(int count)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetSysMsgCount(static_cast<std::uint32_t>(std::max(count, 0)));
}

void CTelvoraDlg::OnReminderButton()
{
    if (m_dlgMainTop)
        m_dlgMainTop->OnReminderButton();
}

void CTelvoraDlg::ShowOrRestore()
{
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

void CTelvoraDlg::HideWithoutActivation()
{
    Hide();
}

void CTelvoraDlg::SetTopMost(bool topmost)
{
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(topmost ? (style | wxSTAY_ON_TOP) : (style & ~static_cast<long>(wxSTAY_ON_TOP)));
}

void CTelvoraDlg::SetLoginWindowShown(bool shown)
{
    if (shown)
        ShowLoginWindow();
    else
        HideLoginWindow();
}

void CTelvoraDlg::PostCommand(int id)
{
    // Runs after the current event, as a posted command would; dropped with
    // the window.
    m_posts.Post([this, id] { OnCommand(static_cast<UINT>(id), 0); });
}

bool CTelvoraDlg::IsHiddenToTray() const
{
    return m_commands && m_commands->IsHiddenToTray();
}

void CTelvoraDlg::ShowWeatherLabel(const std::wstring& text, std::uint32_t colour)
{
    wxWindow* label = GetDlgItem(GetClientPanel(), IDC_WEATHER_LABEL);
    if (!label)
        return;
    label->SetLabel(text);
    // A COLORREF: red in the low byte.
    label->SetForegroundColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    label->Show();
}

bool CTelvoraDlg::OnWindowCommand(UINT id)
{
    if (static_cast<int>(id) == CShellCommands::CMD_LOGOUT) {
        DoLogout();
        ShowLoginWindow();
        return true;
    }
    return false;
}

void CTelvoraDlg::OnSysCommand(UINT command)
{
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        ShowAbout();
        return;
    }
    CSkinDialog::OnSysCommand(command);
}
