#pragma once
// A session client of a shared whiteboard: the application opens one towards
// a remote board of the same channel id as a local channel, through a relay
// over UDP or TCP, or straight to a peer's local relay. The client is a
// participant of the local channel from its start to its release, so the
// local and the remote channel form one board.
//
// The owner polls IsDisconnected (it sends keep-alives and repeats the
// connect) and, on true, releases the client and may open a new one; a
// client never reconnects by itself. OnWBSessionConnected comes at most once,
// on the media socket's receive thread (UDP kinds) or the connection's
// thread (TCP kinds), with the IPv4 address (host order) that answered.
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE IWBSessionClientNotify {
public:
    virtual void OnWBSessionConnected(std::uint32_t ip) = 0;
    virtual ~IWBSessionClientNotify() = default;
};

class KV_INTERFACE IWBSessionClient {
public:
    // Leaves the relay and the local channel, closes the connection and
    // deletes the client.
    virtual void ReleaseConnections() = 0;
    virtual bool IsDisconnected() = 0;

protected:
    virtual ~IWBSessionClient() = default;
};

// Each builds the client on the local channel registered under channelId
// (the remote board's id too); null when no local relay runs, no such
// channel is registered or the client cannot start. Address sets: the relay
// where the board lives, then the relay this client is to use (zeros for
// none); direct: talk to the first set only.
KVLIBMC_API IWBSessionClient* CreateWBSessionClientUDP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, bool direct);
KVLIBMC_API IWBSessionClient* CreateWBSessionClientTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, int proxyType,
                                                       const char* proxyHost, std::uint16_t proxyPort,
                                                       const char* proxyUser, const char* proxyPassword);
// To the local relay of that peer, over the path the peer-to-peer manager
// sets up ("VUD_IM" commands).
KVLIBMC_API IWBSessionClient* CreateWBSessionClientP2P(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t peerUserId);
KVLIBMC_API IWBSessionClient* CreateWBSessionClientP2PTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                          std::uint32_t peerUserId);
