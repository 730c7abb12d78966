/*
 * Moves whiteboard blocks between a channel and a TCP connection, one block to a frame, for the
 * accepting side and two kinds of client. The accepting side sends its answer and then joins the
 * channel. A client fills m_first, sends it once the connection is up, and lets frames into the
 * channel only after the answer has passed its check. The relay client connects in Start; the peer
 * client only joins there and connects from a later IsDisconnected call, so it depends on being
 * polled.
 */
#include "WBSessionTCP.h"

#include "EndpointRules.h"
#include "McuSend.h"
#include "media/MTP2P.h"
#include "media/MediaDrops.h"

using namespace kvmedia;

CWBSessionServerTCP::CWBSessionServerTCP(CWBChannel& channel, ITcpSession* session)
    : CWBSession(channel), m_session(session)
{
}

CWBSessionServerTCP::~CWBSessionServerTCP() = default;

bool CWBSessionServerTCP::AcceptTcpSession(std::uint32_t type)
{
    if (!m_session)
        return false;
    // Set before the answer goes out, because the far end may send frames as soon as it has the
    // answer.
    m_session->SetNotify(this);
    McuTcpAnswer answer;
    answer.type = type;
    answer.id = GetWBChannelID();
    const std::string raw = WriteMcuTcpAnswer(answer);
    m_session->SendData(raw.data(), static_cast<int>(raw.size()), true);
    return CWBSession::Connect();
}

void CWBSessionServerTCP::ReleaseConnections()
{
    // Leaving the channel comes first, so that no block is handed to a session that is being
    // released.
    CWBSession::ReleaseConnections();
    if (m_session) {
        // The notify is detached before Release so that no callback reaches this object, and the
        // null pointer makes a second call do nothing here.
        m_session->SetNotify(nullptr);
        m_session->Release();
        m_session = nullptr;
    }
}

bool CWBSessionServerTCP::IsDisconnected()
{
    return !m_session || PollTcpKeepAlive(m_session, m_idle);
}

void CWBSessionServerTCP::OnReceivedDataFromChannel(const char* data, int len)
{
    if (!CarriesStreamFrame(data, len) || !m_session)
        return;
    m_session->SendData(data, len, false);
    m_idle.Restart();
}

bool CWBSessionServerTCP::OnTcpSessionNotifyReceivedFrame(const char* data, int len)
{
    if (CarriesStreamFrame(data, len))
        SendDataToChannel(data, len);
    // A frame too short to pass on still returns true, so a keep-alive is not reported as a
    // failure.
    return true;
}

CWBClientTCP::CWBClientTCP(CWBChannel& channel, IWBSessionClientNotify& notify) : CWBSession(channel), m_notify(notify)
{
}

CWBClientTCP::~CWBClientTCP() = default;

bool CWBClientTCP::Open(std::uint32_t ip, std::uint16_t port, int proxyType, const char* proxyHost,
                        std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    // Held while the connection is made: a callback on the connection's thread may come before
    // m_client is assigned, and its call to Client() then waits for the pointer.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client = CreateTcpClient(*this, GetIpAddr(ip), port, proxyType, proxyHost ? proxyHost : "", proxyPort,
                               proxyUser ? proxyUser : "", proxyPassword ? proxyPassword : "");
    return m_client != nullptr;
}

