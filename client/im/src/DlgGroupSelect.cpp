/*
 * Asks which friend group a new contact goes into and for a verification message. The choice model
 * holds the groups with their ids, the control only their names, and the two are tied by index.
 * OnOK copies group id and message into members, where they outlast the controls' input.
 */
#include "im/DlgGroupSelect.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "im/ContactDialogSupport.h"

CDlgGroupSelect::CDlgGroupSelect(wxWindow* parent, const CFriendTree& tree, const std::wstring& appFolder)
    : wxDialog(parent, IDD, L"添加好友-选择组", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetClientSize(300, 170);
    AddLogo(this, appFolder, 10, 10);
    new wxStaticText(this, wxID_ANY, L"将联系人添加到组：", wxPoint(52, 12));
    // Must come before Entries and Selection are read, since it fills the model they describe.
    m_choice.OfferTree(tree);
    wxArrayString names;
    for (const CFriendGroupChoice::CEntry& e : m_choice.Entries())
        names.Add(wxString(e.name));
    // The entries come sorted from the choice model, which keeps the ids
    // beside them; the control shows them in that order.
    m_list = new wxChoice(this, IDC_GROUP, wxPoint(52, 32), wxSize(236, -1), names);
    m_list->SetSelection(m_choice.Selection());
    m_list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_choice.Select(m_list->GetSelection()); });
    new wxStaticText(this, wxID_ANY, L"请输入您的验证信息：", wxPoint(52, 70));
    m_edit = new wxTextCtrl(this, IDC_MESSAGE, wxString(), wxPoint(52, 90), wxSize(236, 24));
    auto* ok = new wxButton(this, wxID_OK, L"确定", wxPoint(128, 132), wxSize(76, 26));
    new wxButton(this, wxID_CANCEL, L"取消", wxPoint(212, 132), wxSize(76, 26));
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    CentreOnParent();
}

void CDlgGroupSelect::OnOK()
{
    // Read once more because wxChoice sends no event when its selection is set from code, so the
    // model could lag behind the control.
    m_choice.Select(m_list->GetSelection());
    m_groupid = m_choice.SelectedGroupId();
    m_message = m_edit->GetValue().ToStdWstring();
    // Both results are stored by now, so the caller finds them as soon as ShowModal returns.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
