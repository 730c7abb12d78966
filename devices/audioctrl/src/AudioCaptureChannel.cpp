/*
 * Carries microphone blocks from the capture manager through gate, gain and encoder to the owner's
 * notify. Open must succeed in creating the encoder before the channel registers for blocks.
 * Release ends both the registration and the object, so the channel must be on the heap and not be
 * touched afterwards.
 */
#include "AudioCaptureChannel.h"

#include "AudioCaptureMgr.h"
#include "BlockGain.h"

CAudioCaptureChannel::CAudioCaptureChannel(CAudioCaptureMgr& manager, IAudioCaptureChannelNotify& notify,
                                           IAudioCaptureGate* gate)
    : m_manager(manager), m_notify(notify), m_gate(gate)
{
}

CAudioCaptureChannel::~CAudioCaptureChannel()
{
    if (m_encoder)
        m_encoder->Release();
}

bool CAudioCaptureChannel::Open(int device, AUDIO_CODEC_TYPE codec)
{
    m_encoder = CreateAudioEncoderMgr(codec, false);
    if (!m_encoder)
        return false;
    m_codec = codec;
    // Set before AddSink, which keeps the sink registered even when it fails; Release must then
    // still remove it.
    m_registered = true;
    return m_manager.AddSink(this, device);
}

void CAudioCaptureChannel::Release()
{
    // RemoveSink waits for a block being delivered, so the delete can't pull the object from under
    // OnCaptureBlock.
    if (m_registered)
        m_manager.RemoveSink(this);
    delete this;
}

void CAudioCaptureChannel::OnCaptureBlock(const short* pcm, int bytes)
{
    if (!m_notify.IsAudioCapEnable())
        return;
    // Metered before the gate, so the level also covers blocks the gate drops.
    m_peak.Add(pcm, bytes / 2);
    if (m_gate && !m_gate->PassAudioBlock(pcm, bytes))
        return;
    if (!m_encoder)
        return;
    const float gain = m_gate ? m_gate->CaptureGain() : 1.0f;
    if (gain != 1.0f) {
        m_scaled.resize(static_cast<std::size_t>(bytes / 2));
        ScaleBlock(pcm, m_scaled.data(), bytes / 2, gain);
        pcm = m_scaled.data();
    }
    // Capacity going in, payload bytes coming out. The payload is encoded behind room for the
    // packet head, so Write can complete the packet in place.
    int length = kPayloadCapacity;
    // The encoder only reads its input.
    if (!m_encoder->EncodeAudio(const_cast<short*>(pcm), bytes,
                                reinterpret_cast<char*>(m_packet + kAudioPacketHeadSize), &length))
        return;
    const std::size_t packetLength = m_stream.Write(m_codec, m_packet, static_cast<std::size_t>(length),
                                                    static_cast<std::uint32_t>(m_encoder->GetFrameSize()));
    m_notify.OnAudioCapData(reinterpret_cast<const char*>(m_packet), static_cast<int>(packetLength));
    m_bitrate.Add(static_cast<int>(packetLength));
}
