/*
 * A borderless panel that holds just the history user tree, which the sizer stretches over the
 * whole client area.
 */
#include "im/DlgMsgHisUser.h"

#include <wx/sizer.h>

CDlgMsgHisUser::CDlgMsgHisUser(wxWindow* parent, ITreeMsgHisUserOwner& owner, const std::wstring& appFolder)
    : wxPanel(parent, IDD, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)
{
    m_tree = new CTreeMsgHisUser(this, owner);
    m_tree->LoadImages(appFolder);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
}
