#pragma once
// The local relay's audio part: the registries of the process's audio
// channels, of the sinks remote receivers open on them, and of the local
// receivers and UDP senders that listen through the media socket; it answers
// every audio datagram that reaches the socket. It serves no channel yet: every
// datagram that passes the reading rules names an unknown id and is dropped.
// A datagram for an existing sink is accepted only from the address and port
// the sink was made for.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; DoCheck on the relay thread; ReleaseConnections on the thread that
// releases the manager, after the relay thread has stopped.
#include <cstdint>

#include "media/LiveInstance.h"

class CLocalMCUAudio : public CLiveInstance<CLocalMCUAudio> {
public:
    CLocalMCUAudio();
    virtual ~CLocalMCUAudio();

    virtual bool Connect() { return true; }
    virtual void ReleaseConnections();
    // Once a second: drops the sinks that report themselves disconnected.
    virtual void DoCheck();

    // One audio datagram without its media-type byte, with its source.
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
};
