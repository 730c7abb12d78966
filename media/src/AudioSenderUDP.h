#pragma once
// The audio sender to a platform relay over UDP, through the local relay's
// socket: each frame goes out at once as one datagram 25, at most 1076 bytes.
// Made by the local relay's audio part, which keeps it in its sender table
// under its token until it is released.
//
// Threads: as the audio senders (AudioSender.h).
#include <cstdint>

#include "UdpSenderLink.h"
#include "media/AudioSender.h"
#include "media/MediaIds.h"

class CAudioSenderUDP : public CAudioSender {
public:
    // 1076 bytes in a datagram, 6 of them its head.
    static constexpr int kMaxFrame = 1070;

    CAudioSenderUDP(CAudioChannel& channel, IAudioSenderNotify& notify);

    std::uint32_t GetToken() const { return m_token.Get(); }
    // Registers with each address of the set; false without an address or
    // port.
    bool Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port);

    void ReleaseConnections() override;
    bool IsDisconnected() override;
    std::uint32_t GetAudioSenderID() override { return m_link ? m_link->EnableValue() : 0; }
    std::uint32_t GetBufferingFrameCount() override { return 0; }
    bool IsTransportEnable() override;

    void OnReceivedConnectACK(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedEnable(std::uint32_t value, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedDisable(std::uint32_t ip, std::uint16_t port) override;

protected:
    void SendFrame(const char* data, int len) override;
    std::uint32_t QueuedFrames() override { return 0; }

private:
    CMediaId m_token{EMediaIdKind::SenderToken};
    std::unique_ptr<kvmedia::CUdpSenderLink> m_link;
};
