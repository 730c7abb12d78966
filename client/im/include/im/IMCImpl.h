#pragma once
// CIMCImpl: the contact manager of the main program, built with a pointer to
// the main window, through whose services it reaches the server client and
// the panels. It keeps the friend groups and friends the server sends and
// shows them in the friends panel.
//
// Threads: OnUserItem and OnFriendGroupItem arrive on the server client's
// network thread and only append under the lock, then post the panel's
// refresh to the user-interface loop; everything else runs on the
// user-interface thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/CmdPacket.h"
#include "base/ThreadLoop.h"
#include "interfaces/IMRecords.h"

class CTelvoraDlg;

class CIMCImpl {
public:
    explicit CIMCImpl(CTelvoraDlg* mainWnd);
    ~CIMCImpl();
    CIMCImpl(const CIMCImpl&) = delete;
    CIMCImpl& operator=(const CIMCImpl&) = delete;

    // At login: asks for the friend groups and the friends. The result is
    // not relied on.
    bool Start();
    // At logout: forgets the lists.
    void Stop();
    void FetchLeaveWord();
    void FetchBulletin();
    void RequestOfflineFile();
    // Hides the login window, shows the friends panel and, unless the main
    // window is hidden to the tray, the main window.
    void ShowMainPanel();
    // The session with a user; nothing for the own id. Without session
    // windows yet, the request is logged and remembered.
    void OpenSessionById(std::uint32_t userId);
    void UpdateUserStatus(int status);
    std::wstring GetUserImage(std::uint32_t userId) const;
    std::wstring RequestUserImage(std::uint32_t userId);
    // The options sheet on its page of automatic replies.
    void ShowSettings();
    // The own picture chosen on the picture page (empty: none). The picture
    // store and its upload are not built: the title panel shows the choice
    // for this run only, and nothing is sent.
    void SetOwnPicture(const std::wstring& path);

    // Notification receivers. The own user's status goes to the main
    // window's title; OnFetchFriendEnd marks the friend list complete.
    void OnUserItem(tagUSER_ITEM& item);                 // network thread
    void OnFriendGroupItem(tagContactGroupItem& item);   // network thread
    void OnDeleteFriend(std::uint32_t userId);
    void OnUserStatus(std::uint32_t userId, std::uint8_t status);
    void OnUserOffline(std::uint32_t userId);
    void OnMessage(std::uint32_t fromUid, CCmdPacket& packet);
    void OnFetchFriendEnd();

    // Copies of the lists (any thread).
    std::vector<tagContactGroupItem> GetGroups() const;
    std::vector<tagUSER_ITEM> GetFriends() const;
    bool IsFriendListComplete() const;
    // The sessions asked for so far, oldest first.
    std::vector<std::uint32_t> GetOpenedSessions() const;

private:
    void PostPanelRefresh();

    CTelvoraDlg* m_mainWnd;
    mutable std::mutex m_lock;
    std::vector<tagContactGroupItem> m_groups;
    std::map<std::uint32_t, tagUSER_ITEM> m_friends;
    bool m_friendListComplete = false;
    bool m_refreshPosted = false;
    std::vector<std::uint32_t> m_openedSessions;
    // The panel refreshes, on the main window's loop; dropped with the
    // manager.
    CLoopToken m_posts;
};
