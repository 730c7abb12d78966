#pragma once
// A listening socket in the select loop.
//
// Threads: OnRead and OnAccept on the loop thread; Connect and
// ReleaseConnections on the owner's thread.
#include <cstdint>

#include "snet/IOEvent.h"
#include "snet/SocketTCP.h"

class KVSNET_API CTCPListener : public CIOEvent {
public:
    bool WantReading() override { return true; }
    bool WantWriting() override { return false; }
    // Accepts what is waiting. A transient failure (out of descriptors, a
    // connection aborted before it was taken, an interruption) keeps the
    // listener in the loop; any other failure drops it.
    int OnRead() override;
    int OnWrite() override { return -1; }

    // Binds to every local address and the port (0: one the system chooses),
    // listens with a backlog of 200 and registers with the loop.
    bool Connect(std::uint16_t port);
    void ReleaseConnections();
    std::uint16_t GetPort() const { return m_socket.GetLocalPort(); }

protected:
    ~CTCPListener() override = default;
    // Loop thread: the accepted socket now belongs to the subclass.
    virtual void OnAccept(SOCKET s) = 0;

    CSocketTCP m_socket;
};
