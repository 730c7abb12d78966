#pragma once
// CTreeGroupMember: the organisation (departments and their users) as a tree
// with check boxes, for picking users. It loads lazily: a department is
// filled only when the owner answers its request (from what it holds or
// after the server's answers). A user may be listed under several
// departments, one node each. Check boxes are the state images 0 (clear)
// and 1 (checked); the owner decides every change of a user's box.
//
// Images come from the owner's image list: 4 for a department, 0 for a
// present user and 1 for one whose presence byte is 0.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/treectrl.h>

#include "interfaces/DepartRecords.h"
#include "interfaces/UserInfo.h"

class CTreeGroupMemberNotify {
public:
    // Fill that level of the tree (null: the top level).
    virtual void RequestDepartContent(const tagDEPART_ITEM* depart) = 0;
    // A user's box was checked (or the owner is asked whether it may be);
    // true keeps the check.
    virtual bool OnMemberChecked(const tagUserInfo& user, bool search) = 0;
    // A user's box was cleared; true keeps it clear.
    virtual bool OnMemberUnchecked(std::uint32_t userid) = 0;

protected:
    ~CTreeGroupMemberNotify() = default;
};

class CTreeGroupMember : public wxTreeCtrl {
public:
    enum { kImagePresent = 0, kImageOffline = 1, kImageDepart = 4 };

    CTreeGroupMember(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, CTreeGroupMemberNotify& notify);

    // Asks the owner for the top level.
    void LoadRoot();
    // Adds or updates a department under its parent (the top level for
    // parent 0); one whose parent is not in the tree is dropped.
    void AddDepartItem(const tagDEPART_ITEM& depart);
    // Adds or updates a user under its department (the top level when the
    // department is not in the tree); present users stay above the ones
    // whose presence byte is 0.
    void AddDepartMember(const tagDEPART_MEMBER_ITEM& member);
    // Every node of that user, in every department.
    void SetUserCheck(std::uint32_t userid, bool checked);
    // The record of the first node of that user (depth first), or null.
    const tagUserInfo* FindUserInfo(std::uint32_t userid) const;
    // Frees every record and deletes every node.
    void Clear();

    // A user node's caption (the nickname, else the account) and image
    // (present or off line); the chooser's other tree shows users alike.
    static wxString UserCaption(const tagUserInfo& user);
    static int UserImage(const tagUserInfo& user);

    wxTreeItemId FindDepartNode(std::uint32_t departid) const;
    std::vector<wxTreeItemId> FindUserNodes(std::uint32_t userid) const;
    bool IsChecked(const wxTreeItemId& item) const;
    // What a click on the node's check box does: the box flips, and the owner
    // decides for each user it concerns (a department's direct user
    // children).
    void ToggleCheckBox(const wxTreeItemId& item);
    // What a double click does after expanding or collapsing: a department
    // without children asks to be filled.
    void ActivateNode(const wxTreeItemId& item);

private:
    struct CNode;
    CNode* NodeOf(const wxTreeItemId& item) const;
    wxTreeItemId Find(int kind, std::uint32_t departid, std::uint32_t userid) const;
    void Collect(const wxTreeItemId& from, const std::function<bool(const CNode&)>& match,
                 std::vector<wxTreeItemId>& out, bool firstOnly) const;
    void SetUserBox(const wxTreeItemId& item, bool checked);
    void OnStateImageClick(wxTreeEvent& event);
    void OnActivated(wxTreeEvent& event);

    CTreeGroupMemberNotify& m_notify;
    wxTreeItemId m_root;
};
