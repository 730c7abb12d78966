#pragma once
// CTreeUserInfo: the users handed to the target-user chooser, one top-level
// node each with a check box (state images 0 clear, 1 checked) and a copy of
// the user's record; caption the display name, image 1 for presence 0, else
// image 0. The owner decides every change of a box.
//
// Threads: user-interface thread only.
#include <cstdint>

#include <wx/treectrl.h>

#include "interfaces/UserInfo.h"

class CTreeUserInfoNotify {
public:
    // The box of that user was checked; true keeps it.
    virtual bool OnUserInfoChecked(const tagUserInfo& user) = 0;
    virtual void OnUserInfoUnchecked(std::uint32_t userid) = 0;

protected:
    ~CTreeUserInfoNotify() = default;
};

class CTreeUserInfo : public wxTreeCtrl {
public:
    CTreeUserInfo(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, CTreeUserInfoNotify& notify);

    // With update set and a node of the user there, its record, caption
    // and image are replaced (its box stays); otherwise a node is appended,
    // checked when check is set.
    void AddOrUpdateUser(const tagUserInfo& user, bool update, bool check);
    wxTreeItemId FindUser(std::uint32_t userid) const;
    // Every node of that user.
    void SetUserCheck(std::uint32_t userid, bool checked);
    const tagUserInfo* GetUserRecord(std::uint32_t userid) const;
    bool IsChecked(const wxTreeItemId& item) const { return item.IsOk() && GetItemState(item) == 1; }
    // A click on the node's check box.
    void ToggleCheckBox(const wxTreeItemId& item);

private:
    struct CNode;
    void OnStateImageClick(wxTreeEvent& event);

    CTreeUserInfoNotify& m_notify;
    wxTreeItemId m_root;
};
