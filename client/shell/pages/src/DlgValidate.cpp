/*
 * Asks for the password of a meeting room. OnOK trims the typed text and keeps it in m_password;
 * an empty result brings a message and leaves the dialog open. The password is not compared with
 * anything here.
 */
#include "shell/DlgValidate.h"

#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "base/Paths.h"
#include "paths/WinPath.h"
#include "shell/DlgItems.h"
#include "shell/LoginRules.h"
#include "ui/Gdi.h"

// The result is the trimmed text, so a password of blanks alone is refused. On refusal password is
// overwritten too and ends up empty, while message is set only then.
bool TakeRoomPassword(const std::wstring& typed, std::wstring& password, std::wstring& message)
{
    password = TrimBlanks(typed);
    if (password.empty()) {
        message = L"请输入会议室密码。";
        return false;
    }
    return true;
}

CDlgValidate::CDlgValidate(IShellPageOwner& owner, wxWindow* parent)
    : CSkinDialog(IDD, parent, CSize(300, 150), L"会议室密码"), m_owner(owner)
{
}

bool CDlgValidate::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SkinMe(L"CChatDialog");
    wxWindow* panel = GetClientPanel();
    std::unique_ptr<CBitmap> icon = CBitmap::FromFile(kvpath::ResolvePath(GetAplicationPath(), L"Languages\\logo.ico"));
    // The icon is optional: if the file cannot be loaded, the dialog opens without it and the
    // layout stays the same.
    if (icon) {
        SetSmallIcon(icon->Image());
        // The panel is the parent and therefore deletes this control.
        new wxStaticBitmap(panel, IDC_ICON, icon->Bitmap(), wxPoint(12, 14), wxSize(32, 32));
    }
    CreateControls(panel, {
        {0, CtlKind::Static, L"请您输入会议密码进行身份验证", CRect(CPoint(56, 14), CSize(232, 20))},
        {0, CtlKind::Static, L"会议密码：", CRect(CPoint(56, 50), CSize(70, 20))},
        {IDC_PASSWORD, CtlKind::Password, L"", CRect(CPoint(126, 46), CSize(162, 26))},
        {IDOK, CtlKind::DefButton, L"确定", CRect(CPoint(124, 106), CSize(80, 30))},
        {IDCANCEL, CtlKind::Button, L"取消", CRect(CPoint(208, 106), CSize(80, 30))},
    });
    // The passwords of the room dialogs are at most 50 characters.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(panel, IDC_PASSWORD))) {
        edit->SetMaxLength(50);
        edit->SetFocus();
    }
    return true;
}

bool CDlgValidate::OnOK()
{
    std::wstring message;
    // Writes straight into m_password, so a refused attempt also clears what an earlier one had
    // left there.
    if (!TakeRoomPassword(GetItemText(GetClientPanel(), IDC_PASSWORD), m_password, message)) {
        m_owner.ShowMessage(message, L"提示", PAGE_ICON::INFORMATION);
        GetDlgItem(GetClientPanel(), IDC_PASSWORD)->SetFocus();
        return false;
    }
    return true;
}

bool CDlgValidate::OnCommand(UINT id, int code)
{
    // A refused password ends the command here, because the base class would go on to handle OK.
    if (id == IDOK && !OnOK())
        return true;
    return CSkinDialog::OnCommand(id, code);
}
