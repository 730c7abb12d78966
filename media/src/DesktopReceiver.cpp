/*
 * Ties a desktop receiver to its channel for as long as m_attached is set. Attach and
 * ReleaseConnections swap that flag atomically, so repeated calls reach the channel once, and the
 * destructor detaches whatever is still attached.
 */
#include "media/DesktopReceiver.h"

#include "media/DesktopChannel.h"

CDesktopReceiver::CDesktopReceiver(IDesktopReceiverNotify& notify, CDesktopChannel& channel)
    : m_notify(notify), m_channel(channel)
{
}

CDesktopReceiver::~CDesktopReceiver()
{
    CDesktopReceiver::ReleaseConnections();
}

void CDesktopReceiver::Attach()
{
    if (!m_attached.exchange(true))
        m_channel.AttachToDesktopReceiver(this);
}

void CDesktopReceiver::ReleaseConnections()
{
    if (m_attached.exchange(false))
        m_channel.DetachToDesktopReceiver(this);
}

std::uint32_t CDesktopReceiver::GetDesktopChannelID()
{
    return m_channel.GetDesktopChannelID();
}

std::uint32_t CDesktopReceiver::GetDesktopReceiverID()
{
    return m_id.Get();
}
