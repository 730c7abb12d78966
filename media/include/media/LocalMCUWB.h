#pragma once
// The local relay's whiteboard part: the registries of the process's
// whiteboard channels, of the session clients that talk through the media
// socket and of the server sessions it makes for remote clients over UDP or
// TCP (connection type 9). It serves no channel yet: every datagram that
// passes the reading rules names an unknown id and is dropped, and every TCP
// connection is refused. A datagram for an existing server session is
// accepted only from the address and port the session was made for.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; OnTcpSessionNotifyValidate on the accepted connection's thread;
// DoCheck and DoSendData on the relay thread; ReleaseConnections on the thread
// that releases the manager, after the relay thread has stopped.
#include <cstdint>

#include "media/LiveInstance.h"

class ITcpSession;

class CLocalMCUWB : public CLiveInstance<CLocalMCUWB> {
public:
    CLocalMCUWB();
    virtual ~CLocalMCUWB();

    virtual void ReleaseConnections();

    void DoCheck();
    bool DoSendData();
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // A first frame of connection type 9; true keeps the connection.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len);
};
