#pragma once
// The receiving end of a desktop stream whose source is elsewhere: on a platform
// relay (UDP or TCP, optionally cascaded through a second relay, TCP
// optionally through a proxy) or on a peer's own local relay (peer-to-peer
// UDP or TCP). The receiver attaches itself to the local desktop channel of the
// stream's id, which the application creates and connects first: what the
// application feeds into that channel travels upstream to the source.
//
// Liveness by polling: the application calls IsDisconnected regularly (it
// repeats the connect, sends keep-alives), and on true releases the receiver
// and makes another; a receiver never reconnects by itself.
//
// Threads: the notify runs on the media socket's receive thread or on the
// connection's thread, never on the user-interface thread; the interface is
// used from the owner's thread.
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE IDesktopReceiverNotify {
public:
    // One frame of the stream, in stream order; valid during the call.
    virtual void OnDesktopReceiverData(const char* data, int len) = 0;
    // Once: the relay or peer that answered (host order).
    virtual void OnDesktopReceiverConnected(std::uint32_t ip) = 0;

protected:
    virtual ~IDesktopReceiverNotify() = default;
};

class KV_INTERFACE IDesktopReceiver {
public:
    // Closes the connections, detaches from the channel and deletes.
    virtual void ReleaseConnections() = 0;
    virtual bool IsDisconnected() = 0;

protected:
    virtual ~IDesktopReceiver() = default;
};

// Addresses and ports in host order. The first set names the relay where the
// channel lives, the second the relay this client is to use (all 0: none).
// Null when there is no local relay, no connected channel of the id, or the
// receiver cannot start.
KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverUDP(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, bool direct);
KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, int proxyType,
                                                       const char* proxyHost, std::uint16_t proxyPort,
                                                       const char* proxyUser, const char* proxyPassword);
// From the peer's own local relay, once the peer-to-peer manager has a path.
KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverP2P(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t peerUserId);
KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverP2PTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                          std::uint32_t peerUserId);
