#pragma once
// The sending end of a local file channel towards a platform relay, which
// fans the frames out to the channel's receivers elsewhere; their frames come
// back to the channel's owner. UDP through the local relay's socket with a
// reliable session, or TCP (optionally through a proxy).
//
// Liveness by polling: the application calls IsDisconnected regularly and on
// true releases the sender, usually making one for the next relay of its
// list.
//
// Threads: the notify on the media socket's receive thread or the
// connection's thread; the interface from the owner's thread.
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE IFileSenderNotify {
public:
    // Once: the relay accepted the sender (its address as answered).
    virtual void OnFileSenderConnected(std::uint32_t ip) = 0;

protected:
    virtual ~IFileSenderNotify() = default;
};

class KV_INTERFACE IFileSender {
public:
    // Closes the connections, unregisters and deletes the sender.
    virtual void ReleaseConnections() = 0;
    virtual bool IsDisconnected() = 0;

protected:
    virtual ~IFileSender() = default;
};

// Addresses of one relay and its port, host order. Null when there is no
// local relay, no connected channel of the id, no address, port 0, or the
// sender cannot start.
KVLIBMC_API IFileSender* CreateFileSenderUDP(IFileSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                             std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port);
KVLIBMC_API IFileSender* CreateFileSenderTCP(IFileSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                             std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                                             const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                                             const char* proxyPassword);
