/*
 * Moves whiteboard blocks through a reliable session whose packets travel as datagrams. Going out,
 * a block from the channel waits in m_queue until a DoSendData pass gives it to the session, whose
 * packets come back through OnSCTPSessionNotifySendData to be addressed and sent. Coming in,
 * datagram payloads go to OnReceivedPacket, and whole frames return through
 * OnSCTPSessionNotifyReceivedFrame to the channel. A client exchanges session packets only after a
 * connect answer has fixed the server id and address under m_mutex. Its IsDisconnected also sends
 * connects and keep-alives, so the owner must keep polling it.
 */
#include "WBSessionUDP.h"

#include <optional>

#include "EndpointRules.h"
#include "McuSend.h"
#include "Silence.h"
#include "media/LocalMCUWB.h"
#include "media/MTP2P.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"

using namespace kvmedia;

bool CWBBlockQueue::Push(const char* data, int len)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The 4096th block still fits and the 4097th is refused; a byte total of exactly kMaxBytes
    // fits too. len must not be negative, as the cast would turn it into a huge size.
    if (m_blocks.size() >= kMaxBlocks || m_bytes + static_cast<std::uint64_t>(len) > kMaxBytes)
        return false;
    m_blocks.emplace_back(data, static_cast<std::size_t>(len));
    m_bytes += static_cast<std::uint64_t>(len);
    return true;
}

bool CWBBlockQueue::Pop(std::string& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_blocks.empty())
        return false;
    out = std::move(m_blocks.front());
    m_blocks.pop_front();
    // The size is read from out because the string has already been moved from the queue and its
    // entry removed.
    m_bytes -= out.size();
    return true;
}

std::size_t CWBBlockQueue::Count()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}

void CWBBlockQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
    m_bytes = 0;
}

CWBSessionUDPCore::CWBSessionUDPCore(CWBChannel& channel) : CWBSession(channel)
{
    SetFrameSizeLimit(kFrameLimit);
}

void CWBSessionUDPCore::OnReceivedDataFromChannel(const char* data, int len)
{
    if (!data || len < 1 || m_bCut.load())
        return;
    // An oversized block is dropped alone and the session goes on, unlike a full queue, which cuts
    // it.
    if (static_cast<std::uint32_t>(len) > kFrameLimit) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    if (!m_queue.Push(data, len)) {
        // A far end that takes nothing would hold the whole board's traffic.
        m_bCut.store(true);
        // Nothing sets m_bCut back, so from here on blocks are refused in both directions.
        m_queue.Clear();
        CountMediaDrop(EMediaDrop::ConsumerCut);
        return;
    }
    WakeMediaRelay();
}

void CWBSessionUDPCore::OnSCTPSessionNotifyReceivedFrame(const char* data, int len)
{
    if (len >= 1 && !m_bCut.load())
        SendDataToChannel(data, len);
}

bool CWBSessionUDPCore::PumpQueue()
{
    bool submitted = false;
    // Asked before Pop, because a popped block is not put back if the session cannot take it.
    if (CanSendFrameData()) {
        std::string block;
        if (m_queue.Pop(block))
            submitted = SendFrameData(block.data(), static_cast<int>(block.size()));
    }
    // DoSendData stands on the left so that it runs on every pass; with the operands swapped, a
    // submitted block would short-circuit it and its packets would wait.
    return CSCTPSession::DoSendData() || submitted;
}

CWBSessionServerUDP::CWBSessionServerUDP(CWBChannel& channel, std::uint32_t ip, std::uint16_t port,
                                         std::uint32_t clientId)
    : CWBSessionUDPCore(channel), m_ip(ip), m_port(port), m_clientId(clientId), m_lastHeard(GetTimestamp())
{
}

bool CWBSessionServerUDP::Connect()
{
    // Both bases have Connect and ReleaseConnections, hence the qualified names. The channel is
    // joined only after the reliable session has started.
    if (!CSCTPSession::Connect()) {
        CSCTPSession::ReleaseConnections();
        return false;
    }
    return CWBSession::Connect();
}

void CWBSessionServerUDP::ReleaseConnections()
{
    // Leaves the channel before the queue is cleared, so no new block arrives behind the clearing.
    CWBSession::ReleaseConnections();
    CSCTPSession::ReleaseConnections();
    m_queue.Clear();
}

