#pragma once
// A framed TCP connection driven by the select loop. Its send queue is its
// CBufferPool side: each queued CDataBuffer is the payload of one frame, put
// in from any thread with SetDataBuffer.
//
// Threads: the CIOEvent side, OnReceivedFrame and OnDisconnected run on the
// loop thread. A connection is never released or deleted from inside its own
// handlers or notifications: OnDisconnected records the loss and the owner
// calls ReleaseConnections, then deletes, from its own thread.
#include <atomic>

#include "base/BufferPool.h"
#include "base/DataBuffer.h"
#include "snet/Frame.h"
#include "snet/IOEvent.h"
#include "snet/SocketTCP.h"

class KVSNET_API CConnection : public CIOEvent, public CFrame, public CBufferPool {
public:
    // Attaches the connected socket, makes it non-blocking and registers with
    // the loop. A subclass built off the loop thread uses the protected
    // constructor instead, so that the loop never sees a half-built object.
    explicit CConnection(SOCKET s);
    ~CConnection() override;

    bool WantReading() override;
    bool WantWriting() override;
    int OnRead() override;
    int OnWrite() override;
    // Leaves the loop and closes the socket. The owner calls it before
    // deleting the connection; queued frames are dropped with the object.
    virtual void ReleaseConnections();
    // Loop thread, once, when a receive or send fails, the peer closes, or a
    // frame is over the cap.
    virtual void OnDisconnected();

    // Queues one frame and wakes the loop, so it goes out without waiting
    // for the next cycle.
    void SetDataBuffer(CDataBuffer* buffer) override;

    bool IsBroken() const { return m_bBroken; }
    SOCKET GetSocket() const { return m_socket.GetSocket(); }
    operator SOCKET() const { return m_socket.GetSocket(); }

protected:
    // registerNow = false: the most-derived constructor calls Register() as
    // its last step.
    CConnection(SOCKET s, bool registerNow);
    void Register();

    int SendData(const char* data, int len) override;
    CSocketTCP m_socket;

private:
    void Fail();

    std::atomic<bool> m_bBroken{false};
    bool m_bReported = false;  // loop thread only
};
