#pragma once
// CDlgUserInfoSelect: the target-user chooser (dialog 337, "选择目标用户").
// Three panes: the chosen users as a checkable list (one row per chosen
// user), the users the caller handed in as a checkable tree, and the
// organisation tree, which the dialog fills level by level from the server
// as its notify. The session manager runs it (IUserChooser); tests drive
// its steps on a shown, modeless dialog.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/imaglist.h>

#include "im/TreeUserInfo.h"
#include "im/UserChooser.h"
#include "org/TreeGroupMember.h"

class wxListCtrl;
class wxListEvent;

// What the chooser needs of the main program.
struct CUserChooserServices {
    std::uint32_t ownUserId = 0;
    // The application folder, ending with '/': "Languages/user.bmp" and
    // "Languages/logo.ico" below it.
    std::wstring appFolder;
    // Asks the server for a department's sub-departments and members (null:
    // the top level); the answers come back through AddDepartItem and
    // AddDepartMember.
    std::function<void(const tagDEPART_ITEM* depart)> fetchDepart;
    // The main window's default-group friend list ("加入我的好友").
    std::function<std::vector<tagUserInfo>()> myFriends;
};

class CDlgUserInfoSelect : public wxDialog,
                           public IUserChooser,
                           private CTreeGroupMemberNotify,
                           private CTreeUserInfoNotify {
public:
    enum : int {
        IDD = 337,
        IDC_LIST_MEMBER = 1090,
        IDC_SUBMIT = 1093,
        IDC_TREE_USERINFO = 1094,
        IDC_TREE_GROUPMEMBER = 1095,
        IDC_ADD_MY_FRIENDS = 1131,
    };

    CDlgUserInfoSelect(wxWindow* parent, CUserChooserServices services);
    ~CDlgUserInfoSelect() override;

    // --- IUserChooser ---
    bool Run(std::list<tagUserInfo>& users) override;
    void Close() override;
    void AddDepartItem(const tagDEPART_ITEM& item) override;
    void AddDepartMember(const tagDEPART_MEMBER_ITEM& item) override;

    // --- the steps, as Run takes them ---
    // The organisation's top level is asked for; every handed-in user is
    // taken out of the list, added to the middle tree and offered as chosen.
    void Begin(std::list<tagUserInfo>& users);
    void OnAddMyFriends();
    // The checked rows' users in row order; closes with OK when modal.
    void OnSubmit();
    // A double click on a row: the row goes and the user's boxes clear.
    void RemoveRow(long row);
    // What the last submit chose.
    const std::list<tagUserInfo>& Result() const { return m_result; }

    wxListCtrl* GetMemberList() const { return m_list; }
    CTreeUserInfo* GetUserTree() const { return m_userTree; }
    CTreeGroupMember* GetOrgTree() const { return m_orgTree; }
    // The user id of a row, and whether its box is checked.
    std::uint32_t RowUser(long row) const;
    bool IsRowChecked(long row) const;

private:
    // CTreeGroupMemberNotify
    void RequestDepartContent(const tagDEPART_ITEM* depart) override;
    bool OnMemberChecked(const tagUserInfo& user, bool search) override;
    bool OnMemberUnchecked(std::uint32_t userid) override;
    // CTreeUserInfoNotify
    bool OnUserInfoChecked(const tagUserInfo& user) override;
    void OnUserInfoUnchecked(std::uint32_t userid) override;

    void CreateControls();
    void LoadImages();
    long FindRow(std::uint32_t userid) const;
    void OnRowActivated(wxListEvent& event);

    CUserChooserServices m_services;
    wxImageList m_images{16, 16, true, 10};
    wxImageList m_boxes{16, 16, true, 2};
    wxListCtrl* m_list = nullptr;
    CTreeUserInfo* m_userTree = nullptr;
    CTreeGroupMember* m_orgTree = nullptr;
    std::list<tagUserInfo> m_result;
};

// The factory the session manager runs: a chooser over the main window.
UserChooserFactory MakeUserChooserFactory(wxWindow* parent, std::function<CUserChooserServices()> services);
