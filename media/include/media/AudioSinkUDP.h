#pragma once
// The sink the local relay opens on an audio channel for a remote receiver
// that reached this client directly: it sends each packet at once, on the
// encoding thread, to the receiver's address through the relay's socket.
// The receiver turns it on and off; a receiver silent for 180 s is gone.
//
// Threads: OnAudioChannelData on the encoding thread; the OnReceived calls on
// the media socket's receive thread; IsDisconnected on the relay thread.
#include <atomic>
#include <cstdint>

#include "media/AudioSink.h"

class KVLIBMC_API CAudioSinkUDP : public CAudioSink {
public:
    static constexpr std::uint32_t kSilenceMs = 180000;
    // 1076 bytes in a datagram, 10 of them its head.
    static constexpr int kMaxFrame = 1066;

    CAudioSinkUDP(CAudioChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId,
                  std::uint32_t userId);

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    void OnAudioChannelData(const void* data, int len) override;
    std::uint32_t GetBufferingFrameCount() override { return 0; }

    bool Connect() { return true; }
    // A connect (again): answered twice, one answer may be lost.
    void OnReceivedConnect();
    void OnReceivedEnable();
    void OnReceivedDisable();

    std::uint32_t GetIP() const { return m_ip; }
    std::uint16_t GetPort() const { return m_port; }
    std::uint32_t GetAudioReceiverID() const { return m_receiverId; }

private:
    void Answer(std::uint8_t command);

    const std::uint32_t m_ip;
    const std::uint16_t m_port;
    const std::uint32_t m_receiverId;
    std::atomic<std::uint32_t> m_lastHeard;
};
