#pragma once
// The rules every desktop, file and whiteboard endpoint follows besides the
// relay address sets (RelaySet.h), the datagram codec (McuSend.h) and the
// silence test (Silence.h):
// - relay choice with the direct flag of the UDP factories;
// - the keep-alive rule of a TCP link: a closed connection is dead; one that
//   still holds frames to send is left alone; otherwise the idle polls are
//   counted and a 1-byte keep-alive (0) goes out at the bound;
// - frames of fewer than two bytes are keep-alives on a TCP link and carry
//   nothing.
//
// Threads: pure helpers; the caller's thread.
#include <cstdint>

#include "RelaySet.h"
#include "interfaces/IP2P.h"
#include "media/MTP2P.h"
#include "media/TcpIdle.h"

namespace kvmedia {

// The direct flag forces the first set, as if there were no second one.
inline CRelayTarget ChooseRelayTarget(const CRelaySet& a, const CRelaySet& b, bool direct)
{
    return direct ? ChooseRelayTarget(a, CRelaySet{}) : ChooseRelayTarget(a, b);
}

// Where a peer-to-peer TCP end connects to the peer's local relay: the
// peer's local address when both sit behind the same public address; 0
// (unreachable) when the peer has no port mapping and its public and local
// addresses differ, or no address is known; else its public address.
inline std::uint32_t PeerTcpAddress(const P2P_PEER& peer, const P2P_NET_INFO& own)
{
    std::uint32_t ip = peer.natip;
    if (peer.natip != 0 && peer.natip == own.natip)
        ip = peer.localip;
    else if (!peer.upnp && peer.natip != peer.localip)
        return 0;
    return peer.localport == 0 ? 0 : ip;
}

// A frame that carries data on a desktop, file or whiteboard link.
inline bool CarriesStreamFrame(const void* data, int len)
{
    return data && len >= 2;
}

// One poll of a TCP link (ITcpClient or ITcpSession); true when it is dead.
// Without a connection yet the link is not dead.
template <class Connection>
bool PollTcpKeepAlive(Connection* connection, CTcpIdle& idle)
{
    if (!connection)
        return false;
    if (connection->IsClosed())
        return true;
    if (connection->GetBufferedCount() > 0)
        return false;
    if (idle.Due()) {
        const char keepAlive = 0;
        connection->SendData(&keepAlive, 1, false);
    }
    return false;
}

}  // namespace kvmedia
