/*
 * Ties one sink to its channel: the attached flag makes repeated attaching or releasing harmless,
 * since the channel is told only on a real change. Derived sinks add the transport.
 */
#include "media/VideoSink.h"

#include "media/VideoChannel.h"

CVideoSink::CVideoSink(CVideoChannel& channel, std::uint32_t userId) : m_channel(channel), m_userId(userId) {}

CVideoSink::~CVideoSink() = default;

void CVideoSink::Attach()
{
    if (!m_attached.exchange(true))
        m_channel.AddVideoSink(GetVideoSinkID(), this);
}

void CVideoSink::ReleaseConnections()
{
    if (m_attached.exchange(false))
        m_channel.RemoveVideoSink(GetVideoSinkID());
}

bool CVideoSink::IsEnable()
{
    return m_bEnable.load();
}

std::uint32_t CVideoSink::GetVideoSinkID()
{
    return m_id.Get();
}

std::uint32_t CVideoSink::GetVideoChannelID()
{
    return m_channel.GetVideoChannelID();
}

bool CVideoSink::IsDisconnected()
{
    return false;
}

std::uint32_t CVideoSink::GetUserID()
{
    return m_userId;
}

bool CVideoSink::IsRequestKeyFrame()
{
    // Reading clears the flag, so several requests made before one read are reported once.
    return m_bRequestKeyFrame.exchange(false);
}
