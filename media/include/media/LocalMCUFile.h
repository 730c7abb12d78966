#pragma once
// The local relay's file part: the desktop part's twin over file channels,
// sinks (UDP and TCP, connection type 13), receivers and UDP senders. It
// serves no channel yet: every datagram that passes the reading rules names
// an unknown id and is dropped, and every TCP connection is refused. A
// datagram for an existing sink is accepted only from the address and port
// the sink was made for.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; OnTcpSessionNotifyValidate on the accepted connection's thread;
// DoCheck and DoSendData on the relay thread; ReleaseConnections on the thread
// that releases the manager, after the relay thread has stopped.
#include <cstdint>

#include "media/LiveInstance.h"

class ITcpSession;

class CLocalMCUFile : public CLiveInstance<CLocalMCUFile> {
public:
    CLocalMCUFile();
    virtual ~CLocalMCUFile();

    virtual void ReleaseConnections();
    virtual void DoCheck();
    virtual bool DoSendData();

    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // A first frame of connection type 13; true keeps the connection.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len);
};
