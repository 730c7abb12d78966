/*
 * Keeps an address record per remote user and punches a UDP path to it. Commands from the peer
 * fill m_peers and start probe rounds, which leave through the local relay; probes and answers
 * heard by the relay come back to Hear, which turns a record Connected. m_pending holds the
 * requests still open, each with its start time and any probes that arrived too early. m_cs guards
 * both maps and the cached addresses, as the receive thread and callers on other threads share
 * them. StartLink, FetchPeer and OnNATAnswer post their calls to m_notify through m_token.
 */
#include "media/MTP2P.h"

#include <algorithm>
#include <new>

#include "base/Clock.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "media/MediaDrops.h"

namespace {

const char* const kStart = "P2P_START";
const char* const kStartAck = "P2P_START_ACK";
const char* const kCmd = "P2P_CMD";
const char* const kCmdAck = "P2P_CMD_ACK";
const char* const kFetch = "P2P_FETCH";
const char* const kFetchAck = "P2P_FETCH_ACK";

// With no relay instance the datagram is dropped silently; callers treat this like any UDP loss.
void SendThroughRelay(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (CLocalMCUManager* relay = CLocalMCUManager::Instance())
        relay->SendUdpData(data, len, ip, port);
}

}  // namespace

CMTP2P::CMTP2P(IP2PNotify& notify, IThreadLoop& loop) : CLiveInstance(this), m_notify(notify), m_token(loop)
{
    // Comes before the hook, because Hear compares user ids with m_localUser as soon as the relay
    // can call in.
    CacheHost();
    // The destructor makes the same test, so an object that set no hook does not remove another's.
    if (IsLiveInstance())
        CLocalMCUManager::SetP2PHook(this);
}

CMTP2P::~CMTP2P()
{
    // Removing the hook waits for a probe still being handled on the
    // receive thread; later ones are dropped by the relay.
    if (IsLiveInstance())
        CLocalMCUManager::SetP2PHook(nullptr);
    // Lambdas posted through m_token capture this, so they must not run once the object is gone.
    m_token.Cancel();
}

void CMTP2P::Release()
{
    delete this;
}

// Copies the host's id and addresses so that other threads can read them without calling m_notify.
// The notify calls run outside m_cs.
void CMTP2P::CacheHost()
{
    m_localUser.store(m_notify.GetLocalUserID());
    P2P_NET_INFO info;
    m_notify.GetLocalNetInfo(info);
    CAutoLock lock(&m_cs);
    m_localInfo = info;
}

P2P_NET_INFO CMTP2P::GetLocalNetInfo()
{
    CAutoLock lock(&m_cs);
    return m_localInfo;
}

// Addresses are taken fresh from m_notify, not from m_localInfo. The attribute names must stay the
// same as those ReplaceRecord reads on the other side.
void CMTP2P::Send(std::uint32_t peer, const std::string& type, const std::string& vud, bool withAddresses)
{
    CCmdPacket packet;
    packet.SetVud(vud);
    packet.PutAttrib("p2ptype", type);
    if (withAddresses) {
        P2P_NET_INFO info;
        m_notify.GetLocalNetInfo(info);
        packet.PutAttribUL("localip", info.localip);
        packet.PutAttribUL("natip", info.natip);
        packet.PutAttribUS("localudpport", info.localport);
        packet.PutAttribUS("natudpport", info.natport);
        packet.PutAttribUS("nattype", info.nattype);
        packet.PutAttribBL("upnp", info.upnp != 0);
    }
    m_notify.SendP2PCommand(peer, packet);
}

