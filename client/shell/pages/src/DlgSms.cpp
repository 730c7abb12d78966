/*
 * Sends a text message from a small form. OnSend passes the four texts to m_sender, which was set
 * up in the constructor with the gateway and the base address from the owner's settings, and then
 * puts the focus on the field the sender names. The send button has its own id instead of IDOK, so
 * sending does not close the dialog.
 */
#include "shell/DlgSms.h"

#include <wx/utils.h>

#include "shell/DlgItems.h"

CDlgSms::CDlgSms(IShellPageOwner& owner, wxWindow* parent, tagSmsGateway gateway)
    : CSkinDialog(IDD, parent, CSize(360, 250), L"发送短信"),
      m_sender(owner, gateway, CSmsSender::BaseUrlFrom(owner.Settings()))
{
}

bool CDlgSms::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SkinMe(L"CChatDialog");
    wxWindow* c = GetClientPanel();
    CreateControls(c, {
        {0, CtlKind::Static, L"用户名：", CRect(CPoint(12, 14), CSize(70, 20))},
        {IDC_USER, CtlKind::Edit, L"", CRect(CPoint(84, 10), CSize(96, 26))},
        {0, CtlKind::Static, L"密码：", CRect(CPoint(188, 14), CSize(50, 20))},
        {IDC_PASSWORD, CtlKind::Password, L"", CRect(CPoint(238, 10), CSize(110, 26))},
        {0, CtlKind::Static, L"目标号码：", CRect(CPoint(12, 48), CSize(70, 20))},
        {IDC_MOBILE, CtlKind::Edit, L"", CRect(CPoint(84, 44), CSize(264, 26))},
        {0, CtlKind::Static, L"短信内容：", CRect(CPoint(12, 80), CSize(70, 20))},
        {IDC_TEXT, CtlKind::MultiEdit, L"", CRect(CPoint(84, 78), CSize(264, 120))},
        {IDC_SEND, CtlKind::DefButton, L"发送", CRect(CPoint(268, 208), CSize(80, 30))},
    });
    // The edit is held to the sender's own limit, so the two cannot drift apart.
    LimitItemText(c, IDC_TEXT, CSmsSender::kMaxText);
    return true;
}

bool CDlgSms::OnCommand(UINT id, int code)
{
    if (id == IDC_SEND) {
        OnSend();
        return true;
    }
    return CSkinDialog::OnCommand(id, code);
}

void CDlgSms::OnSend()
{
    wxWindow* c = GetClientPanel();
    const tagSmsFields f{GetItemText(c, IDC_USER), GetItemText(c, IDC_PASSWORD), GetItemText(c, IDC_MOBILE),
                         GetItemText(c, IDC_TEXT)};
    SMS_FIELD field;
    {
        // The busy cursor lasts to the end of this block: it covers the whole Send call and is
        // gone before the focus moves.
        wxBusyCursor wait;
        field = m_sender.Send(f);
    }
    // 0 means that no field was named, and the focus then stays where it is.
    UINT focus = 0;
    switch (field) {
    case SMS_FIELD::USER: focus = IDC_USER; break;
    case SMS_FIELD::MOBILE: focus = IDC_MOBILE; break;
    case SMS_FIELD::TEXT: focus = IDC_TEXT; break;
    case SMS_FIELD::NONE: break;
    }
    if (focus)
        GetDlgItem(c, focus)->SetFocus();
}
