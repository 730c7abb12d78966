/*
 * Runs a receiver's side of the relay dialogue as a small state machine: unbound while the sink id
 * is 0, then bound to one sink, address and port, then dead. Poll drives it, repeating the connect
 * until OnConnectAnswer binds the link, then repeating the wanted state. Hear and OnConnectAnswer
 * refresh the last-heard time that Poll measures silence against. Sending takes the binding lock
 * itself, so no method sends while holding it.
 */
#include "UdpReceiverLink.h"

#include "McuSend.h"
#include "base/Clock.h"
#include "media/MTP2P.h"
#include "media/MediaDrops.h"

namespace kvmedia {

CUdpReceiverLink::CUdpReceiverLink(const UdpReceiverCodes& codes, std::uint32_t receiverId, std::uint32_t channelId,
                                   std::uint32_t userId, const CRelaySet& a, const CRelaySet& b)
    : m_codes(codes),
      m_receiverId(receiverId),
      m_channelId(channelId),
      m_userId(userId),
      m_target(ChooseRelayTarget(a, b)),
      m_lastHeard(GetTimestamp())
{
}

CUdpReceiverLink::CUdpReceiverLink(const UdpReceiverCodes& codes, std::uint32_t receiverId, std::uint32_t channelId,
                                   std::uint32_t peerUserId)
    : m_codes(codes),
      m_receiverId(receiverId),
      m_channelId(channelId),
      m_userId(peerUserId),
      m_peerToPeer(true),
      m_target(ChooseRelayTarget({}, {})),
      m_lastHeard(GetTimestamp())
{
}

CUdpReceiverLink::EPath CUdpReceiverLink::PeerPath()
{
    // A missing manager counts as a failed path, so the link runs into the short limit instead of
    // waiting forever.
    CMTP2P* p2p = CMTP2P::Instance();
    if (!p2p || p2p->IsPeerFailed(m_userId))
        return EPath::Failed;
    return p2p->IsPeerConnected(m_userId) ? EPath::Up : EPath::Probing;
}

void CUdpReceiverLink::SendPeerConnect()
{
    CMTP2P* p2p = CMTP2P::Instance();
    const std::optional<P2P_PEER> peer = p2p ? p2p->GetPeer(m_userId) : std::nullopt;
    if (!peer)
        return;
    McuDatagram d = McuIds(m_codes.type, m_codes.connect, m_receiverId, m_channelId);
    d.userId = p2p->GetLocalUserID();
    if (peer->natip != 0 && peer->natport != 0)
        SendMcuDatagram(d, peer->natip, peer->natport);
    // With different addresses both are tried. With one shared address and ports 5000 and 6000,
    // the second datagram goes to that address at 6000; with equal ports it would be a duplicate
    // and is skipped.
    if (peer->localip != peer->natip) {
        if (peer->localip != 0 && peer->localport != 0)
            SendMcuDatagram(d, peer->localip, peer->localport);
    } else if (peer->localport != peer->natport && peer->natip != 0 && peer->localport != 0) {
        SendMcuDatagram(d, peer->natip, peer->localport);
    }
}

bool CUdpReceiverLink::IsFromPeer(std::uint32_t ip, std::uint16_t port)
{
    CMTP2P* p2p = CMTP2P::Instance();
    const std::optional<P2P_PEER> peer = p2p ? p2p->GetPeer(m_userId) : std::nullopt;
    return peer && ((ip == peer->natip && port == peer->natport) || (ip == peer->localip && port == peer->localport) ||
                    (ip == peer->natip && port == peer->localport));
}

void CUdpReceiverLink::SendConnect()
{
    if (m_peerToPeer) {
        SendPeerConnect();
        return;
    }
    McuDatagram d = McuIds(m_codes.type, m_codes.connect, m_receiverId, m_channelId);
    d.viaRelay = true;
    d.source = m_target.source;
    d.userId = m_userId;
    for (std::uint32_t ip : m_target.set.Distinct())
        SendMcuDatagram(d, ip, m_target.set.port);
}

CUdpReceiverLink::EAnswer CUdpReceiverLink::OnConnectAnswer(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    // Asked before the lock: the manager takes its own.
    const bool fromPeer = m_peerToPeer && IsFromPeer(ip, port);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dead)
        return EAnswer::Ignored;
    if (m_sinkId == 0) {
        if (m_peerToPeer ? !fromPeer : !m_target.set.IsFrom(ip, port)) {
            CountMediaDrop(EMediaDrop::WrongSource);
            return EAnswer::Ignored;
        }
        m_sinkId = sinkId;
        m_relayIp = ip;
        m_relayPort = port;
        m_lastHeard = GetTimestamp();
        m_poll = kPollStart;
        return EAnswer::First;
    }
    // The relay sends its answer twice, so a second copy is normal, but it must match the binding
    // in all three values; another relay answering late is dropped here.
    if (sinkId != m_sinkId || ip != m_relayIp || port != m_relayPort) {
        CountMediaDrop(EMediaDrop::WrongSource);
        return EAnswer::Ignored;
    }
    m_lastHeard = GetTimestamp();
    // At 100 the counter is above the repeat threshold, so the very next poll sends the state.
    m_poll = kPollStart;
    return EAnswer::Again;
}

