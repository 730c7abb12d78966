/*
 * Keeps the whiteboard channels, the client sessions and the server sessions of the local relay in
 * three maps, each under its own lock. A UDP connect or a validated TCP session creates a server
 * session on a registered channel, and later datagrams find sessions by id. Server sessions refer
 * to their channel, so they have to be freed before it. Objects are first taken out of their map
 * under the lock and freed after it is dropped. The exported functions at the end create clients
 * on a registered channel and start them.
 */
#include "media/LocalMCUWB.h"

#include <new>

#include "LocalRelayRead.h"
#include "WBSessionTCP.h"
#include "WBSessionUDP.h"
#include "media/LocalMCUManager.h"
#include "media/MediaDrops.h"
#include "media/WBChannel.h"

CLocalMCUWB::CLocalMCUWB() : CLiveInstance(this) {}

CLocalMCUWB::~CLocalMCUWB() = default;

// The session must already be out of m_servers and the lock released, as every caller here
// arranges; otherwise another thread could still find it by id.
void CLocalMCUWB::Free(CWBSession* session)
{
    session->ReleaseConnections();
    delete session;
}

void CLocalMCUWB::AddWBChannel(CWBChannel* channel)
{
    if (!channel)
        return;
    CAutoLock lock(&m_csChannels);
    // A second channel with the same id replaces the entry, and the map no longer holds the first
    // one.
    m_channels[channel->GetWBChannelID()] = channel;
}

void CLocalMCUWB::RemoveWBChannel(CWBChannel* channel)
{
    if (!channel)
        return;
    const std::uint32_t id = channel->GetWBChannelID();
    {
        CAutoLock lock(&m_csChannels);
        auto it = m_channels.find(id);
        // The pointer is compared too, so removing an old channel leaves a newer one registered
        // under the same id in place.
        if (it != m_channels.end() && it->second == channel)
            m_channels.erase(it);
    }
    // Only this board's participants: another board's stay.
    while (CWBSession* session = TakeServer([channel](CWBSession& s) { return &s.Channel() == channel; }))
        Free(session);
}

// Deletes the registered channels that report themselves empty. The map may change while the lock
// is dropped for a delete, so each round scans again from the start, and the first scan without a
// find ends the loop.
void CLocalMCUWB::CheckWBChannel()
{
    for (;;) {
        CWBChannel* empty = nullptr;
        {
            CAutoLock lock(&m_csChannels);
            for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
                if (it->second->IsEmpty()) {
                    empty = it->second;
                    m_channels.erase(it);
                    break;
                }
            }
        }
        if (!empty)
            return;
        // Done outside the lock, so nothing the destructor does runs under m_csChannels.
        delete empty;
    }
}

void CLocalMCUWB::ClearWBChannel()
{
    for (;;) {
        CWBChannel* channel = nullptr;
        {
            CAutoLock lock(&m_csChannels);
            if (m_channels.empty())
                return;
            // Always takes the first entry, so no iterator has to survive the unlocked delete.
            // Deleting here means that channels still registered belong to the relay at this
            // point.
            channel = m_channels.begin()->second;
            m_channels.erase(m_channels.begin());
        }
        delete channel;
    }
}

void CLocalMCUWB::AddWBSession(CWBClientUDP* session)
{
    if (!session)
        return;
    CAutoLock lock(&m_csClients);
    m_clients[session->GetWBSessionID()] = session;
}

void CLocalMCUWB::RemoveWBSession(CWBClientUDP* session)
{
    if (!session)
        return;
    CAutoLock lock(&m_csClients);
    auto it = m_clients.find(session->GetWBSessionID());
    // Only the session that holds the entry may erase it; a later one with the same id stays.
    if (it != m_clients.end() && it->second == session)
        m_clients.erase(it);
}

void CLocalMCUWB::AddWBSessionServer(CWBSession* session)
{
    if (!session)
        return;
    CAutoLock lock(&m_csServers);
    m_servers[session->GetWBSessionID()] = session;
}

void CLocalMCUWB::RemoveWBSessionServer(CWBSession* session)
{
    if (!session)
        return;
    CAutoLock lock(&m_csServers);
    auto it = m_servers.find(session->GetWBSessionID());
    if (it != m_servers.end() && it->second == session)
        m_servers.erase(it);
}

template <class Pred>
CWBSession* CLocalMCUWB::TakeServer(Pred pred)
{
    CAutoLock lock(&m_csServers);
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        if (pred(*it->second)) {
            CWBSession* session = it->second;
            m_servers.erase(it);
            return session;
        }
    }
    return nullptr;
}

void CLocalMCUWB::CheckWBSessionServer()
{
    while (CWBSession* session = TakeServer([](CWBSession& s) { return s.IsDisconnected(); }))
        Free(session);
}

