/*
 * Adds a file sink to its channel and removes it under the same id, at most once per attachment
 * thanks to m_attached.
 */
#include "media/FileSink.h"

#include "media/FileChannel.h"

CFileSink::CFileSink(CFileChannel& channel) : m_channel(channel) {}

CFileSink::~CFileSink()
{
    CFileSink::ReleaseConnections();
}

void CFileSink::Attach()
{
    // From here on the channel can call this sink, so a derived class has to be ready for data.
    if (!m_attached.exchange(true))
        m_channel.AddFileSink(GetFileSinkID(), this);
}

void CFileSink::ReleaseConnections()
{
    if (m_attached.exchange(false))
        m_channel.RemoveFileSink(GetFileSinkID());
}

std::uint32_t CFileSink::GetFileSinkID()
{
    return m_id.Get();
}

std::uint32_t CFileSink::GetFileChannelID()
{
    return m_channel.GetFileChannelID();
}
