#pragma once
// The work-group manager of the server client and what it calls back.
//
// The host obtains the manager with IKVMTC2S::GetGroupMgr. Every request is
// sent in the "VUD_GROUP" namespace with the own user id as sender and may be
// called from any thread. Threads of the notifications: OnGroupItem,
// OnGroupMemberItem and OnGroupFileShareCommand arrive on the socket
// library's select-loop thread; all others on the thread that called
// IKVMTC2S::Connect.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/GroupRecords.h"
#include "interfaces/IMRecords.h"
#include "interfaces/KVExport.h"

class KV_INTERFACE IGroupMgrC {
public:
    // The server client deletes the manager and forgets it; the next
    // GetGroupMgr makes a new one.
    virtual void Release() = 0;
    virtual void FetchGroupList() = 0;
    virtual void AddGroup(const tagGROUP_ITEM& item) = 0;
    virtual void AddGroupMember(const tagGROUP_MEMBER_ITEM& item) = 0;
    virtual void SendGroupMessage(std::uint32_t groupid, CCmdPacket& packet) = 0;
    virtual void FetchFileList(std::uint32_t groupid, std::uint32_t parentid) = 0;
    virtual void SendGroupFileItem(std::uint32_t groupid, CCmdPacket& packet) = 0;
    virtual void FetchGroupType() = 0;
    virtual void ModifyGroup(const tagGROUP_ITEM& item) = 0;
    virtual void DeleteGroup(std::uint32_t groupid) = 0;
    virtual void DeleteGroupMember(std::uint32_t groupid, std::uint32_t memberid) = 0;
    virtual void ExitGroup(std::uint32_t groupid) = 0;
    virtual void SetMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype) = 0;
    virtual void DeleteFileItem(std::uint32_t groupid, std::uint32_t fileid) = 0;
    // The ids are taken from the caller's list, which is empty afterwards.
    virtual void CreateTempGroup(const std::string& groupname, std::list<std::uint32_t>& members) = 0;
    virtual void ModifyGroupMember(std::uint32_t groupid, std::list<std::uint32_t>& members) = 0;
    virtual void SoundGroupCmd(std::uint32_t groupid, CCmdPacket& packet) = 0;
    virtual void SearchGroup(CCmdPacket& packet) = 0;
    virtual void ApplyJoinGroup(std::uint32_t touid, CCmdPacket& packet) = 0;
    virtual void AcceptJoinGroup(std::uint32_t touid, CCmdPacket& packet) = 0;
    virtual void RejectJoinGroup(std::uint32_t touid, CCmdPacket& packet) = 0;

protected:
    // Only the server client deletes a manager (through Release).
    virtual ~IGroupMgrC() = default;
};

class KV_INTERFACE IGroupMgrCNotify {
public:
    virtual void OnGroupItem(tagGROUP_ITEM& item) = 0;                     // select loop
    virtual void OnGroupMemberItem(tagGROUP_MEMBER_ITEM& item) = 0;        // select loop
    virtual void OnGroupMessage(std::uint32_t groupid, CCmdPacket& packet) = 0;
    virtual void OnGroupMemberStatus(std::uint32_t groupid, std::uint32_t userid, std::uint8_t status) = 0;
    virtual void OnGroupFileItem(tagGROUP_FILE_ITEM& item) = 0;
    virtual void OnGroupTypeItem(tagGROUP_TYPE_ITEM& item) = 0;
    virtual void OnGroupDeleted(std::uint32_t groupid) = 0;
    virtual void OnGroupMemberRemoved(std::uint32_t groupid, std::uint32_t memberid) = 0;
    virtual void OnGroupMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype) = 0;
    virtual void OnGroupFileDeleted(std::uint32_t groupid, std::uint32_t fileid) = 0;
    virtual void OnTempGroupCreated(const std::string& ret, std::uint32_t groupid) = 0;
    virtual void OnGroupSoundCommand(std::uint32_t groupid, CCmdPacket& packet) = 0;
    virtual void OnGroupSearchResult(tagGROUP_ITEM& item) = 0;
    virtual void OnGroupBulletinItem(tagBULLETIN_ITEM& item) = 0;
    virtual void OnGroupFileShareCommand(std::uint32_t groupid, CCmdPacket& packet) = 0;  // select loop
    virtual void OnGroupCommand(CCmdPacket& packet) = 0;
    // Never called by the server client.
    virtual ~IGroupMgrCNotify() = default;
};
