#pragma once
// What the command managers need of the router: the own user id for the
// sender of their packets, the one command connection to send on, and a way
// to hand their own release back to the owner.
//
// Threads: SendCmdPacket and GetUserID from any thread.
#include <cstdint>

#include "base/CmdPacket.h"

class CServerLink {
public:
    virtual void SendCmdPacket(CCmdPacket& packet) = 0;
    virtual std::uint32_t GetUserID() const = 0;
    // The group and department managers' Release: the owner deletes them.
    virtual void ReleaseGroupMgr() = 0;
    virtual void ReleaseDepartMgr() = 0;

protected:
    ~CServerLink() = default;
};
