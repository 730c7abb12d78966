#pragma once
// The sink the local relay opens on a video channel for a remote receiver
// that reached this client directly. Frames are queued whole and pumped by the
// relay thread into the reliable session, whose packets go to the receiver as
// datagrams 15; the receiver's packets (acknowledgements, key-frame requests)
// come back as 16.
//
// Threads: OnVideoChannelData on the encoding thread; the OnReceived calls
// and the session's delivery on the media socket's receive thread; DoSendData
// and IsDisconnected on the relay thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "media/SCTPSession.h"
#include "media/VideoSink.h"

namespace kvmedia {
class CVideoFrameQueue;
}

class KVLIBMC_API CVideoSinkUDP : public CVideoSink, public CSCTPSession {
public:
    static constexpr std::uint32_t kSilenceMs = 180000;
    static constexpr std::uint32_t kFrameLimit = 4u << 20;

    CVideoSinkUDP(CVideoChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId,
                  std::uint32_t userId);
    ~CVideoSinkUDP() override;

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    void OnVideoChannelData(const void* data, int len) override;
    std::uint32_t GetBufferingFrameCount() override;

    // Connects the session; false when it cannot have its buffers.
    bool Connect();
    void OnReceivedConnect();
    void OnReceivedEnable();
    void OnReceivedDisable();
    // A session packet from the receiver.
    void OnReceivedFrameACK(const char* data, int len);
    // One pump of the relay thread; true when something was sent.
    bool DoSendData();

    std::uint32_t GetIP() const { return m_ip; }
    std::uint16_t GetPort() const { return m_port; }
    std::uint32_t GetVideoReceiverID() const { return m_receiverId; }

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override;
    void OnSCTPSessionNotifySendData(const char* data, int len) override;

private:
    void Answer(std::uint8_t command);

    const std::uint32_t m_ip;
    const std::uint16_t m_port;
    const std::uint32_t m_receiverId;
    std::atomic<std::uint32_t> m_lastHeard;
    std::unique_ptr<kvmedia::CVideoFrameQueue> m_queue;
};
