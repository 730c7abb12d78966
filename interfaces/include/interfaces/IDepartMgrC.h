#pragma once
// The department manager of the server client and what it calls back.
//
// The host obtains the manager with IKVMTC2S::GetDepartMgr. Both requests are
// sent in the "VUD_DEPART" namespace and may be called from any thread. Every
// notification arrives on the socket library's select-loop thread, never on
// the user-interface thread: the host posts to its windows or locks its data.
#include <cstdint>

#include "base/CmdPacket.h"
#include "interfaces/DepartRecords.h"
#include "interfaces/KVExport.h"

class KV_INTERFACE IDepartMgrC {
public:
    // The server client deletes the manager and forgets it.
    virtual void Release() = 0;
    // The departments under departid (0: the top of the tree).
    virtual void FetchDepartItem(std::uint32_t departid) = 0;
    virtual void FetchDepartMemberItem(std::uint32_t departid) = 0;

protected:
    virtual ~IDepartMgrC() = default;
};

class KV_INTERFACE IDepartMgrCNotify {
public:
    virtual void OnDepartItem(tagDEPART_ITEM& item) = 0;
    virtual void OnDepartMemberItem(tagDEPART_MEMBER_ITEM& item) = 0;
    virtual void OnDepartMemberStatus(std::uint32_t userid, std::uint8_t status, std::uint32_t departid) = 0;
    virtual void OnDepartCommand(CCmdPacket& packet) = 0;
    // Never called by the server client.
    virtual ~IDepartMgrCNotify() = default;
};
