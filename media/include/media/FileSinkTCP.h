#pragma once
// The sink the local relay opens on a file channel for a remote receiver
// that reached this client over TCP (connection type 13): it owns the
// accepted session, answers [13][4][channel id], sends every frame of two
// bytes or more as one frame, hands the receiver's frames of two bytes or
// more to the channel's owner, and keeps the connection alive on every 11th
// idle poll. Dead once the connection closed, or once its send backlog
// reached the consumers' queue bound.
//
// Threads: OnFileChannelData on the owner's feeding thread; the session's
// frames on its own thread; IsDisconnected on the relay thread.
#include <cstdint>

#include "kvnet/ITcpServer.h"
#include "media/FileSink.h"

namespace kvmedia {
class CStreamSinkTCPLink;
}

class KVLIBMC_API CFileSinkTCP : public CFileSink, public ITcpSessionNotify {
public:
    // Owns the session from here on.
    CFileSinkTCP(CFileChannel& channel, ITcpSession* session);
    ~CFileSinkTCP() override;

    bool AcceptTcpSession(std::uint32_t type);
    bool OnTcpSessionNotifyReceivedFrame(const char* data, int len) override;
    void ReleaseConnections() override;
    bool IsDisconnected() override;
    void OnFileChannelData(const void* data, int len) override;
    std::uint32_t GetBufferingFrameCount() override;

private:
    kvmedia::CStreamSinkTCPLink* m_link;
};
