#pragma once
// CTreeUsers: the friends tree control of the friends panel (control 174),
// the view of the friends tree (CFriendTree) the IM session manager holds.
// Group nodes are roots, friend nodes their children; each node names its
// group id or user id, the records stay in the friends tree. It redraws
// after changes (one rebuild for a burst), keeping the expanded groups and
// the selection. It forwards the mouse and the keyboard to its panel:
// menus, renaming by label editing, dragging a friend to another group or
// onto a video window ("DropVideoData": 2, then the user id least
// significant byte first).
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "im/FriendTree.h"
#include "im/FriendsPanelRules.h"
#include <wx/dnd.h>

#include "skin/SkinTree.h"
#include "ui/Menu.h"

class wxDropTarget;
class CTreeDropTarget;

// What the tree asks of its panel.
class ITreeUsersOwner {
public:
    // A command of one of the tree's menus, the tree's selection set.
    virtual void OnTreeCommand(unsigned command) = 0;
    // A double click on a friend node.
    virtual void OnOpenFriend(std::uint32_t uid) = 0;
    // A finished rename that sends something.
    virtual void OnRenameGroup(std::uint32_t groupid, const std::wstring& name) = 0;
    virtual void OnRenameFriend(std::uint32_t uid, const std::wstring& name) = 0;
    // A friend dropped on another group of the tree.
    virtual void OnMoveFriend(std::uint32_t uid, std::uint32_t groupid) = 0;
    // A press on a friend: its card beside the node's text and picture, at
    // that screen position.
    virtual void OnFriendCard(std::uint32_t /*uid*/, int /*x*/, int /*y*/) {}

protected:
    ~ITreeUsersOwner() = default;
};

class CTreeUsers : public CSkinTree, public IFriendTreeObserver {
public:
    enum : int { IDC_TREE = 174, kItemHeight = 18 };
    static constexpr const char* kDropFormat = "DropVideoData";

    CTreeUsers(wxWindow* parent, ITreeUsersOwner& owner);
    ~CTreeUsers() override;

    // The tree shown; null: none. Shown at once.
    void Attach(CFriendTree* tree);
    // The status pictures of the application folder's "Languages".
    void LoadImages(const std::wstring& appFolder);
    // The 16 x 16 squares of a BMP strip, white transparent, added in order;
    // nothing for a file that is missing, unreadable or under 16 high.
    static void AddImage(wxImageList& list, const std::wstring& path);

    // IFriendTreeObserver: a rebuild is queued.
    void OnFriendTreeChanged() override;
    void OnFriendListStale() override {}
    // The rebuild now (tests, and after the queue).
    void ShowTree();

    // --- nodes ---
    FRIEND_NODE KindOf(const wxTreeItemId& item) const;
    std::uint32_t IdOf(const wxTreeItemId& item) const;
    wxTreeItemId FindGroupNode(std::uint32_t groupid) const;
    wxTreeItemId FindFriendNode(std::uint32_t uid) const;
    // The group of a group node or of a friend node's parent.
    std::optional<std::uint32_t> GroupOf(const wxTreeItemId& item) const;
    // 0 when no friend node is selected; -1 when no group node is.
    std::uint32_t GetSelectedFriend() const;
    std::int64_t GetSelectedGroup() const;
    std::wstring CaptionOf(const wxTreeItemId& item) const { return GetItemText(item).ToStdWstring(); }
    int GetFriendNodeCount() const;
    // The user ids of a group's friend nodes, in tree order.
    std::vector<std::uint32_t> FriendsOfGroup(std::uint32_t groupid) const;

    // --- menus: the skin menu for the node, prepared (2044 and 2045 grey
    // for built-in groups); null without a skin menu of that name ---
    CMenu* PrepareMenu(const wxTreeItemId& item, const wchar_t** name = nullptr);

    // --- renaming ---
    void StartRename(const wxTreeItemId& item);
    bool IsRenaming() const { return m_renaming.IsOk(); }
    // The end of the editing with the editor's text.
    void FinishRename(const std::wstring& edited);

    // --- dragging ---
    // Start of a drag of the friend node: the block offered to the drop
    // targets; false for no friend node.
    bool BeginFriendDrag(const wxTreeItemId& item, std::string* block = nullptr);
    // The drag ended: the move asked for when the friend was dropped here.
    void EndFriendDrag();
    bool IsDragging() const { return m_dragging; }
    // The tree's drop target: drag enter, over and drop as the drag
    // source's toolkit calls them.
    wxDragResult DropEnter(wxCoord x, wxCoord y, wxDragResult def);
    wxDragResult DropOver(wxCoord x, wxCoord y, wxDragResult def);
    bool Drop(wxCoord x, wxCoord y);
    // The 5-byte block of a friend.
    static std::string DropBlock(std::uint32_t uid);

private:
    // Scrolls the view sideways by that many units (negative: left).
    void ScrollColumns(int columns);
    void OnLeftDown(wxMouseEvent& ev);
    void OnRightDown(wxMouseEvent& ev);
    void OnDoubleClick(wxMouseEvent& ev);
    void OnBeginDrag(wxTreeEvent& ev);
    void OnBeginLabelEdit(wxTreeEvent& ev);
    void OnEndLabelEdit(wxTreeEvent& ev);
    void OnExpansion(wxTreeEvent& ev);

    ITreeUsersOwner& m_owner;
    CFriendTree* m_tree = nullptr;
    std::unique_ptr<wxImageList> m_images;
    std::set<std::uint32_t> m_expanded;
    bool m_openedFirst = false;
    bool m_rebuildQueued = false;
    bool m_rebuilding = false;
    // Renaming: the node and the text before the edit.
    wxTreeItemId m_renaming;
    std::wstring m_beforeRename;
    // Dragging.
    bool m_dragging = false;
    bool m_dropped = false;
    std::uint32_t m_dragUid = 0;
    std::uint32_t m_dragGroup = 0;
};
