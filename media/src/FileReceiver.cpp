/*
 * Attaches a file receiver to its channel and detaches it again, at the latest in the destructor.
 * The atomic swap of m_attached lets one call of each kind through until the other has run.
 */
#include "media/FileReceiver.h"

#include "media/FileChannel.h"

CFileReceiver::CFileReceiver(IFileReceiverNotify& notify, CFileChannel& channel) : m_notify(notify), m_channel(channel)
{
}

CFileReceiver::~CFileReceiver()
{
    CFileReceiver::ReleaseConnections();
}

void CFileReceiver::Attach()
{
    if (!m_attached.exchange(true))
        m_channel.AttachFileReceiver(this);
}

void CFileReceiver::ReleaseConnections()
{
    if (m_attached.exchange(false))
        m_channel.DetachFileReceiver(this);
}

std::uint32_t CFileReceiver::GetFileChannelID()
{
    return m_channel.GetFileChannelID();
}

std::uint32_t CFileReceiver::GetFileReceiverID()
{
    return m_id.Get();
}
