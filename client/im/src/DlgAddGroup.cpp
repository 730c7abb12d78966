/*
 * Asks for the name of a new friend group and ends with OK only when CheckNewGroupName accepts it
 * against the friend tree.
 */
#include "im/DlgAddGroup.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "im/FriendGroupChoice.h"

CDlgAddGroup::CDlgAddGroup(wxWindow* parent, const CFriendTree& tree, const std::wstring& appFolder, InformUser inform)
    : wxDialog(parent, IDD, L"创建新组", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_tree(tree),
      m_inform(inform ? std::move(inform) : MessageBoxInform(this))
{
    SetClientSize(260, 110);
    AddLogo(this, appFolder, 10, 10);
    new wxStaticText(this, wxID_ANY, L"请输入新组名称：", wxPoint(52, 12));
    m_edit = new wxTextCtrl(this, IDC_NAME, wxString(), wxPoint(52, 34), wxSize(196, 24));
    m_edit->SetMaxLength(kMaxName);
    auto* ok = new wxButton(this, wxID_OK, L"确定", wxPoint(88, 74), wxSize(76, 26));
    new wxButton(this, wxID_CANCEL, L"取消", wxPoint(172, 74), wxSize(76, 26));
    ok->SetDefault();
    // The handler does not skip the event, so wxDialog's own OK handling, which would close the
    // dialog, never sees a refused name.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    m_edit->SetFocus();
    CentreOnParent();
}

void CDlgAddGroup::OnOK()
{
    const CNewGroupName checked = CheckNewGroupName(m_edit->GetValue().ToStdWstring(), m_tree);
    if (checked.verdict != CNewGroupName::OK) {
        // On any verdict but OK the name member carries the message for the user, not a group
        // name.
        m_inform(checked.name);
        return;
    }
    m_name = checked.name;
    // EndModal is valid only inside ShowModal; otherwise just the return code is set and the
    // window stays.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
