#pragma once
// "邀请同事": the modal choice of extra receivers from the host's contact
// tree, friend groups with their colleagues under check boxes; checking a
// group checks each colleague in it. CDlgMultiReceiver is the pane that
// lists the chosen receivers in place of the peer's picture.
//
// User-interface thread.
#include <list>
#include <vector>

#include <wx/panel.h>

#include "ExtraReceivers.h"
#include "skin/SkinDialog.h"

class wxTreeCtrl;
class wxTreeListCtrl;
class wxTreeListEvent;

class CDlgMultiUser : public CSkinDialog {
public:
    enum : UINT { IDD = 29015, IDC_TREE = 29007, IDC_ICON = 29019 };

    // current: the receivers now shown, checked as the dialog opens;
    // programFolder (ending with '/') holds the tree's pictures.
    CDlgMultiUser(wxWindow* parent, const IContactTree* tree, std::uint32_t peerId, std::vector<std::uint32_t> current,
                  std::wstring programFolder = {});

    // After OK: the chosen receivers.
    std::list<tagUserInfo>& Result() { return m_result; }
    CMultiUserChoice& Choice() { return m_choice; }
    wxTreeListCtrl* GetTree() const { return m_tree; }
    // As a check of a group or colleague by the user.
    void CheckItem(std::size_t group, int contact, bool on);

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    void OnChecked(wxTreeListEvent& ev);
    void ShowChecks();

    CMultiUserChoice m_choice;
    std::vector<std::uint32_t> m_current;
    std::wstring m_programFolder;
    wxTreeListCtrl* m_tree = nullptr;
    std::list<tagUserInfo> m_result;
};

class CDlgMultiReceiver : public wxPanel {
public:
    enum : int { IDD = 29016, IDC_TREE = 29008 };
    // programFolder (ending with '/') holds the on-line and off-line
    // pictures of the list.
    CDlgMultiReceiver(wxWindow* parent, const std::wstring& programFolder);
    // Takes the records of users, which is left empty.
    void SetReceivers(std::list<tagUserInfo>& users);
    const CReceiverList& Receivers() const { return m_list; }
    wxTreeCtrl* GetTree() const { return m_tree; }

private:
    CReceiverList m_list;
    wxTreeCtrl* m_tree = nullptr;
};
