/*
 * Serves one desktop viewer over an accepted TCP session: channel data goes out through m_link,
 * and frames from the viewer go back to the channel.
 */
#include "media/DesktopSinkTCP.h"

#include "EndpointRules.h"
#include "StreamSinkLink.h"
#include "media/DesktopChannel.h"

using namespace kvmedia;

CDesktopSinkTCP::CDesktopSinkTCP(CDesktopChannel& channel, ITcpSession* session)
    : CDesktopSink(channel), m_link(new CStreamSinkTCPLink(session))
{
}

CDesktopSinkTCP::~CDesktopSinkTCP()
{
    // The release still uses m_link, so it has to come before the delete.
    CDesktopSinkTCP::ReleaseConnections();
    delete m_link;
}

bool CDesktopSinkTCP::AcceptTcpSession(std::uint32_t type)
{
    return m_link->Accept(*this, type, GetDesktopChannelID());
}

bool CDesktopSinkTCP::OnTcpSessionNotifyReceivedFrame(const char* data, int len)
{
    // The 1-byte keep-alive stops here; a frame of 2 bytes or more goes on to the channel.
    if (CarriesStreamFrame(data, len))
        m_channel.OnDesktopSinkData(data, len);
    return true;
}

void CDesktopSinkTCP::ReleaseConnections()
{
    // Leaves the channel first, so that it stops feeding this sink before the link is released.
    CDesktopSink::ReleaseConnections();
    m_link->Release();
}

bool CDesktopSinkTCP::IsDisconnected()
{
    return m_link->IsDisconnected();
}

void CDesktopSinkTCP::OnDesktopChannelData(const void* data, int len)
{
    m_link->Send(data, len);
}

std::uint32_t CDesktopSinkTCP::GetBufferingFrameCount()
{
    return m_link->QueuedFrames();
}
