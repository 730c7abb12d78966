#pragma once
// The video sender to a platform relay over UDP: frames are queued whole and
// pumped by the relay thread into the reliable session, whose packets go out
// as datagrams 33; the relay's session packets come back as 34. A received
// frame of one byte 0 is a receiver's key-frame request.
//
// Threads: as the video senders (VideoSender.h); the session's delivery on
// the media socket's receive thread.
#include <cstdint>
#include <memory>

#include "UdpSenderLink.h"
#include "media/MediaIds.h"
#include "media/SCTPSession.h"
#include "media/VideoSender.h"

namespace kvmedia {
class CVideoFrameQueue;
}

class CVideoSenderUDP : public CVideoSender, public CSCTPSession {
public:
    static constexpr std::uint32_t kFrameLimit = 4u << 20;

    CVideoSenderUDP(CVideoChannel& channel, IVideoSenderNotify& notify);
    ~CVideoSenderUDP() override;

    std::uint32_t GetToken() const { return m_token.Get(); }
    bool Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port);

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    std::uint32_t GetVideoSenderID() override { return m_link ? m_link->EnableValue() : 0; }
    bool IsTransportEnable() override;
    std::uint32_t GetBufferingFrameCount() { return QueuedFrames(); }

    void OnReceivedConnectACK(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedEnable(std::uint32_t value, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedDisable(std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedFrameACK(const char* data, int len, std::uint32_t ip, std::uint16_t port) override;
    bool DoSendData() override;

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override;
    void OnSCTPSessionNotifySendData(const char* data, int len) override;

protected:
    void SendFrame(const char* data, int len) override;
    std::uint32_t QueuedFrames() override;

private:
    CMediaId m_token{EMediaIdKind::SenderToken};
    std::unique_ptr<kvmedia::CUdpSenderLink> m_link;
    std::unique_ptr<kvmedia::CVideoFrameQueue> m_queue;
};
