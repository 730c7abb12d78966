/*
 * Enters a desktop sink in its channel under the sink's own id and takes it out again, with
 * m_attached making repeated calls harmless.
 */
#include "media/DesktopSink.h"

#include "media/DesktopChannel.h"

CDesktopSink::CDesktopSink(CDesktopChannel& channel) : m_channel(channel) {}

CDesktopSink::~CDesktopSink()
{
    // Does nothing if a derived destructor has released already, as those of the TCP and UDP sinks
    // do.
    CDesktopSink::ReleaseConnections();
}

void CDesktopSink::Attach()
{
    if (!m_attached.exchange(true))
        m_channel.AddDesktopSink(GetDesktopSinkID(), this);
}

void CDesktopSink::ReleaseConnections()
{
    if (m_attached.exchange(false))
        m_channel.RemoveDesktopSink(GetDesktopSinkID());
}

std::uint32_t CDesktopSink::GetDesktopSinkID()
{
    return m_id.Get();
}

std::uint32_t CDesktopSink::GetDesktopChannelID()
{
    return m_channel.GetDesktopChannelID();
}
