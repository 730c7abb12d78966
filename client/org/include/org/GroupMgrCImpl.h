#pragma once
// CGroupMgrCImpl: the main program's work-group manager, built with a pointer
// to the main window. This first form obtains the server client's group
// manager at login, asks for the group list and keeps the groups it hears
// of; the group panel and the group windows come with their subsystem.
//
// Threads: OnGroupItem, OnGroupMemberItem and OnGroupFileShareCommand arrive
// on the network thread, the rest on the user-interface thread; the lists
// are guarded by the manager's lock. Start and Stop on the user-interface
// thread.
#include <cstdint>
#include <mutex>
#include <vector>

#include "interfaces/IGroupMgrC.h"

class CTelvoraDlg;

class CGroupMgrCImpl : public IGroupMgrCNotify {
public:
    explicit CGroupMgrCImpl(CTelvoraDlg* mainWnd) : m_mainWnd(mainWnd) {}
    ~CGroupMgrCImpl() override = default;

    void Start();
    void Stop();
    bool IsStarted() const { return m_mgr != nullptr; }
    std::vector<tagGROUP_ITEM> GetGroups() const;

    void OnGroupItem(tagGROUP_ITEM& item) override;
    void OnGroupMemberItem(tagGROUP_MEMBER_ITEM&) override {}
    void OnGroupMessage(std::uint32_t, CCmdPacket&) override {}
    void OnGroupMemberStatus(std::uint32_t, std::uint32_t, std::uint8_t) override {}
    void OnGroupFileItem(tagGROUP_FILE_ITEM&) override {}
    void OnGroupTypeItem(tagGROUP_TYPE_ITEM&) override {}
    void OnGroupDeleted(std::uint32_t groupid) override;
    void OnGroupMemberRemoved(std::uint32_t, std::uint32_t) override {}
    void OnGroupMemberType(std::uint32_t, std::uint32_t, const std::string&) override {}
    void OnGroupFileDeleted(std::uint32_t, std::uint32_t) override {}
    void OnTempGroupCreated(const std::string&, std::uint32_t) override {}
    void OnGroupSoundCommand(std::uint32_t, CCmdPacket&) override {}
    void OnGroupSearchResult(tagGROUP_ITEM&) override {}
    void OnGroupBulletinItem(tagBULLETIN_ITEM&) override {}
    void OnGroupFileShareCommand(std::uint32_t, CCmdPacket&) override {}
    void OnGroupCommand(CCmdPacket&) override {}

private:
    CTelvoraDlg* m_mainWnd;
    IGroupMgrC* m_mgr = nullptr;
    mutable std::mutex m_lock;
    std::vector<tagGROUP_ITEM> m_groups;
};