bool CWBSessionServerUDP::IsDisconnected()
{
    return m_bCut.load() || SilentPast(m_lastHeard, kSilenceMs);
}

void CWBSessionServerUDP::Answer(std::uint8_t command)
{
    // The first id names the session addressed, here the client's, and the second is this
    // session's own, which the client stores as its server id.
    SendMcuDatagram(McuIds(MCU_MEDIA_WB, command, m_clientId, GetWBSessionID()), m_ip, m_port);
}

void CWBSessionServerUDP::OnReceivedConnect()
{
    Heard(m_lastHeard);
    // Sent twice so that one lost datagram does not cost the client another connect; the copy that
    // arrives second matches the stored answer and only refreshes its silence timer.
    Answer(MCU_WB_CONNECT_ACK);
    Answer(MCU_WB_CONNECT_ACK);
}

void CWBSessionServerUDP::OnReceivedKeepAlive()
{
    Heard(m_lastHeard);
    Answer(MCU_WB_KEEPALIVE_ACK);
}

void CWBSessionServerUDP::OnReceivedFrame(const char* data, int len)
{
    Heard(m_lastHeard);
    OnReceivedPacket(data, len);
}

bool CWBSessionServerUDP::DoSendData()
{
    return PumpQueue();
}

void CWBSessionServerUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    McuDatagram d = McuIds(MCU_MEDIA_WB, MCU_WB_SERVER_DATA, m_clientId, GetWBSessionID());
    d.payload = data;
    d.payloadLen = len;
    SendMcuDatagram(d, m_ip, m_port);
}

CWBClientUDP::CWBClientUDP(CWBChannel& channel) : CWBSessionUDPCore(channel), m_lastHeard(GetTimestamp()) {}

std::uint32_t CWBClientUDP::GetWBServerSessionID()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serverId;
}

CWBClientUDP::CAnswering CWBClientUDP::Answering()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // All three are copied under one lock, so a sender cannot pair one answer's id with another's
    // address, and sending happens after the lock is dropped.
    return {m_serverId, m_answerIp, m_answerPort};
}

bool CWBClientUDP::IsConnected()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both are tested because Silent clears the address but leaves the server id.
    return m_serverId != 0 && m_answerIp != 0;
}

void CWBClientUDP::Stamp()
{
    Heard(m_lastHeard);
}

bool CWBClientUDP::Matches(std::uint32_t serverId, std::uint32_t ip, std::uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_serverId != 0 && m_answerIp != 0 && serverId == m_serverId && ip == m_answerIp && port == m_answerPort)
        return true;
    // A mismatch is counted as a drop, so this is to be called once for each datagram and not as a
    // plain query.
    CountMediaDrop(EMediaDrop::WrongSource);
    return false;
}

void CWBClientUDP::OnReceivedConnectACK(std::uint32_t serverId, std::uint32_t ip, std::uint16_t port)
{
    // Asked before the lock: a peer's addresses come from the manager's.
    const bool target = IsConnectTarget(ip, port);
    {
        // std::mutex is not recursive: code in this block must not call IsConnected, Answering or
        // Matches. Stamp is fine, as it touches only an atomic.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first answer wins. If two relay addresses both answer, the second is counted as a
        // wrong source, and since the id is not cleared, a late answer cannot revive a client that
        // went silent.
        if (m_serverId != 0) {
            if (m_answerIp != 0 && serverId == m_serverId && ip == m_answerIp && port == m_answerPort)
                Stamp();
            else
                CountMediaDrop(EMediaDrop::WrongSource);
            return;
        }
        if (!target || serverId == 0) {
            CountMediaDrop(EMediaDrop::WrongSource);
            return;
        }
        m_serverId = serverId;
        m_answerIp = ip;
        m_answerPort = port;
        m_poll.store(0);
        Stamp();
    }
    // Called after the lock is released, so the owner may use this client's getters from the
    // callback. The wake then lets blocks queued while connecting go out.
    OnConnected(ip);
    WakeMediaRelay();
}

void CWBClientUDP::OnReceivedKeepAliveACK(std::uint32_t serverId, std::uint32_t ip, std::uint16_t port)
{
    if (Matches(serverId, ip, port))
        Stamp();
}

