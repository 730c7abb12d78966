#pragma once
// A relay a peer names (in a call description, an MCU change, a transfer's
// or a whiteboard's relay answer) is followed only when the server
// announced it to this client: one of its addresses is an address of an
// entry of the host's sending or receiving ring. The port is not compared:
// the platform's relay gives every sign-in a port of its own. Anything else
// would let a peer point this client's media at any host it likes.
//
// Threads: the caller's; the host's rings lock inside.
#include "interfaces/IDlgMsg.h"
#include "interfaces/MCUManager.h"

// A relay address as the host's rings hand it out; no address at all is
// a relay not learnt yet.
inline bool IsEmptyMCU(const tagMCU_ITEM& mcu)
{
    return mcu.ip0 == 0 && mcu.ip1 == 0 && mcu.ip2 == 0;
}

// The same relay: each address of stored is one of mcu's, and the port is
// the same (the rings may list a relay's addresses in another order).
inline bool SameRelay(const tagMCU_ITEM& stored, const tagMCU_ITEM& mcu)
{
    const auto among = [&](std::uint32_t ip) { return ip == mcu.ip0 || ip == mcu.ip1 || ip == mcu.ip2; };
    return among(stored.ip0) && among(stored.ip1) && among(stored.ip2) && stored.port == mcu.port;
}

bool IsAnnouncedRelay(IDlgMsgNotify& host, const tagMCU_ITEM& mcu);
