/*
 * Connects whiteboard sessions to the shared store of their channel. A session's data goes up
 * through the channel into OnWBData, and the store's replies come back through SendWBCommand,
 * which finds the session by id in the table. Sessions are held as plain pointers, so each must
 * release itself before it is destroyed.
 */
#include "media/WBChannel.h"

#include "media/LocalMCUWB.h"

CWBChannel::CWBChannel(std::uint32_t channelId)
    : m_drawn(channelId == 0 ? std::make_unique<CMediaId>(EMediaIdKind::WBChannel) : nullptr),
      m_channelId(m_drawn ? m_drawn->Get() : channelId)
{
}

CWBChannel::CWBChannel(const CWBChannel& other) : CWBDataTransCenter(other), m_channelId(other.m_channelId) {}

CWBChannel& CWBChannel::operator=(const CWBChannel& other)
{
    if (this != &other) {
        CWBDataTransCenter::operator=(other);
        m_channelId = other.m_channelId;
    }
    return *this;
}

CWBChannel::~CWBChannel()
{
    if (m_bRegistered.load())
        ReleaseConnections();
}

bool CWBChannel::Connect()
{
    if (CLocalMCUWB* wb = CLocalMCUWB::Instance()) {
        m_bRegistered.store(true);
        wb->AddWBChannel(this);
    }
    return true;
}

void CWBChannel::ReleaseConnections()
{
    if (!m_bRegistered.exchange(false))
        return;
    if (CLocalMCUWB* wb = CLocalMCUWB::Instance())
        wb->RemoveWBChannel(this);
}

int CWBChannel::GetSessionCount()
{
    CAutoLock lock(&m_csTable);
    return static_cast<int>(m_table.size());
}

bool CWBChannel::IsDirty()
{
    return m_bDirty.load();
}

bool CWBChannel::IsEmpty()
{
    // A channel nobody has joined yet is not empty; it becomes so only after a session has joined
    // and the table is back to zero.
    return m_bDirty.load() && GetSessionCount() == 0;
}

void CWBChannel::OnDataFromSession(std::uint32_t sessionId, const char* data, int len)
{
    OnWBData(sessionId, data, len);
}

void CWBChannel::AddSession(CWBSession* session)
{
    if (!session)
        return;
    {
        CAutoLock lock(&m_csTable);
        // The table entry must come before the base call, which at once sends the stored state to
        // this session through SendWBCommand.
        m_table[session->GetWBSessionID()] = session;
    }
    m_bDirty.store(true);
    CWBDataTransCenter::AddSession(session->GetWBSessionID());
}

void CWBChannel::RemoveSession(CWBSession* session)
{
    if (!session)
        return;
    // The base list is left before the table lock is taken. Group sending locks the session list
    // and then the table, so nesting them the other way round here could deadlock.
    CWBDataTransCenter::RemoveSession(session->GetWBSessionID());
    CAutoLock lock(&m_csTable);
    m_table.erase(session->GetWBSessionID());
}

void CWBChannel::SendWBCommand(std::uint32_t sessionId, const char* data, int len)
{
    CAutoLock lock(&m_csTable);
    auto it = m_table.find(sessionId);
    if (it != m_table.end())
        it->second->OnReceivedDataFromChannel(data, len);
}

CWBSession::CWBSession(CWBChannel& channel) : m_channel(channel) {}

CWBSession::~CWBSession() = default;

bool CWBSession::Connect()
{
    if (!m_bJoined.exchange(true))
        m_channel.AddSession(this);
    return true;
}

void CWBSession::ReleaseConnections()
{
    if (m_bJoined.exchange(false))
        m_channel.RemoveSession(this);
}

std::uint32_t CWBSession::GetWBChannelID()
{
    return m_channel.GetWBChannelID();
}

std::uint32_t CWBSession::GetWBSessionID()
{
    return m_id.Get();
}

void CWBSession::SendDataToChannel(const char* data, int len)
{
    m_channel.OnDataFromSession(GetWBSessionID(), data, len);
}
