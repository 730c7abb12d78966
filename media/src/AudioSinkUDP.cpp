/*
 * Serves one remote receiver over UDP: the channel's frames go out as datagrams to a fixed
 * address, and the receiver's connect, enable and disable requests are answered there. Each
 * request also renews the time last heard, and too long a silence makes IsDisconnected true.
 */
#include "media/AudioSinkUDP.h"

#include "McuSend.h"
#include "Silence.h"
#include "base/Clock.h"
#include "media/MediaDrops.h"

using namespace kvmedia;

CAudioSinkUDP::CAudioSinkUDP(CAudioChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId,
                             std::uint32_t userId)
    : CAudioSink(channel, userId), m_ip(ip), m_port(port), m_receiverId(receiverId), m_lastHeard(GetTimestamp())
{
}

void CAudioSinkUDP::ReleaseConnections()
{
    CAudioSink::ReleaseConnections();
}

bool CAudioSinkUDP::IsDisconnected()
{
    return CAudioSink::IsDisconnected() || SilentPast(m_lastHeard, kSilenceMs);
}

void CAudioSinkUDP::OnAudioChannelData(const void* data, int len)
{
    if (!m_bEnable.load() || !data || len <= 2)
        return;
    // An oversized frame is counted and dropped, not split.
    if (len > kMaxFrame) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    McuDatagram d = McuIds(MCU_MEDIA_AUDIO, MCU_AUDIO_SINK_DATA, m_receiverId, GetAudioSinkID());
    d.payload = static_cast<const char*>(data);
    d.payloadLen = len;
    SendMcuDatagram(d, m_ip, m_port);
}

void CAudioSinkUDP::Answer(std::uint8_t command)
{
    SendMcuDatagram(McuIds(MCU_MEDIA_AUDIO, command, m_receiverId, GetAudioSinkID()), m_ip, m_port);
}

void CAudioSinkUDP::OnReceivedConnect()
{
    Heard(m_lastHeard);
    // Sent twice, since either copy may be lost on UDP.
    Answer(MCU_AUDIO_CONNECT_ACK);
    Answer(MCU_AUDIO_CONNECT_ACK);
}

void CAudioSinkUDP::OnReceivedEnable()
{
    // The state changes before the answer, so the acknowledgement reports what is already in
    // force.
    m_bEnable.store(true);
    Heard(m_lastHeard);
    Answer(MCU_AUDIO_ENABLE_ACK);
}

void CAudioSinkUDP::OnReceivedDisable()
{
    m_bEnable.store(false);
    Heard(m_lastHeard);
    Answer(MCU_AUDIO_DISABLE_ACK);
}