// One link runs P2P_START, P2P_START_ACK, P2P_CMD, P2P_CMD_ACK, and then repeats the last two.
// Each step runs a probe round on the side that receives it, and vud is echoed unchanged. Only the
// START, its answer and the fetch answer replace the record.
void CMTP2P::OnP2PCommand(CCmdPacket& packet)
{
    CacheHost();
    const std::uint32_t peer = packet.GetFromUID();
    const std::string type = packet.GetAttrib("p2ptype");
    const std::string vud = packet.GetVud();
    // Our own id would have us probe ourselves and record ourselves as a peer.
    if (peer == 0 || peer == m_localUser.load()) {
        CountMediaDrop(EMediaDrop::PeerCommand);
        return;
    }
    if (type == kStart) {
        ReplaceRecord(peer, packet);
        // The answer first: the starting side learns our addresses from it
        // and holds the probes that overtake it, and they still leave long
        // before its own probes can reach our NAT.
        Send(peer, kStartAck, vud, true);
        RunProbeRound(peer);
    } else if (type == kStartAck) {
        ReplaceRecord(peer, packet);
        // Needs the record stored just before; without one the round returns at once.
        RunProbeRound(peer);
        Send(peer, kCmd, vud, false);
    } else if (type == kCmd) {
        RunProbeRound(peer);
        Send(peer, kCmdAck, vud, false);
    } else if (type == kCmdAck) {
        RunProbeRound(peer);
        // Ends the exchange of P2P_CMD and its answer: once the record is Connected, or Failed
        // because the rounds are used up, no further command goes out.
        if (HasRecord(peer) && !IsSettled(peer))
            Send(peer, kCmd, vud, false);
    } else if (type == kFetch) {
        Send(peer, kFetchAck, "", true);
        // Its TCP connection may follow: ask for its addresses in turn, so
        // that the local relay knows it by then.
        if (!HasRecord(peer))
            FetchPeer(peer);
    } else if (type == kFetchAck) {
        ReplaceRecord(peer, packet);
        CAutoLock lock(&m_cs);
        // A fetch is complete once the addresses are in. A link's entry stays, since its time
        // limit runs until the peer is heard.
        auto it = m_pending.find(peer);
        if (it != m_pending.end() && !it->second.linking)
            m_pending.erase(it);
    } else {
        CountMediaDrop(EMediaDrop::PeerCommand);
    }
}

// A record with a request still open is kept, and the open request is left to its own time limit.
void CMTP2P::OnUserOffline(std::uint32_t userid)
{
    CAutoLock lock(&m_cs);
    if (m_pending.find(userid) == m_pending.end())
        m_peers.erase(userid);
}

void CMTP2P::OnSignedOut()
{
    // Stops further NAT queries and makes OnNATAnswer ignore an answer still on its way.
    m_natPending.store(false);
    CAutoLock lock(&m_cs);
    m_peers.clear();
    m_pending.clear();
}

// The whole record is replaced, so the earlier state and round count go with it and a new exchange
// does not inherit an old failure.
void CMTP2P::ReplaceRecord(std::uint32_t peer, const CCmdPacket& packet)
{
    P2P_PEER record;
    record.natip = packet.GetAttribUL("natip");
    record.natport = packet.GetAttribUS("natudpport");
    record.localip = packet.GetAttribUL("localip");
    record.localport = packet.GetAttribUS("localudpport");
    record.upnp = packet.GetAttribBL("upnp");
    {
        CAutoLock lock(&m_cs);
        m_peers[peer] = record;
    }
    // Only now can held probes be compared with addresses. Called with the lock released, as it
    // takes m_cs itself and then sends.
    JudgeEarlyProbes(peer);
}

// Puts the sources held by Hear through the same Accept test as live probes. A single match
// connects the record and ends the request.
void CMTP2P::JudgeEarlyProbes(std::uint32_t peer)
{
    // Collected under the lock and answered after it, so no send happens while m_cs is held.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> answered;
    {
        CAutoLock lock(&m_cs);
        auto pending = m_pending.find(peer);
        auto it = m_peers.find(peer);
        if (pending == m_pending.end() || it == m_peers.end())
            return;
        for (const auto& source : pending->second.early) {
            if (Accept(it->second, source.first, source.second))
                answered.push_back(source);
            else
                CountMediaDrop(EMediaDrop::ProbeStranger);
        }
        // Each held source has now been matched or counted as a drop, so none may be judged twice.
        // Without a match the request stays open.
        pending->second.early.clear();
        if (!answered.empty())
            m_pending.erase(pending);
    }
    // As the relay answers a probe heard after the record: twice, one
    // answer may be lost while the NATs are being punched through.
    const auto reply = WriteMcuProbe(true, m_localUser.load());
    for (const auto& source : answered)
        for (int i = 0; i < 2; ++i)
            SendThroughRelay(reply.data(), kMcuProbeLength, source.first, source.second);
}

void CMTP2P::RunProbeRound(std::uint32_t peer)
{
    P2P_PEER copy;
    {
        CAutoLock lock(&m_cs);
        P2P_PEER* record = Find(peer);
        if (!record)
            return;
        // The count before this round decides: calls that see 0 to kProbeRounds - 1 send probes,
        // the next one marks the record Failed unless it is Connected. Stopping at 255 keeps the
        // counter from wrapping to 0 and opening a fresh set of rounds.
        const std::uint8_t rounds = record->rounds;
        if (record->rounds < 255)
            ++record->rounds;
        if (rounds >= kProbeRounds) {
            if (record->state != P2P_PEER::Connected)
                record->state = P2P_PEER::Failed;
            return;
        }
        copy = *record;
    }
    const auto probe = WriteMcuProbe(false, m_localUser.load());
    for (int i = 0; i < kProbesPerAddress; ++i)
        SendThroughRelay(probe.data(), kMcuProbeLength, copy.natip, copy.natport);
    // A peer that reports the same address and port for both sides gets one burst instead of two.
    if (copy.localip != copy.natip || copy.localport != copy.natport)
        for (int i = 0; i < kProbesPerAddress; ++i)
            SendThroughRelay(probe.data(), kMcuProbeLength, copy.localip, copy.localport);
}

