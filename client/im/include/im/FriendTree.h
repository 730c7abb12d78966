#pragma once
// CFriendTree: the signed-in user's friend list, the program's one copy of
// it. Two levels: friend groups in the order the tree got them, each with
// its friends in contact order (present friends first, then the most recent
// contact, then the narrow display name byte by byte). The friends panel's
// tree control (CTreeUsers) shows it; the IM session manager feeds it from
// the server's lists, presence, theme and location commands and reads
// contacts' records from it.
//
// Records are copies: a friend's record lives in its group and goes with
// it. Other users' passwords are never kept: every record taken in loses it.
//
// Threads: user-interface thread only; the list items of the network thread
// are posted here as copies before they touch the tree. The observer is
// called on that thread after each change.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "interfaces/IDlgMsg.h"
#include "interfaces/IMRecords.h"

using FRIEND_RECORD = tagUSER_ITEM;
using FRIEND_GROUP_RECORD = tagContactGroupItem;

class IFriendTreeObserver {
public:
    // Something in the tree changed; the view shows it again.
    virtual void OnFriendTreeChanged() = 0;
    // A move into or out of group 0: the main window's friend list is
    // emptied and the whole friend list asked for again.
    virtual void OnFriendListStale() = 0;

protected:
    ~IFriendTreeObserver() = default;
};

class CFriendTree {
public:
    // Images of the status list, 16 x 16: "Languages/user.bmp" gives 0 to
    // 4, "user_busy.bmp" 5 and "user_leave.bmp" 6.
    enum Image : int { kImageOnline = 0, kImageOffline = 1, kImageGroup = 2, kImageBusy = 5, kImageAway = 6 };
    // Ids below this are the built-in groups: never renamed or deleted from
    // the menus.
    static constexpr std::uint32_t kBuiltInGroups = 4;

    struct CGroup {
        FRIEND_GROUP_RECORD record;
        // The name widened once: presence changes recount often.
        std::wstring name;
        // The bare name until the first recount, then "name(present/all)".
        std::wstring caption;
        std::vector<FRIEND_RECORD> friends;  // in contact order
    };

    // now gives the seconds since 1970 of the local clock (contact times).
    explicit CFriendTree(std::function<std::uint32_t()> now = {});

    // Null: nobody is told.
    void SetObserver(IFriendTreeObserver* observer) { m_observer = observer; }

    // --- the rules, shared with the view ---
    static int ImageForStatus(std::uint8_t status);
    static bool IsPresent(std::uint8_t status) { return ImageForStatus(status) != kImageOffline; }
    // The nickname when not empty, else the account name.
    static const std::string& DisplayName(const tagUserInfo& user);
    // The display name, or "name - theme" with every "\r\n" of the theme a
    // blank.
    static std::wstring FriendCaption(const tagUserInfo& user);
    static std::wstring GroupCaption(const std::string& name, int present, int total);
    static std::wstring GroupCaption(const std::wstring& name, int present, int total);
    // True when a sorts before b within one group.
    static bool CompareFriends(const FRIEND_RECORD& a, const FRIEND_RECORD& b);
    static bool IsBuiltInGroup(std::uint32_t groupid) { return groupid < kBuiltInGroups; }

    // --- changes ---
    // USER_ITEM: a new friend goes into its group (not shown while the group
    // is missing); a known one gets the whole record and moves when its
    // group changed.
    void AddOrUpdateFriend(const FRIEND_RECORD& record);
    // GROUP_ITEM: a new group is appended; a known one takes the name.
    void AddOrUpdateGroup(const FRIEND_GROUP_RECORD& record);
    void RemoveFriend(std::uint32_t uid);
    // The group and every friend in it.
    void RemoveGroup(std::uint32_t groupid);
    // UPDATE_FRIEND_GROUP; nothing for a missing group or the friend's own.
    void MoveFriend(std::uint32_t uid, std::uint32_t groupid);
    void SetFriendStatus(std::uint32_t uid, std::uint8_t status);
    void SetFriendTheme(std::uint32_t uid, const std::string& theme);
    // The location text: the record's ipinfo; no caption changes.
    void SetFriendLocation(std::uint32_t uid, const std::string& location);
    // A chat line with the friend: the contact time becomes now.
    void TouchFriend(std::uint32_t uid);
    void ClearAll();
    // Groups 0 to 3 that are missing: 0 first, the others at the end.
    void CreateDefaultGroups();
    void UpdateGroupCaption(std::uint32_t groupid);

    // --- queries (empty text, 0 or null for what is not in the tree) ---
    const std::vector<CGroup>& Groups() const { return m_groups; }
    const CGroup* FindGroup(std::uint32_t groupid) const;
    const FRIEND_RECORD* FindFriendRecord(std::uint32_t uid) const;
    // The group holding the friend; null when not in the tree.
    const CGroup* FindFriendGroup(std::uint32_t uid) const;
    bool IsFriend(std::uint32_t uid) const { return FindFriendRecord(uid) != nullptr; }
    bool GroupNameExists(const std::wstring& name) const;
    int GetGroupMemberCount(std::uint32_t groupid) const;
    std::wstring GetUserName(std::uint32_t uid) const;
    std::wstring GetUserDisplayName(std::uint32_t uid) const;
    std::wstring GetUserTheme(std::uint32_t uid) const;
    std::wstring GetUserLocation(std::uint32_t uid) const;
    std::uint8_t GetUserStatus(std::uint32_t uid) const;
    std::uint16_t GetUserOnlineDays(std::uint32_t uid) const;
    std::size_t GetFriendCount() const;
    // The session windows' view of the tree.
    std::list<tagContactTreeGroup> ContactTreeGroups() const;

private:
    CGroup* Group(std::uint32_t groupid);
    // The friend's group and index in it; null when not in the tree.
    CGroup* FriendGroup(std::uint32_t uid, std::size_t* index);
    // The friend at index in its place of the group's order; the group is
    // sorted whole when the others are not in order. Records are large:
    // the one friend is moved, the others stay.
    void Place(CGroup& group, std::size_t index);
    void Changed();

    std::function<std::uint32_t()> m_now;
    IFriendTreeObserver* m_observer = nullptr;
    std::vector<CGroup> m_groups;
};
