#pragma once
// CDlgAddGroup: the name of a new friend group (dialog 246, "创建新组").
// OK stays open with a message for a blank name or one the friends tree
// already has; the friends panel sends the accepted name as "ADD_GROUP".
//
// Threads: user-interface thread only.
#include <string>

#include <wx/dialog.h>

#include "im/ContactDialogSupport.h"

class CFriendTree;
class wxTextCtrl;

class CDlgAddGroup : public wxDialog {
public:
    enum : int { IDD = 246, IDC_NAME = 247 };
    // Longest group name that can be typed.
    static constexpr int kMaxName = 20;

    CDlgAddGroup(wxWindow* parent, const CFriendTree& tree, const std::wstring& appFolder, InformUser inform = {});

    // Empty until OK accepted a name.
    const std::wstring& GetGroupName() const { return m_name; }
    wxTextCtrl* NameEdit() const { return m_edit; }
    // What the OK button does.
    void OnOK();

private:
    const CFriendTree& m_tree;
    InformUser m_inform;
    wxTextCtrl* m_edit = nullptr;
    std::wstring m_name;
};
