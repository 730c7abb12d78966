#pragma once
// A host's answer to IP2PNotify::GetLocalNetInfo, read from its server
// client: the addresses the server reported, the local relay's UDP port and
// the public address the NAT discovery found.
#include "interfaces/IKVMTC2S.h"
#include "interfaces/IP2P.h"

inline P2P_NET_INFO P2PNetInfoOf(IKVMTC2S* client)
{
    P2P_NET_INFO info;
    if (client == nullptr)
        return info;
    info.localip = client->GetLocalIP();
    info.natip = client->GetNATIP();
    info.localport = client->GetLocalUDPPort();
    info.natport = client->GetNATPort();
    info.nattype = client->GetNATExtra();
    info.upnp = client->GetStateFlag() ? 1 : 0;
    return info;
}
