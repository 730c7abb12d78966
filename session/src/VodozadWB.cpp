/*
 * Joins the local board to the channel as its owner session. FromBoard feeds the board's blocks in
 * under that session, and SendWBCommand diverts blocks addressed to it to the attached callback,
 * while other sessions take the base channel's way. Connect and ReleaseConnections bracket the
 * session and the reconnect timer, and m_connected makes a repeated call of either do nothing.
 */
#include "VodozadWB.h"

CVodozadWB::CVodozadWB(std::uint32_t channelId, IDlgMsgNotify& host, IThreadLoop& loop, IWBClientFactory& clients,
                       std::function<void()> ready, std::function<void(const std::wstring&)> notice)
    : CWBChannel(channelId),
      m_host(host),
      m_ready(std::move(ready)),
      m_notice(std::move(notice)),
      m_sender(*this, clients),
      m_posts(loop)
{
}

CVodozadWB::~CVodozadWB()
{
    // Kills the timer through m_posts, so it comes before the token is cancelled.
    ReleaseConnections();
    m_posts.Cancel();
}

bool CVodozadWB::Connect()
{
    if (m_connected)
        return true;
    CWBChannel::Connect();
    AddSession(kvmedia::kWBOwnerSession);
    m_timerId = m_posts.SetTimer(1000, [this] { m_sender.CheckReconnect(); });
    m_connected = true;
    return true;
}

void CVodozadWB::ReleaseConnections()
{
    if (!m_connected)
        return;
    m_connected = false;
    m_posts.KillTimer(m_timerId);
    m_timerId = 0;
    m_sender.Disconnect();
    SetBoard(nullptr);
    RemoveSession(kvmedia::kWBOwnerSession);
    CWBChannel::ReleaseConnections();
}

void CVodozadWB::SendWBCommand(std::uint32_t sessionId, const char* data, int len)
{
    if (sessionId != kvmedia::kWBOwnerSession) {
        CWBChannel::SendWBCommand(sessionId, data, len);
        return;
    }
    // Held through the callback, so SetBoard(nullptr) returns after a block in delivery is done,
    // and none reaches the old board later.
    CAutoLock lock(&m_boardLock);
    if (m_board)
        m_board(data, len);
}

void CVodozadWB::SetBoard(Board board)
{
    CAutoLock lock(&m_boardLock);
    m_board = std::move(board);
}

void CVodozadWB::FromBoard(const char* data, int length)
{
    if (m_connected && data && length > 0)
        OnWBData(kvmedia::kWBOwnerSession, data, length);
}

int CVodozadWB::CSender::GetFirstRelay(tagMCU_ITEM& m)
{
    return m_owner.m_host.GetFirstSendMCU(m.ip0, m.ip1, m.ip2, m.port);
}

int CVodozadWB::CSender::GetNextRelay(int index, tagMCU_ITEM& m)
{
    return m_owner.m_host.GetNextSendMCU(index, m.ip0, m.ip1, m.ip2, m.port);
}

void CVodozadWB::CSender::OnRelayConnected(std::uint32_t)
{
    CVodozadWB& owner = m_owner;
    // UsesTcp is read when the queued call runs, so the line names the transport in use then.
    owner.m_posts.Post([&owner] {
        owner.m_notice(std::wstring(L"通过") + (owner.m_sender.UsesTcp() ? L"TCP中转" : L"UDP中转") +
                       L"方式连接上对方的白板通道");
        owner.m_ready();
    });
}
