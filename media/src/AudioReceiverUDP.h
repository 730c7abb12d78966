#pragma once
// The audio receiver from a platform relay over UDP, through the local
// relay's socket, in the audio part's receiver table from Connect to its
// release. Packets arrive as datagrams 2 and go to the owner at once.
//
// Threads: as the audio receivers (AudioReceiver.h).
#include <cstdint>
#include <memory>

#include "UdpReceiverLink.h"
#include "media/AudioReceiver.h"

class CAudioReceiverUDP : public CAudioReceiver {
public:
    CAudioReceiverUDP(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId);

    bool Connect(const kvmedia::CRelaySet& a, const kvmedia::CRelaySet& b);

    void ReleaseConnections() override;
    void Enable(bool enable) override;
    bool IsDisconnected() override;
    std::uint32_t GetAudioSinkID() override { return m_link ? m_link->SinkID() : 0; }

    void OnReceivedConnectACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedEnableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedDisableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port) override;
    void OnReceivedData(std::uint32_t sinkId, const char* data, int len, std::uint32_t ip, std::uint16_t port) override;

protected:
    static constexpr kvmedia::UdpReceiverCodes kCodes{MCU_MEDIA_AUDIO, MCU_AUDIO_CONNECT, MCU_AUDIO_ENABLE,
                                                      MCU_AUDIO_DISABLE, MCU_AUDIO_DISCONNECT};
    std::unique_ptr<kvmedia::CUdpReceiverLink> m_link;
};