void CLocalMCUWB::ClearWBSessionServer()
{
    while (CWBSession* session = TakeServer([](CWBSession&) { return true; }))
        Free(session);
}

void CLocalMCUWB::DoCheck()
{
    CheckWBSessionServer();
}

void CLocalMCUWB::ReleaseConnections()
{
    // Sessions hold a reference to their channel, so clearing the channels first would leave them
    // pointing at deleted objects.
    ClearWBSessionServer();
    ClearWBChannel();
}

bool CLocalMCUWB::DoSendData()
{
    // Both loops call DoSendData left of ||, so each session gets its turn even after an earlier
    // one has sent something.
    bool sent = false;
    {
        CAutoLock lock(&m_csClients);
        for (auto& entry : m_clients)
            sent = entry.second->DoSendData() || sent;
    }
    // The client lock is already dropped here, so this function does not hold both map locks at
    // once.
    CAutoLock lock(&m_csServers);
    for (auto& entry : m_servers)
        if (auto* udp = dynamic_cast<CWBSessionServerUDP*>(entry.second))
            sent = udp->DoSendData() || sent;
    return sent;
}

std::size_t CLocalMCUWB::GetServerSessionCount()
{
    CAutoLock lock(&m_csServers);
    return m_servers.size();
}

std::size_t CLocalMCUWB::GetClientCount()
{
    CAutoLock lock(&m_csClients);
    return m_clients.size();
}

template <class Fn>
void CLocalMCUWB::WithServerUDP(std::uint32_t id, std::uint32_t ip, std::uint16_t port, Fn fn)
{
    CAutoLock lock(&m_csServers);
    auto it = m_servers.find(id);
    auto* udp = it == m_servers.end() ? nullptr : dynamic_cast<CWBSessionServerUDP*>(it->second);
    if (!udp) {
        CountMediaDrop(EMediaDrop::UnknownId);
        return;
    }
    if (udp->GetIP() != ip || udp->GetPort() != port) {
        CountMediaDrop(EMediaDrop::WrongSource);
        return;
    }
    fn(*udp);
}

template <class Fn>
void CLocalMCUWB::WithClient(std::uint32_t id, Fn fn)
{
    CAutoLock lock(&m_csClients);
    auto it = m_clients.find(id);
    if (it == m_clients.end())
        CountMediaDrop(EMediaDrop::UnknownId);
    else
        fn(*it->second);
}

// Handles a first connect and its repeats alike. If client 7 on channel 3 asks again from the same
// ip and port, the loop finds its session and answers once more; from another port, the same ids
// lead to a new session.
void CLocalMCUWB::OnConnect(std::uint32_t clientId, std::uint32_t channelId, std::uint32_t ip, std::uint16_t port)
{
    if (!CLocalMCUManager::MayServe(ip, port))
        return;
    {
        CAutoLock lock(&m_csServers);
        for (auto& entry : m_servers) {
            auto* udp = dynamic_cast<CWBSessionServerUDP*>(entry.second);
            if (udp && udp->GetWBChannelID() == channelId && udp->GetWBSessionClientID() == clientId &&
                udp->GetIP() == ip && udp->GetPort() == port) {
                udp->OnReceivedConnect();
                return;
            }
        }
    }
    CWBSessionServerUDP* session = nullptr;
    {
        // Stays locked until the session is built and connected, so the channel cannot be taken
        // out and deleted under it.
        CAutoLock lock(&m_csChannels);
        auto it = m_channels.find(channelId);
        if (it == m_channels.end()) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return;
        }
        session = new (std::nothrow) CWBSessionServerUDP(*it->second, ip, port, clientId);
        if (!session)
            return;
        if (!session->Connect()) {
            // The session was never entered in m_servers, so a plain delete is enough.
            delete session;
            return;
        }
    }
    // Entered before the answer goes out, so that the client's next datagram already finds the
    // session by its id.
    AddWBSessionServer(session);
    session->OnReceivedConnect();
}

