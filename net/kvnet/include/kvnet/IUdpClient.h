#pragma once
// The UDP endpoint of KVNet: one IPv4 socket bound to a local port.
//
// Threads: OnUdpClientNotifyReceivedFrame is called on the endpoint's own
// thread. SendTo and GetPort may be called from any thread. Release from
// inside the notify call only closes the endpoint; it is destroyed once that
// call has returned. After Release no notify call is made any more.
#include <cstdint>

#include "kvnet/KVNetExport.h"

class KVNET_API IUdpClientNotify {
public:
    // One datagram of at least one byte, with the sender's address and port in
    // host order; data is valid only during the call.
    virtual void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port) = 0;

protected:
    ~IUdpClientNotify() = default;
};

class KVNET_API IUdpClient {
public:
    // Closes the socket; datagrams still queued are dropped.
    virtual void Release() = 0;
    // Queues a copy for ip:port (host order) and returns at once; datagrams
    // leave in call order. A null or empty datagram is not sent.
    virtual void SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port) = 0;
    // The bound local port; 0 once the socket is closed.
    virtual std::uint16_t GetPort() = 0;

protected:
    ~IUdpClient() = default;
};

extern "C" {
// Binds 0.0.0.0:port (0: the system chooses). Null when the socket cannot be
// opened or bound or the thread cannot be started.
KVNET_API IUdpClient* CreateUdpClient(IUdpClientNotify& notify, std::uint16_t port);
}
