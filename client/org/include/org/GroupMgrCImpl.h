#pragma once
// CGroupMgrCImpl: the main program's work-group manager. It obtains the
// server client's group manager at login, asks for the group list and keeps
// the groups and members it hears of, which it hands to the host's
// work-group tree; group bulletins go to the host's bulletin window.
//
// Threads: OnGroupItem, OnGroupMemberItem and OnGroupFileShareCommand arrive
// on the server client's network thread and only change the lists under the
// lock; the tree is refreshed from the user-interface loop given at
// construction. Every other operation runs on the user-interface thread.
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "base/ThreadLoop.h"
#include "interfaces/IGroupMgrC.h"
#include "org/GroupMgrHost.h"

class CGroupMgrCImpl : public IGroupMgrCNotify {
public:
    CGroupMgrCImpl(IGroupMgrHost& host, IThreadLoop& uiLoop);
    ~CGroupMgrCImpl() override = default;
    CGroupMgrCImpl(const CGroupMgrCImpl&) = delete;
    CGroupMgrCImpl& operator=(const CGroupMgrCImpl&) = delete;

    // At login: the server client's group manager and the group list. False
    // without a server client or manager.
    bool Start();
    // At logout: releases the manager and empties the lists and the tree.
    void Stop();
    bool IsStarted() const { return m_mgr != nullptr; }
    // Sends the work group's new member list ("MODIFY_GROUP_MEMBER" with the
    // records' user ids, in the list's order); false while stopped. The
    // server takes it from the group's creator only.
    bool ModifyGroupMember(std::uint32_t groupid, const std::list<tagUserInfo>& members);
    // Copies of the lists (any thread).
    std::vector<tagGROUP_ITEM> GetGroups() const;
    std::vector<tagGROUP_MEMBER_ITEM> GetMembers(std::uint32_t groupid) const;

    void OnGroupItem(tagGROUP_ITEM& item) override;               // network thread
    void OnGroupMemberItem(tagGROUP_MEMBER_ITEM& item) override;  // network thread
    // Without group windows a group's message is logged and dropped.
    void OnGroupMessage(std::uint32_t groupid, CCmdPacket& packet) override;
    void OnGroupMemberStatus(std::uint32_t groupid, std::uint32_t userid, std::uint8_t status) override;
    void OnGroupFileItem(tagGROUP_FILE_ITEM&) override {}
    void OnGroupTypeItem(tagGROUP_TYPE_ITEM&) override {}
    void OnGroupDeleted(std::uint32_t groupid) override;
    // The own user's removal ends the membership: the group goes.
    void OnGroupMemberRemoved(std::uint32_t groupid, std::uint32_t memberid) override;
    void OnGroupMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype) override;
    void OnGroupFileDeleted(std::uint32_t, std::uint32_t) override {}
    void OnTempGroupCreated(const std::string&, std::uint32_t) override {}
    void OnGroupSoundCommand(std::uint32_t, CCmdPacket&) override {}
    void OnGroupSearchResult(tagGROUP_ITEM&) override {}
    void OnGroupBulletinItem(tagBULLETIN_ITEM& item) override;
    void OnGroupFileShareCommand(std::uint32_t, CCmdPacket&) override {}  // network thread
    void OnGroupCommand(CCmdPacket&) override {}

private:
    void RemoveGroup(std::uint32_t groupid);
    // On the user-interface thread: the tree from copies of the lists.
    void ShowTree();

    IGroupMgrHost& m_host;
    IGroupMgrC* m_mgr = nullptr;
    mutable std::mutex m_lock;  // guards the lists and the flag
    bool m_active = false;      // between Start and Stop: records are kept
    std::vector<tagGROUP_ITEM> m_groups;
    std::vector<tagGROUP_MEMBER_ITEM> m_members;
    // One refresh of the tree for a burst of records: a list arrives as
    // many records within a few milliseconds.
    CCoalescedPost m_refresh;
};
