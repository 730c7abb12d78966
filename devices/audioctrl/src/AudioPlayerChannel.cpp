/*
 * Carries packets from the network side through the decoder to the playout side. PlayAudioPacket
 * parses and queues them; PullPcm fetches decoded sound, applies the optional gain and feeds the
 * level meter.
 */
#include "AudioPlayerChannel.h"

#include "AudioPlayoutMgr.h"
#include "BlockGain.h"

CAudioPlayerChannel::CAudioPlayerChannel(CAudioPlayoutMgr& manager, IAudioPlayerChannelNotify& notify,
                                         IAudioPlayerGain* gain)
    : m_manager(manager), m_notify(notify), m_gain(gain)
{
}

CAudioPlayerChannel::~CAudioPlayerChannel() = default;

void CAudioPlayerChannel::PlayAudioPacket(const char* packet, int length)
{
    AudioPacketView view;
    // A negative length is refused before the cast, which would turn it into a huge size.
    if (length < 0 ||
        !ReadAudioPacket(reinterpret_cast<const std::uint8_t*>(packet), static_cast<std::size_t>(length), view))
        return;
    CMediaAutoLock lock(&m_lock);
    if (!m_decoder.PutPacket(view.payload, static_cast<int>(view.payloadLength), view.head.codec, view.head.sequence))
        m_decoder.Reset();
}

void CAudioPlayerChannel::Release()
{
    // Must come first: removal waits for the manager's lock, so a mixing pass under way ends and
    // no later one can reach this channel before it is deleted.
    m_manager.RemovePlayer(this);
    {
        CMediaAutoLock lock(&m_lock);
        m_decoder.Reset();
    }
    delete this;
}

int CAudioPlayerChannel::PullPcm(short* pcm, int bytes)
{
    int delivered = 0;
    {
        CMediaAutoLock lock(&m_lock);
        delivered = m_decoder.PullPcm(pcm, bytes);
    }
    // Runs after the lock is released, so the gain callback does not hold up arriving packets.
    if (delivered > 0 && m_gain) {
        const float gain = m_gain->PlayGain();
        if (gain != 1.0f)
            ScaleBlock(pcm, pcm, delivered / 2, gain);
    }
    // Measured after the gain, so the level follows what is played.
    if (delivered > 0)
        m_peak.Add(pcm, delivered / 2);
    return delivered;
}

void CAudioPlayerChannel::OnPlayoutStalled()
{
    CMediaAutoLock lock(&m_lock);
    m_decoder.Resync();
}

int CAudioPlayerChannel::QueuedPackets()
{
    CMediaAutoLock lock(&m_lock);
    return m_decoder.QueuedPackets();
}