ITcpClient* CWBClientTCP::Client()
{
    // The lock covers only the read of the pointer; callers use the connection after it is
    // dropped, so sending does not hold m_mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

void CWBClientTCP::ReleaseConnections()
{
    CWBSession::ReleaseConnections();
    if (ITcpClient* client = Client())
        client->Release();
    // The session owns itself: it must come from new, and nothing may touch it after this call.
    delete this;
}

bool CWBClientTCP::IsDisconnected()
{
    ITcpClient* client = Client();
    return !client || PollTcpKeepAlive(client, m_idle);
}

void CWBClientTCP::OnReceivedDataFromChannel(const char* data, int len)
{
    if (!CarriesStreamFrame(data, len))
        return;
    if (ITcpClient* client = Client()) {
        client->SendData(data, len, false);
        m_idle.Restart();
    }
}

void CWBClientTCP::OnTcpClientNotifyConnected()
{
    // m_first is read on the connection's thread without a lock, so it must be complete before
    // Open and left alone afterwards.
    const std::string first = WriteMcuTcpValidate(m_first);
    if (ITcpClient* client = Client())
        client->SendData(first.data(), static_cast<int>(first.size()), true);
}

bool CWBClientTCP::OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len)
{
    McuTcpAnswer answer;
    if (!CheckMcuTcpAnswer(m_first, type, data, len, false, answer)) {
        CountMediaDrop(EMediaDrop::TcpAnswer);
        return false;
    }
    ITcpClient* client = Client();
    // The exchange lets the owner be notified once at most, even if a second valid answer arrives.
    if (client && !m_bValidated.exchange(true))
        m_notify.OnWBSessionConnected(client->GetRemoteAddress());
    return true;
}

bool CWBClientTCP::OnTcpClientNotifyReceivedFrame(const char* data, int len)
{
    // Until the answer is accepted, frames are dropped here but still return true.
    if (CarriesStreamFrame(data, len) && m_bValidated.load())
        SendDataToChannel(data, len);
    return true;
}

CWBSessionClientTCP::CWBSessionClientTCP(CWBChannel& channel, IWBSessionClientNotify& notify)
    : CWBClientTCP(channel, notify)
{
}

bool CWBSessionClientTCP::Start(const CRelaySet& a, const CRelaySet& b, int proxyType, const char* proxyHost,
                                std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    // Only the first set is checked; the second may be empty, and ChooseRelayTarget picks between
    // them.
    if (a.NoAddress() || a.port == 0)
        return false;
    const CRelayTarget target = ChooseRelayTarget(a, b);
    m_first.type = MCU_TCP_WB_CLIENT;
    m_first.channel = GetWBChannelID();
    m_first.viaRelay = true;
    m_first.source = target.source;
    if (!Open(target.set.FirstAddress(), target.set.port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword))
        return false;
    return CWBSession::Connect();
}

CWBSessionClientP2PTCP::CWBSessionClientP2PTCP(CWBChannel& channel, IWBSessionClientNotify& notify,
                                               std::uint32_t peerUserId)
    : CWBClientTCP(channel, notify), m_peer(peerUserId)
{
    // viaRelay is not set here, which gives the 12-byte first frame (three 4-byte fields) instead
    // of the relay client's 26 bytes.
    m_first.type = MCU_TCP_WB_CLIENT;
    m_first.channel = channel.GetWBChannelID();
}

bool CWBSessionClientP2PTCP::Start()
{
    CMTP2P* p2p = CMTP2P::Instance();
    if (!p2p)
        return false;
    if (!p2p->GetPeer(m_peer))
        p2p->FetchPeer(m_peer);
    return CWBSession::Connect();
}

// Also makes the connection: while there is none, each poll looks for the peer's addresses,
// returns false to keep waiting, and calls Open once they are known. Later polls take the first
// branch.
bool CWBSessionClientP2PTCP::IsDisconnected()
{
    if (Client())
        return CWBClientTCP::IsDisconnected();
    CMTP2P* p2p = CMTP2P::Instance();
    if (!p2p || p2p->IsPeerFailed(m_peer))
        return true;
    const std::optional<P2P_PEER> peer = p2p->GetPeer(m_peer);
    if (!peer)
        return false;
    const std::uint32_t ip = PeerTcpAddress(*peer, p2p->GetLocalNetInfo());
    // No usable address or a failed Open ends the session; proxy type 0 with null strings asks for
    // a direct connection.
    return ip == 0 || !Open(ip, peer->localport, 0, nullptr, 0, nullptr, nullptr);
}
