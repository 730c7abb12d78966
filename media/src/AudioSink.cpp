/*
 * Base of the sinks that take frames from an audio channel, holding the sink's place in the
 * channel under its own id.
 */
#include "media/AudioSink.h"

#include "media/AudioChannel.h"

CAudioSink::CAudioSink(CAudioChannel& channel, std::uint32_t userId) : m_channel(channel), m_userId(userId) {}

CAudioSink::~CAudioSink() = default;

void CAudioSink::Attach()
{
    // The exchange makes repeated or competing calls add the sink once; ReleaseConnections mirrors
    // it, so removal happens only after an attach.
    if (!m_attached.exchange(true))
        m_channel.AddAudioSink(GetAudioSinkID(), this);
}

void CAudioSink::ReleaseConnections()
{
    if (m_attached.exchange(false))
        m_channel.RemoveAudioSink(GetAudioSinkID());
}

bool CAudioSink::IsEnable()
{
    return m_bEnable.load();
}

std::uint32_t CAudioSink::GetAudioSinkID()
{
    return m_id.Get();
}

std::uint32_t CAudioSink::GetAudioChannelID()
{
    return m_channel.GetAudioChannelID();
}

bool CAudioSink::IsDisconnected()
{
    return false;
}

std::uint32_t CAudioSink::GetUserID()
{
    return m_userId;
}
