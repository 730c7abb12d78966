#pragma once
// CDlgUser: the friends panel (dialog 173), a child of the main window with
// the contact tree: one node per friend group, the friends below it with
// their presence, as the contact manager holds them.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/IMRecords.h"
#include "skin/SkinDialog.h"

class wxTreeCtrl;

class CDlgUser : public CSkinChildDialog {
public:
    enum : UINT { IDD = 173, IDC_CONTACT_TREE = 1001 };

    explicit CDlgUser(wxWindow* parent);

    void PrepareContactTree();
    void ClearContactTree();
    void ApplySkin();
    // Rebuilds the tree from the manager's lists.
    void ShowContacts(const std::vector<tagContactGroupItem>& groups, const std::vector<tagUSER_ITEM>& friends);
    // The display name of a user of the tree: the nickname, else the
    // account; empty when unknown.
    std::wstring GetUserShowName(std::uint32_t userId) const;
    int GetFriendCount() const { return static_cast<int>(m_friends.size()); }

private:
    wxTreeCtrl* m_tree = nullptr;
    std::vector<tagUSER_ITEM> m_friends;
};
