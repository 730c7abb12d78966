#pragma once
// The local relay's desktop part: the registries of the process's desktop
// channels, of the sinks remote receivers open on them over UDP or TCP
// (connection type 11), and of the local receivers and UDP senders; it runs
// the sending pass of every UDP desktop endpoint. It serves no channel yet:
// every datagram that passes the reading rules names an unknown id and is
// dropped, and every TCP connection is refused. A datagram for an existing
// sink is accepted only from the address and port the sink was made for.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; OnTcpSessionNotifyValidate on the accepted connection's thread;
// DoCheck and DoSendData on the relay thread; ReleaseConnections on the thread
// that releases the manager, after the relay thread has stopped.
#include <cstdint>

#include "media/LiveInstance.h"

class ITcpSession;

class CLocalMCUDesktop : public CLiveInstance<CLocalMCUDesktop> {
public:
    CLocalMCUDesktop();
    virtual ~CLocalMCUDesktop();

    void DoCheck();
    bool DoSendData();
    void ReleaseConnections();
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // A first frame of connection type 11; true keeps the connection.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len);
};
