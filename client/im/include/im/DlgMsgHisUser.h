#pragma once
// CDlgMsgHisUser (pane 259): the pane of the history window's contact tree.
//
// Threads: user-interface thread only.
#include <string>

#include <wx/panel.h>

#include "im/TreeMsgHisUser.h"

class CDlgMsgHisUser : public wxPanel {
public:
    enum : int { IDD = 259 };

    CDlgMsgHisUser(wxWindow* parent, ITreeMsgHisUserOwner& owner, const std::wstring& appFolder);

    CTreeMsgHisUser* Tree() const { return m_tree; }

private:
    CTreeMsgHisUser* m_tree = nullptr;
};