bool CMTP2P::HasRecord(std::uint32_t peer)
{
    CAutoLock lock(&m_cs);
    return Find(peer) != nullptr;
}

// Any state but Probing counts as settled; a missing record does not.
bool CMTP2P::IsSettled(std::uint32_t peer)
{
    CAutoLock lock(&m_cs);
    const P2P_PEER* record = Find(peer);
    return record && record->state != P2P_PEER::Probing;
}

// Call with m_cs held, and drop the pointer before releasing it. This is more than a lookup: it
// closes a link request whose record is Connected, and fails a record whose request has waited
// kAnswerLimitMs without connecting. HasRecord and the other queries therefore apply the time
// limit as well.
P2P_PEER* CMTP2P::Find(std::uint32_t peer, bool* failed)
{
    auto it = m_peers.find(peer);
    P2P_PEER* record = it == m_peers.end() ? nullptr : &it->second;
    bool late = false;
    auto pending = m_pending.find(peer);
    if (pending != m_pending.end()) {
        const bool connected = record && record->state == P2P_PEER::Connected;
        if (connected && pending->second.linking) {
            m_pending.erase(pending);
        } else if (!connected && GetTimestamp() - pending->second.since >= kAnswerLimitMs) {
            // The entry is not erased, so a peer that never answered, and has no record to mark,
            // is still reported as failed on later calls.
            late = true;
            if (record)
                record->state = P2P_PEER::Failed;
        }
    }
    if (failed)
        *failed = late || (record && record->state == P2P_PEER::Failed);
    return record;
}

// An existing record goes back to Probing with no rounds spent, so the last outcome is not taken
// for this link's. Its addresses stay until the peer's answer replaces them.
void CMTP2P::StartLink(std::uint32_t peer, const std::string& vud)
{
    {
        CAutoLock lock(&m_cs);
        auto it = m_peers.find(peer);
        if (it != m_peers.end()) {
            it->second.state = P2P_PEER::Probing;
            it->second.rounds = 0;
        }
        // Unlike a fetch, a new link restarts the clock and discards held probes. The entry exists
        // before the command is posted, so a probe that overtakes the answer finds linking set.
        m_pending[peer] = CPending{GetTimestamp(), true, {}};
    }
    m_token.Post([this, peer, vud] {
        CacheHost();
        Send(peer, kStart, vud, true);
    });
}

// Returns a known record at once, whatever its state. Otherwise it returns nothing and sends
// P2P_FETCH; each further call without a record sends another.
std::optional<P2P_PEER> CMTP2P::FetchPeer(std::uint32_t peer)
{
    {
        CAutoLock lock(&m_cs);
        if (const P2P_PEER* record = Find(peer))
            return *record;
        // The first request's time counts: an endpoint asking again does not
        // put off the limit.
        if (m_pending.find(peer) == m_pending.end())
            m_pending[peer] = CPending{GetTimestamp(), false, {}};
    }
    m_token.Post([this, peer] {
        CacheHost();
        Send(peer, kFetch, "", false);
    });
    return std::nullopt;
}

// Hands out a copy, since Find's pointer must not be used outside the lock.
std::optional<P2P_PEER> CMTP2P::GetPeer(std::uint32_t peer)
{
    CAutoLock lock(&m_cs);
    if (const P2P_PEER* record = Find(peer))
        return *record;
    return std::nullopt;
}

bool CMTP2P::IsPeerConnected(std::uint32_t peer)
{
    CAutoLock lock(&m_cs);
    const P2P_PEER* record = Find(peer);
    return record && record->state == P2P_PEER::Connected;
}

// Uses Find's flag rather than the state, because a request can run out before any record exists.
bool CMTP2P::IsPeerFailed(std::uint32_t peer)
{
    CAutoLock lock(&m_cs);
    bool failed = false;
    Find(peer, &failed);
    return failed;
}

// From the NAT address any port is accepted; from the local address the port must match too. If
// the peer reported NAT port 5000 but is heard there from 6000, natport becomes 6000 and later
// probes go to 6000. Call with m_cs held.
bool CMTP2P::Accept(P2P_PEER& record, std::uint32_t ip, std::uint16_t port)
{
    const bool fromLocal = ip == record.localip && port == record.localport;
    if (ip != record.natip && !fromLocal)
        return false;
    // The port the peer's NAT really used, when the peer reported another.
    if (ip == record.natip && !fromLocal)
        record.natport = port;
    record.state = P2P_PEER::Connected;
    return true;
}

