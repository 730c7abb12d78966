/*
 * Serves one file receiver over an accepted TCP session, sending channel data through m_link and
 * returning the peer's frames to the channel.
 */
#include "media/FileSinkTCP.h"

#include "EndpointRules.h"
#include "StreamSinkLink.h"
#include "media/FileChannel.h"

using namespace kvmedia;

CFileSinkTCP::CFileSinkTCP(CFileChannel& channel, ITcpSession* session)
    : CFileSink(channel), m_link(new CStreamSinkTCPLink(session))
{
}

CFileSinkTCP::~CFileSinkTCP()
{
    // Detaches and releases while m_link still exists; the base destructor then finds m_attached
    // clear.
    CFileSinkTCP::ReleaseConnections();
    delete m_link;
}

bool CFileSinkTCP::AcceptTcpSession(std::uint32_t type)
{
    return m_link->Accept(*this, type, GetFileChannelID());
}

bool CFileSinkTCP::OnTcpSessionNotifyReceivedFrame(const char* data, int len)
{
    if (CarriesStreamFrame(data, len))
        m_channel.OnFileSinkData(data, len);
    // A skipped keep-alive gives the same result as a forwarded frame.
    return true;
}

void CFileSinkTCP::ReleaseConnections()
{
    // The channel has to let go of the sink first, or it could still send into a released link.
    CFileSink::ReleaseConnections();
    m_link->Release();
}

bool CFileSinkTCP::IsDisconnected()
{
    return m_link->IsDisconnected();
}

void CFileSinkTCP::OnFileChannelData(const void* data, int len)
{
    m_link->Send(data, len);
}

std::uint32_t CFileSinkTCP::GetBufferingFrameCount()
{
    return m_link->QueuedFrames();
}