void CWBClientUDP::OnReceivedData(std::uint32_t serverId, const char* packet, int len, std::uint32_t ip,
                                  std::uint16_t port)
{
    if (!Matches(serverId, ip, port))
        return;
    Stamp();
    OnReceivedPacket(packet, len);
}

bool CWBClientUDP::DoSendData()
{
    if (!IsConnected())
        return false;
    // Data restarts the keep-alive count, because the server treats any session packet as a sign
    // of life.
    if (m_queue.Count() > 0 && CanSendFrameData())
        m_poll.store(0);
    return PumpQueue();
}

void CWBClientUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    const CAnswering to = Answering();
    // Before the answer the reliable session sends them again later.
    if (to.serverId == 0 || to.ip == 0)
        return;
    McuDatagram d = McuIds(MCU_MEDIA_WB, MCU_WB_CLIENT_DATA, to.serverId);
    d.payload = data;
    d.payloadLen = len;
    SendMcuDatagram(d, to.ip, to.port);
    m_poll.store(0);
}

bool CWBClientUDP::Silent(std::uint32_t limitMs)
{
    if (!SilentPast(m_lastHeard, limitMs))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With the address gone, IsConnected is false and neither packets nor disconnects are sent to
    // a far end that stopped answering.
    m_answerIp = 0;
    m_answerPort = 0;
    return true;
}

bool CWBClientUDP::PollConnected(std::uint8_t keepAliveAbove)
{
    const std::uint8_t before = m_poll.fetch_add(1);
    // With keepAliveAbove 20, the polls that see 0 to 20 send nothing and the 22nd sees 21, sends
    // and starts again; with 10 it is the 12th. The limit must stay below 255, the largest value
    // the counter holds.
    if (before > keepAliveAbove) {
        m_poll.store(0);
        const CAnswering to = Answering();
        if (to.ip != 0)
            SendMcuDatagram(McuIds(MCU_MEDIA_WB, MCU_WB_KEEPALIVE, to.serverId), to.ip, to.port);
    }
    // A cut client returns before Silent can clear the address, so its disconnects can still be
    // sent on release.
    return m_bCut.load() || Silent(kConnectedMs);
}

void CWBClientUDP::SendDisconnect()
{
    const CAnswering to = Answering();
    if (to.serverId == 0 || to.ip == 0)
        return;
    // Repeated because a datagram can be lost and no answer to a disconnect is waited for.
    for (int i = 0; i < 3; ++i)
        SendMcuDatagram(McuIds(MCU_MEDIA_WB, MCU_WB_DISCONNECT, to.serverId), to.ip, to.port);
}

bool CWBClientUDP::Open()
{
    if (!CSCTPSession::Connect()) {
        CSCTPSession::ReleaseConnections();
        return false;
    }
    CWBSession::Connect();
    // Entered last, when the session and channel are ready, since received datagrams can be handed
    // in through the table at once.
    if (CLocalMCUWB* wb = CLocalMCUWB::Instance())
        wb->AddWBSession(this);
    return true;
}

void CWBClientUDP::Close()
{
    // Out of the table first, so the other threads stop reaching this client; the disconnects go
    // out before the reliable session is released.
    if (CLocalMCUWB* wb = CLocalMCUWB::Instance())
        wb->RemoveWBSession(this);
    CWBSession::ReleaseConnections();
    SendDisconnect();
    CSCTPSession::ReleaseConnections();
    m_queue.Clear();
}

CWBSessionClientUDP::CWBSessionClientUDP(CWBChannel& channel, IWBSessionClientNotify& notify)
    : CWBClientUDP(channel), m_notify(notify)
{
}

CWBSessionClientUDP::~CWBSessionClientUDP() = default;

bool CWBSessionClientUDP::Connect(const CRelaySet& a, const CRelaySet& b, bool direct)
{
    m_bDirect = direct;
    // Set before Open, because IsConnectTarget reads it as soon as an answer comes in.
    m_target = ChooseRelayTarget(a, b, direct);
    Stamp();
    // In the table before the connect goes out, so that an answer quicker
    // than this thread is not dropped as one for an unknown client.
    if (!Open())
        return false;
    SendConnect();
    return true;
}

