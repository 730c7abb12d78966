#pragma once
// The connecting side of the first-frame handshake. The request and the
// answer have the same form:
//
//   [type: u32 big-endian][n: u32 big-endian, 0 to 7999999][n data bytes]
//
// The server connection sends type 100 to the node server and 0 to the
// command server; the accepting side answers with the type it was asked for.
//
// Threads: Connect, IsExpired and ReleaseConnections on the owner's thread;
// the notifications on the select-loop thread with its registry lock held.
// A notification never releases the client it is called for: the owner does
// that later from its own thread (when the next attempt starts or the
// handshake expires).
#include <cstdint>
#include <memory>

#include "snet/IOEvent.h"
#include "snet/SocketTCP.h"

class CSocketClient;
class CHandshakeReader;

class KVSNET_API CSocketClientNotify {
public:
    virtual ~CSocketClientNotify() = default;
    // The answer arrived; the socket now belongs to the notify. True: it took
    // the socket (typically by building a CTCPClient on it). False: it
    // refused the answer and has closed the socket. data stays valid until
    // the client is released; copy what you keep.
    virtual bool OnSocketClientConnected(CSocketClient* client, SOCKET s, std::uint32_t type,
                                         void* data, int len) = 0;
    // The handshake failed or the socket closed; type is the answer's once
    // its header arrived. Called at most once.
    virtual void OnSocketClientFailed(CSocketClient* client, std::uint32_t type) = 0;
};

class KVSNET_API CSocketClient : public CIOEvent {
public:
    static constexpr std::uint32_t kExpiryMs = 60000;

    explicit CSocketClient(CSocketClientNotify& notify);

    // Builds the request, takes the connected socket (its blocking mode is
    // left as it is; the loop never blocks on it) and registers with the
    // loop. False when memory runs out or the data length is out of range.
    bool Connect(SOCKET s, std::uint32_t type, const void* data, int len);
    // True more than 60000 ms after construction, and at once after a
    // failure. A clock that went backwards restarts the count.
    bool IsExpired();
    // Leaves the loop, closes the socket when it still holds one, and deletes
    // the object. After a hand-over it leaves the new owner's socket alone.
    void ReleaseConnections();

    bool WantReading() override;
    bool WantWriting() override;
    int OnRead() override;
    int OnWrite() override;

protected:
    ~CSocketClient() override;

private:
    int Fail();

    CSocketClientNotify& m_rNotify;
    std::unique_ptr<char[]> m_request;
    int m_requestSize = 0;
    int m_requestSent = 0;
    bool m_bSending = false;
    std::uint32_t m_type = 0;
    std::uint32_t m_startTime;
    bool m_bFailed = false;
    CSocketTCP m_socket;
    SOCKET m_registered = INVALID_SOCKET;
    std::unique_ptr<CHandshakeReader> m_answer;
};
