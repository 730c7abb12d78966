#pragma once
// The client's side of the "VUD_GROUP" namespace: work groups, members and
// roles, group messages and files, the group voice vodozad, temporary groups,
// join requests, group search and group bulletins.
//
// Threads: the requests from any thread. OnCommand runs on the thread its
// route names: the select-loop thread for "GROUP_ITEM" and
// "GROUP_MEMBER_ITEM", the thread of the router's loop for everything else. The manager keeps no state beyond its
// pull counter, so it needs no lock.
#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IGroupMgrC.h"
#include "CommandRoutes.h"
#include "ServerLink.h"

class CGroupMgrC : public IGroupMgrC {
public:
    // Bounds one bulletin pull, as for the IM bulletins.
    static constexpr std::uint32_t kBulletinPullLimit = 1000;

    CGroupMgrC(CServerLink& link, IGroupMgrCNotify& notify);
    CGroupMgrC(const CGroupMgrC&) = delete;
    CGroupMgrC& operator=(const CGroupMgrC&) = delete;

    void Release() override;
    void FetchGroupList() override;
    void AddGroup(const tagGROUP_ITEM& item) override;
    void AddGroupMember(const tagGROUP_MEMBER_ITEM& item) override;
    void SendGroupMessage(std::uint32_t groupid, CCmdPacket& packet) override;
    void FetchFileList(std::uint32_t groupid, std::uint32_t parentid) override;
    void SendGroupFileItem(std::uint32_t groupid, CCmdPacket& packet) override;
    void FetchGroupType() override;
    void ModifyGroup(const tagGROUP_ITEM& item) override;
    void DeleteGroup(std::uint32_t groupid) override;
    void DeleteGroupMember(std::uint32_t groupid, std::uint32_t memberid) override;
    void ExitGroup(std::uint32_t groupid) override;
    void SetMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype) override;
    void DeleteFileItem(std::uint32_t groupid, std::uint32_t fileid) override;
    void CreateTempGroup(const std::string& groupname, std::list<std::uint32_t>& members) override;
    void ModifyGroupMember(std::uint32_t groupid, std::list<std::uint32_t>& members) override;
    void SoundGroupCmd(std::uint32_t groupid, CCmdPacket& packet) override;
    void SearchGroup(CCmdPacket& packet) override;
    void ApplyJoinGroup(std::uint32_t touid, CCmdPacket& packet) override;
    void AcceptJoinGroup(std::uint32_t touid, CCmdPacket& packet) override;
    void RejectJoinGroup(std::uint32_t touid, CCmdPacket& packet) override;
    ~CGroupMgrC() override;

    // Every received command of the namespace, with the thread it runs on.
    static const CCommandRoutes<CGroupMgrC>& Routes();
    // Received commands, called by the router.
    virtual void OnCommand(CCmdPacket& packet);
    virtual void OnGroupItem(CCmdPacket& packet);
    virtual void OnGroupMemberItem(CCmdPacket& packet);
    virtual void OnGroupMessage(CCmdPacket& packet);
    virtual void OnUpdateMemberStatus(CCmdPacket& packet);
    virtual void OnGroupFileItem(CCmdPacket& packet);
    virtual void OnGroupTypeItem(CCmdPacket& packet);
    virtual void OnDeleteGroup(CCmdPacket& packet);
    virtual void OnDeleteGroupMember(CCmdPacket& packet);
    virtual void OnExitGroup(CCmdPacket& packet);
    virtual void OnSetMemberType(CCmdPacket& packet);
    virtual void OnDeleteFileItem(CCmdPacket& packet);
    virtual void OnCreateTempGroup(CCmdPacket& packet);
    virtual void OnSoundGroupCmd(CCmdPacket& packet);
    virtual void OnSearchGroup(CCmdPacket& packet);
    virtual void FetchBulletin();
    virtual void OnBulletinItem(CCmdPacket& packet);
    void OnHasBulletin(CCmdPacket& packet);
    void OnOtherCommand(CCmdPacket& packet);

    IGroupMgrCNotify& GetNotify() { return m_notify; }

private:
    // fromuid own; touid own.
    void SendOwn(CCmdPacket& packet, const std::string& cmd);
    // fromuid own; touid as the caller set it.
    void Complete(CCmdPacket& packet, const std::string& cmd);
    void SendBulletinRequest();

    CServerLink& m_link;
    IGroupMgrCNotify& m_notify;
    std::atomic<std::uint32_t> m_bulletinPulls{0};
};
