// The main window as owner of its option pages: the options sheet, and what
// the pages and the registration ask of the window.
#include "frame/DlgMainTop.h"
#include "im/IMCImpl.h"
#include "shell/DlgNetwork.h"
#include "shell/DlgRecordSetting.h"
#include "shell/PageFile.h"
#include "shell/PageSetting.h"
#include "shell/PageSound.h"
#include "shell/PicPage.h"
#include "shell/SoundPlayer.h"
#include "shell/TelvoraDlg.h"
#include "ui/ControlTable.h"
#include "uibase/TreePropSheet.h"

namespace {

constexpr UINT kPageIcon = 207;

}  // namespace

bool CTelvoraDlg::SaveLoginSettings()
{
    return m_settings.SaveLoginSettings();
}

void CTelvoraDlg::ShowMessage(const std::wstring& text, const std::wstring& caption, PAGE_ICON)
{
    m_host.ShowMessage(text, caption);
}

void CTelvoraDlg::SetOwnPicture(const std::wstring& path)
{
    // The picture store of the contacts subsystem is not built: the title
    // panel shows the choice for this run.
    if (m_dlgMainTop)
        m_dlgMainTop->SetUserPicture(path.empty() ? GetDefaultPictureFile() : path);
}

void CTelvoraDlg::StartRegistration(const tagUserInfo& record)
{
    m_localUser = record;
    m_loginMode = LOGIN_MODE_REGISTER;
    ConnectServer();
}

void CTelvoraDlg::StartVideoCall(std::uint32_t userId)
{
    m_imc.OpenSessionById(userId);
    m_host.Log(L"video calls are not available; the session with user " + std::to_wstring(userId) + L" opens alone");
}

int CTelvoraDlg::OpenOptionPages(int page)
{
    // One sheet at a time: a second command while it is up is ignored.
    if (m_optionsOpen)
        return IDCANCEL;
    m_optionsOpen = true;
    CSoundPlayer player;
    TreePropSheet::CTreePropSheet sheet(L"系统设置", this, page < 0 ? 0u : static_cast<UINT>(page));
    for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{
             new CDlgNetwork(kPageIcon, *this), new CDlgRecordSetting(kPageIcon, *this),
             new CPageFile(kPageIcon, *this), new CPageSetting(kPageIcon, *this),
             new CPageSound(kPageIcon, *this, player), new CPicPage(kPageIcon, *this)})
        sheet.AddPage(p);
    const int result = sheet.DoModal();
    m_optionsOpen = false;
    return result;
}
