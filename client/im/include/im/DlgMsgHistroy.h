#pragma once
// CDlgMsgHistroy: the message-history window (dialog 258, "历史消息记录"), a
// modeless top-level window over the message store: the contact tree on
// the left, the loaded rows above the selected one on the right, the search
// bar and the buttons "导出", "删除" and "刷新" at the top. Each opening fills
// the tree from the friends tree and the work groups again; Esc and the
// close box destroy the window, Enter does nothing.
//
// MakeMsgHistoryFactory gives the session manager its history object, which
// makes the window at each opening and forgets it when it goes.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "im/FriendTree.h"
#include "im/MsgHisTreePlan.h"
#include "im/MsgHistory.h"
#include "im/TreeMsgHisUser.h"

class CButtonST;
class CDlgMsgHisList;
class CDlgMsgHistorySearch;
class CDlgMsgHisUser;
class CDlgMsgHisView;
class CImageList;
class CMsgDBManager;

// What the window needs of the program.
struct CMsgHistoryServices {
    CMsgDBManager* store = nullptr;
    std::function<const CFriendTree&()> friends;
    std::function<const tagUserInfo&()> self;
    // The work groups the program knows, in order.
    std::function<std::vector<tagGROUP_ITEM>()> workGroups;
    // A session window with the contact, shown normally.
    std::function<void(const tagUserInfo&)> openSession;
    // Asks the server to end the friendship.
    std::function<void(std::uint32_t)> deleteFriend;
    // The application folder, ending with '/'.
    std::wstring appFolder;
    // The main window's 16 x 16 and 32 x 32 pictures; may be null.
    const CImageList* smallImages = nullptr;
    const CImageList* largeImages = nullptr;
    // The export's questions and notices; message boxes and the save dialog
    // when not set. askExportPath gives an empty path on cancel.
    std::function<std::wstring(wxWindow*)> askExportPath;
    std::function<bool(wxWindow*, const std::wstring& path)> askOverwrite;
    std::function<void(wxWindow*, const std::wstring& text, bool warning)> tell;
};

class CDlgMsgHistroy : public wxDialog, private ITreeMsgHisUserOwner {
public:
    enum : int { IDD = 258, IDC_EXPORT = 1056, IDC_DELETE = 1008, IDC_REFRESH = 1058 };

    // gone: called once when the window closes or is destroyed.
    CDlgMsgHistroy(CMsgHistoryServices services, std::function<void()> gone);
    ~CDlgMsgHistroy() override;

    void ShowUserHistory(std::uint32_t userid);
    void ShowGroupHistory(const tagGROUP_ITEM& group);
    void RemoveContact(std::uint32_t userid);
    // The buttons' commands.
    void OnExport();
    void OnDelete();
    void OnRefresh();
    // Destroys the window without telling the owner.
    void Discard();

    CDlgMsgHisUser* UserPane() const { return m_user; }
    CTreeMsgHisUser* Tree() const;
    CDlgMsgHisList* ListPane() const { return m_list; }
    CDlgMsgHisView* ViewPane() const { return m_view; }
    CDlgMsgHistorySearch* SearchBar() const { return m_search; }
    CButtonST* Button(int id) const;
    // Contacts whose deletion the own user asked for here, until the answer.
    const std::set<std::uint32_t>& DeleteRequests() const { return m_deleteRequests; }

private:
    // ITreeMsgHisUserOwner
    void OnShowNode(const CMsgHisNode& node) override;
    void OnOpenSession(const tagUserInfo& user) override;
    void OnDeleteFriend(std::uint32_t userid) override;

    void Arrange();
    void OnCharHook(wxKeyEvent& ev);
    void OnClose(wxCloseEvent& ev);
    std::string OwnName() const;
    std::string MemberName(std::uint32_t userid) const;
    std::string TreeName(std::uint32_t userid) const;
    std::wstring AskExportPath();
    bool AskOverwrite(const std::wstring& path);
    void Tell(const std::wstring& text, bool warning);
    void Gone();

    CMsgHistoryServices m_services;
    std::function<void()> m_gone;
    std::vector<CMsgHisNode> m_plan;
    std::set<std::uint32_t> m_deleteRequests;
    CDlgMsgHisUser* m_user = nullptr;
    CDlgMsgHisList* m_list = nullptr;
    CDlgMsgHisView* m_view = nullptr;
    CDlgMsgHistorySearch* m_search = nullptr;
    CButtonST* m_export = nullptr;
    CButtonST* m_delete = nullptr;
    CButtonST* m_refresh = nullptr;
};

// The session manager's history object over windows made with these
// services (asked for at each opening).
MsgHistoryFactory MakeMsgHistoryFactory(std::function<CMsgHistoryServices()> services);
// The window the object shows now; null when it is closed or the object is
// not one of these.
CDlgMsgHistroy* GetMsgHistroyWindow(IMsgHistory* history);