void CLocalMCUWB::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    McuDatagram d;
    if (!ReadForLocalRelay(MCU_MEDIA_WB, data, len, d))
        return;
    switch (d.command) {
    case MCU_WB_CONNECT:
        // For a connect, id1 is the client's session id and id2 the channel; in the other commands
        // id1 names the session addressed.
        OnConnect(d.id1, d.id2, ip, port);
        return;
    case MCU_WB_CONNECT_ACK:
        WithClient(d.id1, [&](CWBClientUDP& c) { c.OnReceivedConnectACK(d.id2, ip, port); });
        return;
    case MCU_WB_KEEPALIVE_ACK:
        WithClient(d.id1, [&](CWBClientUDP& c) { c.OnReceivedKeepAliveACK(d.id2, ip, port); });
        return;
    case MCU_WB_SERVER_DATA:
        WithClient(d.id1, [&](CWBClientUDP& c) { c.OnReceivedData(d.id2, d.payload, d.payloadLen, ip, port); });
        return;
    case MCU_WB_DISCONNECT: {
        CWBSession* gone = nullptr;
        WithServerUDP(d.id1, ip, port, [&](CWBSessionServerUDP& s) {
            gone = &s;
            // Allowed because the callback runs under m_csServers and WithServerUDP does not use
            // its iterator afterwards.
            m_servers.erase(d.id1);
        });
        // Freed only after WithServerUDP has returned and dropped the lock. gone stays null if the
        // id or the source did not match.
        if (gone)
            Free(gone);
        return;
    }
    case MCU_WB_KEEPALIVE:
        WithServerUDP(d.id1, ip, port, [](CWBSessionServerUDP& s) { s.OnReceivedKeepAlive(); });
        return;
    case MCU_WB_CLIENT_DATA:
        WithServerUDP(d.id1, ip, port, [&](CWBSessionServerUDP& s) { s.OnReceivedFrame(d.payload, d.payloadLen); });
        return;
    default:
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return;
    }
}

bool CLocalMCUWB::OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len)
{
    McuTcpValidate v;
    // The null test comes first because the remote address is read from the session below.
    if (!session || !ReadTcpForLocalRelay(MCU_TCP_WB_CLIENT, type, data, len, v))
        return false;
    if (!CLocalMCUManager::MayServeTcp(session->GetRemoteIP()))
        return false;
    CWBSessionServerTCP* server = nullptr;
    {
        CAutoLock lock(&m_csChannels);
        auto it = m_channels.find(v.channel);
        if (it == m_channels.end()) {
            CountMediaDrop(EMediaDrop::TcpUnknownChannel);
            return false;
        }
        CLocalMCUManager* manager = CLocalMCUManager::Instance();
        // Takes the session away from the TCP server, so that only the new whiteboard session uses
        // it. If that fails, it is not ours to touch and the validation is refused.
        if (!manager || !manager->RemoveTcpSession(session))
            return false;
        server = new (std::nothrow) CWBSessionServerTCP(*it->second, session);
        if (!server) {
            // Once removed from the TCP server the session has no other owner, so it is released
            // by hand. The result is still true, because false would mean the TCP server still had
            // a session to deal with.
            session->Release();
            return true;
        }
        server->AcceptTcpSession(type);
    }
    AddWBSessionServer(server);
    return true;
}

namespace {

// The client make builds on the registered channel, started by start; null
// when no such channel is registered, memory runs out or the start fails
// (the client is released then).
template <class Make, class Start>
IWBSessionClient* MakeClient(std::uint32_t channelId, Make make, Start start)
{
    // The lambda states its return type because it returns both a null pointer and a concrete
    // client class, which could not be deduced to one type.
    return CLocalMCUWB::CreateClient<IWBSessionClient>(channelId, [&](CWBChannel& channel) -> IWBSessionClient* {
        auto* client = make(channel);
        if (client && !start(*client)) {
            client->ReleaseConnections();
            return nullptr;
        }
        return client;
    });
}

}  // namespace

KVLIBMC_API IWBSessionClient* CreateWBSessionClientUDP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, bool direct)
{
    return MakeClient(
        channelId, [&](CWBChannel& channel) { return new (std::nothrow) CWBSessionClientUDP(channel, notify); },
        [&](CWBSessionClientUDP& c) {
            // The a and b arguments form two endpoints, each of three values sharing one port, and
            // are passed on in that order.
            return c.Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, direct);
        });
}

KVLIBMC_API IWBSessionClient* CreateWBSessionClientTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, int proxyType,
                                                       const char* proxyHost, std::uint16_t proxyPort,
                                                       const char* proxyUser, const char* proxyPassword)
{
    return MakeClient(
        channelId, [&](CWBChannel& channel) { return new (std::nothrow) CWBSessionClientTCP(channel, notify); },
        [&](CWBSessionClientTCP& c) {
            // Builds the same two endpoints as the UDP variant, with the proxy settings passed on
            // untouched.
            return c.Start({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, proxyType, proxyHost, proxyPort, proxyUser,
                           proxyPassword);
        });
}

KVLIBMC_API IWBSessionClient* CreateWBSessionClientP2P(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t peerUserId)
{
    return MakeClient(
        channelId,
        [&](CWBChannel& channel) { return new (std::nothrow) CWBSessionClientP2P(channel, notify, peerUserId); },
        [](CWBSessionClientP2P& c) { return c.Start(); });
}

KVLIBMC_API IWBSessionClient* CreateWBSessionClientP2PTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                                          std::uint32_t peerUserId)
{
    return MakeClient(
        channelId,
        [&](CWBChannel& channel) { return new (std::nothrow) CWBSessionClientP2PTCP(channel, notify, peerUserId); },
        [](CWBSessionClientP2PTCP& c) { return c.Start(); });
}
