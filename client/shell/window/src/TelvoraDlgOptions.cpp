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
#include "sound/SoundPlayer.h"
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

bool CTelvoraDlg::SetOwnPicture(const std::wstring& path)
{
    return m_imc.SetOwnPicture(path);
}

void CTelvoraDlg::StartRegistration(const tagUserInfo& record)
{
    m_localUser = record;
    m_loginMode = LOGIN_MODE_REGISTER;
    ConnectServer();
}

void CTelvoraDlg::StartVideoCall(std::uint32_t userId)
{
    m_imc.StartVideoCall(userId);
}

int CTelvoraDlg::ShowOptionsPage(int page)
{
    // One sheet at a time: a second request selects its page in the open one.
    if (m_optionsSheet) {
        m_optionsSheet->SelectPageTreeItem(page);
        m_optionsSheet->Raise();
        return IDCANCEL;
    }
    CSoundPlayer player;
    TreePropSheet::CTreePropSheet sheet(L"选项", this, page < 0 ? 0u : static_cast<UINT>(page));
    sheet.SetTreeViewMode(true, true, true);
    for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{
             new CDlgNetwork(kPageIcon, *this), new CDlgRecordSetting(kPageIcon, *this),
             new CPageFile(kPageIcon, *this), new CPageSetting(kPageIcon, *this),
             new CPageSound(kPageIcon, *this, player), new CPicPage(kPageIcon, *this)})
        sheet.AddPage(p);
    m_optionsSheet = &sheet;
    const int result = sheet.DoModal();
    m_optionsSheet = nullptr;
    return result;
}