void CWBSessionClientUDP::SendConnect()
{
    McuDatagram d = McuIds(MCU_MEDIA_WB, MCU_WB_CONNECT, GetWBSessionID(), GetWBChannelID());
    d.viaRelay = true;
    d.source = m_target.source;
    // Every distinct address of the set gets the same connect, and the first to answer becomes the
    // server.
    for (std::uint32_t ip : m_target.set.Distinct())
        SendMcuDatagram(d, ip, m_target.set.port);
}

bool CWBSessionClientUDP::IsConnectTarget(std::uint32_t ip, std::uint16_t port)
{
    return m_target.set.IsFrom(ip, port);
}

void CWBSessionClientUDP::OnConnected(std::uint32_t ip)
{
    m_notify.OnWBSessionConnected(ip);
}

bool CWBSessionClientUDP::IsDisconnected()
{
    // Tests the id and not IsConnected, so a client whose address was forgotten does not start
    // connecting again.
    if (GetWBServerSessionID() != 0)
        return PollConnected(20);
    // Each poll repeats the connect until an answer comes. The wait counts from the stamp in
    // Connect: 4 s when direct, otherwise 30 s.
    SendConnect();
    return m_bCut.load() || Silent(m_bDirect ? kDirectMs : kConnectingMs);
}

void CWBSessionClientUDP::ReleaseConnections()
{
    Close();
    delete this;
}

CWBSessionClientP2P::CWBSessionClientP2P(CWBChannel& channel, IWBSessionClientNotify& notify, std::uint32_t peerUserId)
    : CWBClientUDP(channel), m_notify(notify), m_peer(peerUserId)
{
}

CWBSessionClientP2P::~CWBSessionClientP2P() = default;

bool CWBSessionClientP2P::Start()
{
    CMTP2P* p2p = CMTP2P::Instance();
    if (!p2p)
        return false;
    if (!Open())
        return false;
    p2p->StartLink(m_peer, "VUD_IM");
    Stamp();
    return true;
}

void CWBSessionClientP2P::SendPeerConnect()
{
    CMTP2P* p2p = CMTP2P::Instance();
    const std::optional<P2P_PEER> peer = p2p ? p2p->GetPeer(m_peer) : std::nullopt;
    if (!peer)
        return;
    const McuDatagram d = McuIds(MCU_MEDIA_WB, MCU_WB_CONNECT, GetWBSessionID(), GetWBChannelID());
    SendMcuDatagram(d, peer->natip, peer->natport);
    // One datagram is enough when both addresses and both ports agree; if either differs, the
    // local pair is tried too.
    if (peer->localip != peer->natip || peer->localport != peer->natport)
        SendMcuDatagram(d, peer->localip, peer->localport);
}

bool CWBSessionClientP2P::IsConnectTarget(std::uint32_t ip, std::uint16_t port)
{
    CMTP2P* p2p = CMTP2P::Instance();
    const std::optional<P2P_PEER> peer = p2p ? p2p->GetPeer(m_peer) : std::nullopt;
    // Each address counts only with its own port: natip with localport is refused unless the two
    // ports are equal.
    return peer && ((ip == peer->natip && port == peer->natport) || (ip == peer->localip && port == peer->localport));
}

void CWBSessionClientP2P::OnConnected(std::uint32_t ip)
{
    m_notify.OnWBSessionConnected(ip);
}

bool CWBSessionClientP2P::IsDisconnected()
{
    if (GetWBServerSessionID() != 0)
        return PollConnected(10);
    CMTP2P* p2p = CMTP2P::Instance();
    if (!p2p || p2p->IsPeerFailed(m_peer)) {
        // The 4 s count from the moment the failure is seen.
        if (!m_bFailedSeen) {
            // Set once and not cleared, so later polls leave the stamp alone; stamping on each of
            // them would keep the 4000 ms from ever passing.
            m_bFailedSeen = true;
            Stamp();
        }
        return Silent(kPeerFailedMs);
    }
    if (!p2p->IsPeerConnected(m_peer)) {
        // Stamping while the link is being made means the 30 s for the connect start only when the
        // link is up; until then only a failed link ends the wait.
        Stamp();
        return false;
    }
    SendPeerConnect();
    return m_bCut.load() || Silent(kConnectingMs);
}

void CWBSessionClientP2P::ReleaseConnections()
{
    Close();
    delete this;
}
