#pragma once
// CDlgGroupSelect: the friend group and the verification text of a friend
// request (dialog 263, "添加好友-选择组"). The group choice is sorted and
// holds one entry per group of the friends tree, and group 0; the first
// group offered is selected.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>

#include <wx/dialog.h>

#include "im/FriendGroupChoice.h"

class wxChoice;
class wxTextCtrl;

class CDlgGroupSelect : public wxDialog {
public:
    enum : int { IDD = 263, IDC_GROUP = 1033, IDC_MESSAGE = 1059 };

    CDlgGroupSelect(wxWindow* parent, const CFriendTree& tree, const std::wstring& appFolder);

    // Set by OK: the chosen group (0 when none) and the text as typed.
    std::uint32_t GetGroupId() const { return m_groupid; }
    const std::wstring& GetMessage() const { return m_message; }
    const CFriendGroupChoice& Choice() const { return m_choice; }
    wxChoice* GroupList() const { return m_list; }
    wxTextCtrl* MessageEdit() const { return m_edit; }
    void OnOK();

private:
    CFriendGroupChoice m_choice;
    wxChoice* m_list = nullptr;
    wxTextCtrl* m_edit = nullptr;
    std::uint32_t m_groupid = 0;
    std::wstring m_message;
};
