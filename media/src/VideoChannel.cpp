/*
 * Fans the data of one video channel out to its sinks and answers questions about them as a group.
 * While a local relay exists, the channel is also listed there under its id, from construction
 * until release or destruction. The sink calls are passed straight to m_sinks.
 */
#include "media/VideoChannel.h"

#include "media/LocalMCUVideo.h"
#include "media/VideoSink.h"

// Id 0 draws a fresh id that m_drawn holds; another value is used as given. m_id reads m_drawn, so
// m_drawn must stay declared before it.
CVideoChannel::CVideoChannel(std::uint32_t id)
    : m_drawn(id == 0 ? std::make_unique<CMediaId>(EMediaIdKind::VideoChannel) : nullptr),
      m_id(m_drawn ? m_drawn->Get() : id)
{
    if (CLocalMCUVideo* relay = CLocalMCUVideo::Instance()) {
        m_registered.store(true);
        relay->AddVideoChannel(this);
    }
}

CVideoChannel::~CVideoChannel()
{
    Unregister();
}

void CVideoChannel::Unregister()
{
    // The exchange lets one caller through, so ReleaseConnections followed by the destructor
    // removes the channel once.
    if (!m_registered.exchange(false))
        return;
    if (CLocalMCUVideo* relay = CLocalMCUVideo::Instance())
        relay->RemoveVideoChannel(m_id);
}

void CVideoChannel::ReleaseConnections()
{
    Unregister();
}

bool CVideoChannel::IsEmpty()
{
    return m_sinks.IsEmpty();
}

void CVideoChannel::AddVideoSink(std::uint32_t id, CVideoSink* sink)
{
    m_sinks.Add(id, sink);
}

void CVideoChannel::RemoveVideoSink(std::uint32_t id)
{
    m_sinks.Remove(id);
}

bool CVideoChannel::IsVideoSourceEnable()
{
    return m_sinks.Any([](CVideoSink& sink) { return sink.IsEnable(); });
}

void CVideoChannel::OnVideoChannelData(const void* data, int len)
{
    m_sinks.ForEach([&](CVideoSink& sink) { sink.OnVideoChannelData(data, len); });
}

std::uint32_t CVideoChannel::GetVideoChannelID()
{
    return m_id;
}

std::uint32_t CVideoChannel::GetVideoSinkCount()
{
    return m_sinks.Count();
}

bool CVideoChannel::IsDirty()
{
    return m_sinks.IsDirty();
}

std::uint32_t CVideoChannel::GetBufferingFrameCount()
{
    return m_sinks.BufferingFrameCount();
}

bool CVideoChannel::IsRequestKeyFrame()
{
    return m_sinks.Any([](CVideoSink& sink) { return sink.IsRequestKeyFrame(); });
}
