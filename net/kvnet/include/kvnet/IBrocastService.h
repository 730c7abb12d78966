#pragma once
// The LAN broadcast service of KVNet: instances on one network find each other
// without a server. Each binds the first free port of a list of ten, and every
// broadcast goes to all ten ports, so each instance hears it whichever port it
// holds, also several instances on one computer. The datagram carries exactly
// the caller's bytes. A service also hears its own broadcasts; users
// recognise them by content.
//
// Threads: OnBrocastServiceNotifyReceivedFrame is called on the service's own
// thread; Broadcast may be called from any thread. Release from inside the
// notify call only closes the service; it is destroyed once that call has
// returned.
#include <cstdint>

#include "kvnet/KVNetExport.h"

class KVNET_API IBrocastServiceNotify {
public:
    // One datagram of at least one byte; the sender is not given.
    virtual void OnBrocastServiceNotifyReceivedFrame(const char* data, int len) = 0;

protected:
    ~IBrocastServiceNotify() = default;
};

class KVNET_API IBrocastService {
public:
    virtual void Release() = 0;
    // Queues one copy for every port of the list, in list order. A null or
    // empty datagram is not sent.
    virtual void Broadcast(const char* data, int len) = 0;

protected:
    ~IBrocastService() = default;
};

// The ports every instance of the suite shares, in the order they are taken.
constexpr int KVNET_BROCAST_PORT_COUNT = 10;
inline constexpr std::uint16_t KVNET_BROCAST_PORTS[KVNET_BROCAST_PORT_COUNT] = {32226, 32432, 33895, 42931, 44432,
                                                                                46585, 50330, 54625, 55993, 56605};
// The limited broadcast address 255.255.255.255, host order.
constexpr std::uint32_t KVNET_BROCAST_ADDRESS = 0xFFFFFFFFu;

extern "C" {
// On the first free port of KVNET_BROCAST_PORTS, broadcasting to
// 255.255.255.255. Null when the socket cannot be opened, no listed port is
// free or the thread cannot be started.
KVNET_API IBrocastService* CreateBrocastService(IBrocastServiceNotify& notify);
// The same with the caller's destination address (host order) and port list
// (1 to 10 ports); null or empty ports: the default list.
KVNET_API IBrocastService* CreateBrocastServiceEx(IBrocastServiceNotify& notify, std::uint32_t address,
                                                  const std::uint16_t* ports, int portCount);
}
