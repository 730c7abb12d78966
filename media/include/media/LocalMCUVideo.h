#pragma once
// The local relay's video part: the twin of the audio part over video
// channels, sinks, receivers and UDP senders, plus the sending pass of its
// sinks' and senders' reliable sessions. It serves no channel yet: every
// datagram that passes the reading rules names an unknown id and is dropped.
// A datagram for an existing sink is accepted only from the address and port
// the sink was made for.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; DoCheck and DoSendData on the relay thread; ReleaseConnections on
// the thread that releases the manager, after the relay thread has stopped.
#include <cstdint>

#include "media/LiveInstance.h"

class CLocalMCUVideo : public CLiveInstance<CLocalMCUVideo> {
public:
    CLocalMCUVideo();
    virtual ~CLocalMCUVideo();

    virtual void DoCheck();
    virtual void ReleaseConnections();

    // One sending pass; true when something was transmitted.
    bool DoSendData();
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
};