bool CMTP2P::Hear(std::uint32_t userId, std::uint32_t ip, std::uint16_t port, bool probe)
{
    CAutoLock lock(&m_cs);
    // Id 0 and our own id skip both maps and are counted as strangers.
    const bool someone = userId != 0 && userId != m_localUser.load();
    auto it = someone ? m_peers.find(userId) : m_peers.end();
    if (it == m_peers.end()) {
        // A probe of the peer we asked to link with, ahead of its answer:
        // held until the answer tells whose addresses it may come from.
        auto pending = someone && probe ? m_pending.find(userId) : m_pending.end();
        if (pending != m_pending.end() && pending->second.linking) {
            auto& early = pending->second.early;
            const std::pair<std::uint32_t, std::uint16_t> source(ip, port);
            // A repeat of a held source is neither stored again nor counted as a drop.
            if (std::find(early.begin(), early.end(), source) != early.end())
                return false;
            // Once kMaxEarlyProbes sources are held, further ones fall through to the drop
            // counter, which bounds the memory a link can use.
            if (early.size() < kMaxEarlyProbes) {
                early.push_back(source);
                return false;
            }
        }
        CountMediaDrop(EMediaDrop::ProbeStranger);
        return false;
    }
    if (!Accept(it->second, ip, port)) {
        CountMediaDrop(EMediaDrop::ProbeStranger);
        return false;
    }
    // Hearing the peer closes its request, link or fetch, and with it the time limit.
    m_pending.erase(userId);
    return true;
}

// Also false for a probe that is only being held; JudgeEarlyProbes sends that reply later.
bool CMTP2P::OnProbe(std::uint32_t userId, std::uint32_t ip, std::uint16_t port)
{
    return Hear(userId, ip, port, true);
}

void CMTP2P::OnProbeAnswer(std::uint32_t userId, std::uint32_t ip, std::uint16_t port)
{
    Hear(userId, ip, port, false);
}

// Compares with the NAT port Accept may have learned, not necessarily the reported one. Records in
// any state count.
bool CMTP2P::IsPeerAddress(std::uint32_t ip, std::uint16_t port)
{
    CAutoLock lock(&m_cs);
    for (const auto& entry : m_peers) {
        const P2P_PEER& p = entry.second;
        if ((ip == p.natip && port == p.natport) || (ip == p.localip && port == p.localport))
            return true;
    }
    return false;
}

// Ports are ignored, so any port on a recorded peer's address matches.
bool CMTP2P::IsPeerHost(std::uint32_t ip)
{
    CAutoLock lock(&m_cs);
    for (const auto& entry : m_peers)
        if (ip == entry.second.natip || ip == entry.second.localip)
            return true;
    return false;
}

void CMTP2P::SetNATServer(std::uint32_t ip, std::uint16_t port)
{
    CacheHost();
    m_natIp.store(ip);
    m_natPort.store(port);
    // Raised last: SendNATQuery tests the flag before it reads the address, so a first query waits
    // until both parts are stored.
    m_natPending.store(true);
}

void CMTP2P::SendNATQuery()
{
    if (!m_natPending.load())
        return;
    const auto query = WriteMcuNatQuery();
    SendThroughRelay(query.data(), static_cast<int>(query.size()), m_natIp.load(), m_natPort.load());
}

void CMTP2P::OnNATAnswer(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    std::uint32_t natIp = 0;
    std::uint16_t natPort = 0;
    // Source and length are checked before the pending flag is cleared, so a stray or short answer
    // does not use up the query.
    if (ip != m_natIp.load() || port != m_natPort.load()) {
        CountMediaDrop(EMediaDrop::NatSource);
        return;
    }
    if (!ReadMcuNatAnswerBody(data, len, natIp, natPort)) {
        CountMediaDrop(EMediaDrop::NatAnswerLength);
        return;
    }
    // One report however many answers to the repeated query arrive.
    if (!m_natPending.exchange(false))
        return;
    m_token.Post([this, natIp, natPort] { m_notify.OnNATAddress(natIp, natPort); });
}

// Returns null if the calling thread has no loop or memory runs out. The caller ends the object's
// life with Release, which deletes it.
KVLIBMC_API IP2P* CreateP2P(IP2PNotify& notify)
{
    IThreadLoop* loop = GetCurrentThreadLoop();
    if (!loop)
        return nullptr;
    return new (std::nothrow) CMTP2P(notify, *loop);
}
