#pragma once
// CTreeMsgHisUser: the contact tree of the history window (control 1057 in
// pane 259): friend groups with their contacts, then the work-groups node
// with the work groups. Every node carries a copy of its record and kind
// (owned by the tree). A left click on a contact or a work group asks its
// owner to show its lines; a double click on a contact and the menu's
// "回复消息(&S)..." open a session, "删除好友(&D)" asks for the friend's
// deletion.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <vector>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "im/MsgHisTreePlan.h"

class ITreeMsgHisUserOwner {
public:
    // A left click on a contact or a work group.
    virtual void OnShowNode(const CMsgHisNode& node) = 0;
    virtual void OnOpenSession(const tagUserInfo& user) = 0;
    virtual void OnDeleteFriend(std::uint32_t userid) = 0;

protected:
    ~ITreeMsgHisUserOwner() = default;
};

class CTreeMsgHisUser : public wxTreeCtrl {
public:
    enum : int { IDC_TREE = 1057, kItemHeight = 18 };
    enum : int { ID_REPLY = 100, ID_DELETE_FRIEND = 101 };
    enum : int { kImageFolder = 0, kImageFolderOpen = 1, kImageUser = 2 };

    CTreeMsgHisUser(wxWindow* parent, ITreeMsgHisUserOwner& owner);
    ~CTreeMsgHisUser() override;

    // "Languages/history_*.bmp" of the application folder, 20 x 18.
    void LoadImages(const std::wstring& appFolder);
    void Fill(const std::vector<CMsgHisNode>& plan);

    // The node's record, null for none (or the hidden root).
    const CMsgHisNode* NodeOf(const wxTreeItemId& item) const;
    const CMsgHisNode* SelectedNode() const;
    wxTreeItemId FindUser(std::uint32_t userid) const;
    wxTreeItemId FindGroup(std::uint32_t groupid) const;
    bool RemoveUser(std::uint32_t userid);
    // The top-level nodes in order.
    std::vector<wxTreeItemId> TopNodes() const;

    // What the mouse does on a node, callable without the mouse.
    void ClickNode(const wxTreeItemId& item);
    void DoubleClickNode(const wxTreeItemId& item);
    // The menu's command on the selected contact.
    void OnMenuCommand(int command);

private:
    void OnLeftDown(wxMouseEvent& ev);
    void OnLeftDClick(wxMouseEvent& ev);
    void OnRightDown(wxMouseEvent& ev);
    wxTreeItemId Hit(const wxPoint& at) const;

    ITreeMsgHisUserOwner& m_owner;
    wxImageList m_images{20, 18, true, 3};
};
