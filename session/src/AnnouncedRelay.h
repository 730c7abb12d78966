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

bool IsAnnouncedRelay(IDlgMsgNotify& host, const tagMCU_ITEM& mcu);
