#pragma once
// A UDP endpoint on every local IPv4 interface at one common port, so that a
// peer-to-peer component receives on all interfaces and answers from the
// socket of the interface a peer reached.
//
// Threads: OnReceivedFrom runs on one receiver thread per interface, so the
// subclass guards its shared state itself. Connect, Start and
// ReleaseConnections on the owner's thread; sending from any thread.
#include <cstdint>
#include <map>

#include "base/CritSec.h"
#include "snet/UDPReceiver.h"

class KVSNET_API CManagerUDP : public CUDPReceiverNotify {
public:
    CManagerUDP() = default;
    // Forgets the receivers without releasing them: owners call
    // ReleaseConnections first.
    virtual ~CManagerUDP();

    // Binds one receiver per interface of CNetInterface::Interfaces to the
    // port; with port 0 the first bind fixes the port the system chose for
    // every later interface. True when at least one receiver is bound.
    virtual bool Connect(std::uint16_t port);
    virtual void ReleaseConnections();
    virtual bool IsLocalIP(std::uint32_t ip);
    // The socket bound to ip; for an address that is not local, the socket
    // of the lowest local address; INVALID_SOCKET when there is none.
    virtual SOCKET GetSocketHandle(std::uint32_t ip);
    virtual std::uint16_t GetPort();
    virtual bool Start();

private:
    CCritSec m_cs;  // senders look sockets up from any thread
    std::map<std::uint32_t, CUDPReceiver*> m_mapReceivers;
    std::uint16_t m_usPort = 0;
};
