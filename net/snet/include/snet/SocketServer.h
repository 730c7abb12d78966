#pragma once
// The accepting side of the first-frame handshake (request form in
// SocketClient.h). It reads the request; whoever it is handed to answers.
//
// Threads: Connect on the thread that accepted; the notifications on the
// select-loop thread with its registry lock held; IsExpired and
// ReleaseConnections on the owner's thread.
#include <cstdint>
#include <memory>

#include "snet/IOEvent.h"
#include "snet/SocketTCP.h"

class CSocketServer;
class CHandshakeReader;

class KVSNET_API CSocketServerNotify {
public:
    virtual ~CSocketServerNotify() = default;
    // The request arrived; the socket now belongs to the notify. True keeps
    // it there (the notify answers the handshake); false has it closed. data
    // stays valid until the server object is released.
    virtual bool OnSocketServerConnected(CSocketServer* server, SOCKET s, std::uint32_t type,
                                         void* data, int len) = 0;
    // The handshake failed; its socket is closed. Called at most once.
    virtual void OnSocketServerFailed(CSocketServer* server) = 0;
};

class KVSNET_API CSocketServer : public CIOEvent {
public:
    static constexpr std::uint32_t kExpiryMs = 60000;

    explicit CSocketServer(CSocketServerNotify& notify);

    // Takes an accepted socket and registers with the loop; always true.
    bool Connect(SOCKET s);
    // True more than 60000 ms after construction, and at once after a
    // failure or a hand-over. A clock that went backwards restarts the count.
    bool IsExpired();
    // True while the request is still being read.
    bool IsPending();
    // Leaves the loop (waiting for a handler under way), closes what it still
    // holds and deletes the object.
    void ReleaseConnections();

    bool WantReading() override;
    bool WantWriting() override;
    int OnRead() override;
    int OnWrite() override;

protected:
    ~CSocketServer() override;

private:
    int Fail();

    CSocketServerNotify& m_rNotify;
    CSocketTCP m_socket;
    SOCKET m_registered = INVALID_SOCKET;
    std::uint32_t m_startTime;
    bool m_bFailed = false;
    bool m_bDone = false;
    std::unique_ptr<CHandshakeReader> m_request;
};
