#pragma once
// CDlgUser: the friends panel (dialog 173), a child of the main window: the
// search edit (1042) with its button (2026) above the friends tree (174).
// It shows the IM session manager's friends tree and turns what the user
// does into the manager's requests; the tree itself changes only when the
// server answers.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <list>
#include <string>

#include "im/TreeUsers.h"
#include "skin/SkinDialog.h"

class CIMCImpl;
class CIconButton;
class CMyEdit;

// What the panel asks of the main window.
class IFriendsPanelHost {
public:
    // The signed-in user's account name.
    virtual std::wstring GetLocalUserName() = 0;
    // A message box with the information icon.
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption) = 0;
    // The search wizard with that keyword and purpose (1: add a friend).
    virtual void ShowSearchWizard(const std::wstring& keyword, int purpose) = 0;
    // The create-group dialog; its name goes to AddFriendGroup on OK.
    virtual void ShowCreateGroup() = 0;
    // The main window's friend list lost a friend.
    virtual void RemoveFromFriendList(std::uint32_t userid) = 0;
    // A short notice at the task bar, for what the program does not do yet.
    virtual void ShowNotice(const std::wstring& text) = 0;

protected:
    ~IFriendsPanelHost() = default;
};

class CDlgUser : public CSkinChildDialog, private ITreeUsersOwner {
public:
    enum : UINT { IDD = 173, IDC_SEARCH_EDIT = 1042, IDC_SEARCH_BUTTON = 2026, IDC_TREE = 174 };
    static constexpr const wchar_t* kSearchPrompt = L"点击右侧搜索按钮添加好友";
    // Search purpose of the wizard: add a friend.
    static constexpr int kSearchAddFriend = 1;

    CDlgUser(wxWindow* parent, CIMCImpl& imc, IFriendsPanelHost& host, const std::wstring& appFolder);
    ~CDlgUser() override;

    // Logout and login of the main window.
    virtual void ClearTree();
    virtual void CreateDefaultGroups();
    void ApplySkin();
    CTreeUsers* GetTree() const { return m_tree; }
    CMyEdit* GetSearchEdit() const { return m_edit; }
    // The display name of a friend; empty when not in the tree.
    std::wstring GetUserDisplayName(std::uint32_t userId) const;
    // Friend nodes the tree shows.
    int GetFriendCount() const { return m_tree->GetFriendNodeCount(); }

    // A command of the panel (menus, buttons, the main window).
    void OnCommandId(unsigned command);
    void OnSearch();
    void OnDeleteSelectedGroup();
    void OnMessageToGroup();

private:
    // The records of the selected group's friend nodes, in tree order; empty
    // without a selected group.
    std::list<tagUserInfo> SelectedGroupMembers() const;

    // ITreeUsersOwner
    void OnTreeCommand(unsigned command) override { OnCommandId(command); }
    void OnOpenFriend(std::uint32_t uid) override;
    void OnRenameGroup(std::uint32_t groupid, const std::wstring& name) override;
    void OnRenameFriend(std::uint32_t uid, const std::wstring& name) override;
    void OnMoveFriend(std::uint32_t uid, std::uint32_t groupid) override;
    void OnFriendCard(std::uint32_t uid, int x, int y) override;

    CIMCImpl& m_imc;
    IFriendsPanelHost& m_host;
    CMyEdit* m_edit = nullptr;
    CIconButton* m_search = nullptr;
    CTreeUsers* m_tree = nullptr;
};
