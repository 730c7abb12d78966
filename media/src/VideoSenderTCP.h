#pragma once
// The video sender to a platform relay over the TCP media client: handshake
// type 7 naming the channel to every address of the set at once; the relay
// switches the stream with 1-byte frames (0x04 enable, 0x05 disable) and asks
// for key frames with 0x06. Each queued frame carries the sender's own frame
// counter in its sequence field (bytes 1-2); the channel's frame stays as it
// is for the other sinks.
//
// Threads: the link's notifications on the select-loop thread; frames on the
// encoding thread; the interface from the owner's thread.
#include <atomic>
#include <cstdint>

#include "VideoQueueGuard.h"
#include "media/ClientTCP.h"
#include "media/VideoSender.h"

class CVideoSenderTCP : public CVideoSender, public kvmedia::CClientTCPNotify {
public:
    static constexpr std::uint32_t kFrameLimit = 4u << 20;

    CVideoSenderTCP(CVideoChannel& channel, IVideoSenderNotify& notify);

    bool Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                 const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword);

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    // Frames dropped by flushing.
    std::uint32_t GetVideoSenderID() override { return m_dropped.load(); }
    bool IsTransportEnable() override;

    bool OnValidate(std::uint32_t type, const void* data, int len) override;
    void OnConnected(std::uint32_t relayIp) override;
    void OnReceivedFrame(const char* data, int len) override;
    bool OnKeepAlive() override { return false; }

protected:
    void SendFrame(const char* data, int len) override;
    std::uint32_t QueuedFrames() override;

private:
    kvmedia::CClientTCP* m_link = nullptr;
    std::atomic<bool> m_bValidated{false};
    std::atomic<std::uint32_t> m_dropped{0};
    std::uint16_t m_counter = 0;        // encoding thread only
    kvmedia::CVideoQueueGuard m_guard;  // encoding thread only
};
