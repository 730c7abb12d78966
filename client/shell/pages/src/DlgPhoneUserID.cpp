/*
 * Asks for the id of the user to call and accepts it only as a whole number within range. The
 * parser is a free function that also supplies the error text; the dialog shows that text and
 * stays open until the input is valid or the user cancels.
 */
#include "shell/DlgPhoneUserID.h"

#include <cwctype>

#include "shell/DlgItems.h"
#include "shell/LoginRules.h"

// Sets id only on success and message only on failure. Leading zeros are fine: "0000000042" gives
// 42, while "12a", "-1" and an empty field are refused.
bool ParseCallUserId(const std::wstring& text, std::uint32_t& id, std::wstring& message)
{
    const std::wstring t = TrimBlanks(text);
    std::uint64_t value = 0;
    // Ten digits reach at most 9999999999, which fits the 64-bit value, so the range check below
    // sees the true number. Longer text is refused whatever the loop adds up.
    bool ok = !t.empty() && t.size() <= 10;
    for (wchar_t ch : t) {
        // iswdigit may accept digits of other scripts in some locales; the second test drops those
        // above '9', since subtracting '0' would give a wrong value.
        if (!std::iswdigit(ch) || ch > L'9') {
            ok = false;
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(ch - L'0');
    }
    if (!ok || value > CDlgPhoneUserID::kMaxUserId) {
        message = L"请输入 0 到 999999999 之间的整数。";
        return false;
    }
    id = static_cast<std::uint32_t>(value);
    return true;
}

CDlgPhoneUserID::CDlgPhoneUserID(IShellPageOwner& owner, wxWindow* parent)
    : CSkinDialog(IDD, parent, CSize(280, 130), L"呼叫的用户ID"), m_owner(owner)
{
}

bool CDlgPhoneUserID::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SkinMe(L"CChatDialog");
    CreateControls(GetClientPanel(), {
        {0, CtlKind::GroupBox, L"请输入需要呼叫的用户ID", CRect(CPoint(8, 6), CSize(264, 64))},
        {IDC_USER_ID, CtlKind::Edit, L"0", CRect(CPoint(20, 32), CSize(240, 26))},
        {IDOK, CtlKind::DefButton, L"确定", CRect(CPoint(104, 84), CSize(80, 30))},
        {IDCANCEL, CtlKind::Button, L"取消", CRect(CPoint(192, 84), CSize(80, 30))},
    });
    return true;
}

bool CDlgPhoneUserID::OnOK()
{
    std::wstring message;
    if (!ParseCallUserId(GetItemText(GetClientPanel(), IDC_USER_ID), m_userId, message)) {
        m_owner.ShowMessage(message, L"提示", PAGE_ICON::INFORMATION);
        GetDlgItem(GetClientPanel(), IDC_USER_ID)->SetFocus();
        return false;
    }
    return true;
}

bool CDlgPhoneUserID::OnCommand(UINT id, int code)
{
    // Returning true marks the command as handled, so the base class does not close the dialog on
    // refused input.
    if (id == IDOK && !OnOK())
        return true;
    return CSkinDialog::OnCommand(id, code);
}
