#pragma once
// The video receiver from a platform relay over UDP, through the local
// relay's socket: the sink's session packets arrive as datagrams 15, whole
// frames go to the owner, and the session's own packets (acknowledgements,
// key-frame requests) go back as datagrams 16.
//
// Threads: as the video receivers (VideoReceiver.h).
#include <cstdint>
#include <memory>

#include "UdpReceiverLink.h"
#include "media/SCTPSession.h"
#include "media/VideoReceiver.h"

class CVideoReceiverUDP : public CSCTPSession, public CVideoReceiver {
public:
    static constexpr std::uint32_t kFrameLimit = 4u << 20;

    CVideoReceiverUDP(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId);

    bool Connect(const kvmedia::CRelaySet& a, const kvmedia::CRelaySet& b);

    void ReleaseConnections() override;
    void Enable(bool enable) override;
    bool IsDisconnected() override;
    void RequestKeyFrame() override;
    void AdjustReceiverWindow(bool good) override;
    std::uint32_t GetVideoSinkID() override { return m_link ? m_link->SinkID() : 0; }

    void OnReceivedConnectACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedEnableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedDisableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedData(std::uint32_t sinkId, const char* data, int len, std::uint32_t ip, std::uint16_t port) override;

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override;
    void OnSCTPSessionNotifySendData(const char* data, int len) override;

protected:
    static constexpr kvmedia::UdpReceiverCodes kCodes{MCU_MEDIA_VIDEO, MCU_VIDEO_CONNECT, MCU_VIDEO_ENABLE,
                                                      MCU_VIDEO_DISABLE, MCU_VIDEO_DISCONNECT};
    std::unique_ptr<kvmedia::CUdpReceiverLink> m_link;
};