bool CUdpReceiverLink::Hear(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dead || m_sinkId == 0 || sinkId != m_sinkId || ip != m_relayIp || port != m_relayPort) {
        CountMediaDrop(EMediaDrop::WrongSource);
        return false;
    }
    m_lastHeard = GetTimestamp();
    return true;
}

void CUdpReceiverLink::SendToRelay(std::uint8_t command, std::uint32_t ip, std::uint16_t port, int times)
{
    // SinkID locks m_mutex, which is not recursive: calling this with that lock held would
    // deadlock.
    const McuDatagram d = McuIds(m_codes.type, command, SinkID());
    for (int i = 0; i < times; ++i)
        SendMcuDatagram(d, ip, port);
}

void CUdpReceiverLink::SendStateLocked()
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (Bound(ip, port))
        SendToRelay(m_enable ? m_codes.enable : m_codes.disable, ip, port, m_codes.stateCopies);
}

void CUdpReceiverLink::SetState(bool enable)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_enable = enable;
    SendStateLocked();
}

bool CUdpReceiverLink::Poll()
{
    bool connecting = false;
    bool repeat = false;
    std::uint32_t limit = m_connectingMs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dead)
            return true;
        connecting = m_sinkId == 0;
        if (!connecting) {
            // After a repeat the counter restarts at 0. The next eleven polls see 0 to 10 and stay
            // quiet; the twelfth sees 11 and repeats.
            const std::uint8_t before = m_poll++;
            if (before > kRepeatAbove) {
                m_poll = 0;
                repeat = true;
            }
        }
    }
    bool probing = false;
    bool restart = false;
    if (connecting && m_peerToPeer) {
        switch (PeerPath()) {
        case EPath::Up:
            SendPeerConnect();
            break;
        case EPath::Failed:
            // The 4 s count from the moment the failure is seen, however
            // rarely the owner polled while the path was probed.
            limit = kPeerFailedMs;
            restart = !m_peerFailedSeen;
            m_peerFailedSeen = true;
            break;
        case EPath::Probing:
            // Poll then refreshes the last-heard time below, so time spent probing never counts
            // towards the connecting limit.
            probing = true;
            break;
        }
    } else if (connecting) {
        SendConnect();
    }
    if (repeat) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        SendStateLocked();
    }
    // An answer may have bound the link since the first lock, leaving connecting out of date. The
    // binding also refreshed m_lastHeard, so the shorter limit does not end the new connection.
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint32_t now = GetTimestamp();
    // A clock that stepped back restarts the wait: last 1000 and now 900 give -100 signed, but
    // 4294967196 unsigned, which would pass any limit. A wrap is harmless: from 4294967290 to 10
    // is 16 ms.
    if (probing || restart || static_cast<std::int32_t>(now - m_lastHeard) < 0) {
        m_lastHeard = now;
        return false;
    }
    if (now - m_lastHeard <= (connecting ? limit : kConnectedMs))
        return false;
    // With the address at 0 Bound reports false, so a later Close or SetState sends nothing, while
    // SinkID still returns the old sink.
    m_relayIp = 0;
    m_relayPort = 0;
    m_dead = true;
    return true;
}

void CUdpReceiverLink::Close(int times)
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (Bound(ip, port))
        SendToRelay(m_codes.disconnect, ip, port, times);
}

std::uint32_t CUdpReceiverLink::SinkID()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sinkId;
}

bool CUdpReceiverLink::Bound(std::uint32_t& ip, std::uint16_t& port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Address and port are copied under one lock so they belong to the same binding; they are
    // written even when the result is false.
    ip = m_relayIp;
    port = m_relayPort;
    return m_sinkId != 0 && ip != 0;
}

}  // namespace kvmedia
