#pragma once
// The sink the local relay opens on a file channel for a remote receiver
// that reached this client over UDP: frames are queued whole and pumped by
// the relay thread into the reliable session, one at a time (the next only
// once the previous one is acknowledged); the session's packets go to the
// receiver as [6][FILE_SINK_DATA][receiver][sink][packet], the receiver's
// packets come back through OnReceivedFrameACK. Every frame the receiver
// sends go to the channel's owner.
//
// Dead after 180 s without a datagram from the receiver, or once its queue
// was cut at its bound (a receiver that keeps alive but never acknowledges).
//
// Threads: OnFileChannelData on the owner's feeding thread; the OnReceived
// calls and the session's delivery on the media socket's receive thread;
// DoSendData and IsDisconnected on the relay thread.
#include <cstdint>

#include "media/FileSink.h"
#include "media/SCTPSession.h"

namespace kvmedia {
class CStreamSinkUDPLink;
}

class KVLIBMC_API CFileSinkUDP : public CFileSink, public CSCTPSession {
public:
    CFileSinkUDP(CFileChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId);
    ~CFileSinkUDP() override;

    // Connects the session; false (and the session released) when it cannot.
    bool Connect();
    void ReleaseConnections() override;
    std::uint32_t GetIP() const;
    std::uint16_t GetPort() const;
    std::uint32_t GetFileReceiverID() const;
    void OnReceivedConnect();
    void OnReceivedKeepAlive();
    // A session packet from the receiver.
    void OnReceivedFrameACK(const char* data, int len);
    bool IsDisconnected() override;
    void OnFileChannelData(const void* data, int len) override;
    // One pump of the relay thread; true when something was sent.
    bool DoSendData();
    std::uint32_t GetBufferingFrameCount() override;

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override;
    void OnSCTPSessionNotifySendData(const char* data, int len) override;

private:
    kvmedia::CStreamSinkUDPLink* m_link;
};
