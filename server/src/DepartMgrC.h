#pragma once
// The client's side of the "VUD_DEPART" namespace: the organisation tree,
// fetched department by department, the members of a department and their
// presence changes. One packet carries one department or one member; the
// client keeps no list of its own.
//
// Threads: the requests from any thread; every received command and so every
// notification on the select-loop thread.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IDepartMgrC.h"
#include "CommandRoutes.h"
#include "ServerLink.h"

class CDepartMgrC : public IDepartMgrC {
public:
    CDepartMgrC(CServerLink& link, IDepartMgrCNotify& notify);
    CDepartMgrC(const CDepartMgrC&) = delete;
    CDepartMgrC& operator=(const CDepartMgrC&) = delete;

    void Release() override;
    void FetchDepartItem(std::uint32_t departid) override;
    void FetchDepartMemberItem(std::uint32_t departid) override;
    ~CDepartMgrC() override;

    // Every received command of the namespace, with the thread it runs on.
    static const CCommandRoutes<CDepartMgrC>& Routes();
    virtual void OnCommand(CCmdPacket& packet);
    virtual void OnDepartItem(CCmdPacket& packet);
    virtual void OnDepartMemberItem(CCmdPacket& packet);
    virtual void OnUpdateMemberStatus(CCmdPacket& packet);
    void OnOtherCommand(CCmdPacket& packet);

private:
    void SendRequest(const std::string& cmd, std::uint32_t departid);

    CServerLink& m_link;
    IDepartMgrCNotify& m_notify;
};
