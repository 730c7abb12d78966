/*
 * Gets one framed TCP connection out of several attempts. Connectors put their opened sockets in
 * m_opened, HandshakeNext takes them one at a time through a CSocketClient, and the first whose
 * answer the owner accepts becomes m_framed while the sockets still waiting are closed. Finished
 * handshake clients collect in m_spent until the owner's IsDisconnected poll or the final release
 * frees them. The owner calls Start, then Connect for each attempt, then polls, and ends with
 * ReleaseConnections, which deletes the object.
 */
#include "media/ClientTCP.h"

#include <new>

#include "base/DataBuffer.h"
#include "snet/IOEventManager.h"
#include "snet/SocketTCP.h"

namespace kvmedia {

namespace {
void CloseSocket(SOCKET s)
{
    CSocketTCP socket;
    socket.Attach(s);
    socket.Close();
}
}  // namespace

CClientTCP::CClientTCP(CClientTCPNotify& owner) : m_owner(owner) {}

CClientTCP::~CClientTCP() = default;

bool CClientTCP::Start(std::uint32_t type, const void* data, int len)
{
    m_type = type;
    if (data && len > 0)
        m_data.assign(static_cast<const char*>(data), static_cast<std::size_t>(len));
    // The select loop runs the handshakes and the framed connections; it is
    // shared and counted, so the link holds it until it is released.
    if (!m_bLoop)
        m_bLoop = CIOEventManager::CreateInstance();
    return m_bLoop;
}

bool CClientTCP::Connect(std::uint32_t ip, std::uint16_t port, int proxyType, const char* proxyHost,
                         std::uint16_t proxyPort, const char* user, const char* password)
{
    if (!m_bLoop)
        return false;
    // Such a type makes no connector and adds nothing to m_attempts.
    if (proxyType < 0 || proxyType > 2)
        return true;
    IConnectTCPGroup* connector = CreateConnectTCPGroup(*this);
    if (!connector)
        return false;
    m_connectors.push_back(connector);
    // Counted before the connector starts, so a failure reported at once is not ahead of its
    // attempt.
    ++m_attempts;
    const char* host = proxyHost ? proxyHost : "";
    const char* u = user ? user : "";
    const char* p = password ? password : "";
    if (proxyType == 0)
        connector->Connect(ip, port, 0);
    else if (proxyType == 1)
        connector->ConnectHttpProxy(ip, port, host, proxyPort, u, p);
    else
        connector->ConnectSocks5(ip, port, host, proxyPort, u, p);
    return true;
}

void CClientTCP::SendData(const char* data, int len)
{
    if (!data || len <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Data sent before a connection is accepted is dropped, not kept for later.
    if (!m_framed)
        return;
    auto* buffer = new (std::nothrow) CDataBuffer;
    if (!buffer || !buffer->StoreData(data, len)) {
        delete buffer;
        return;
    }
    m_framed->SetDataBuffer(buffer);
    m_idle.Restart();
}

int CClientTCP::GetBufferingFrameCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framed ? m_framed->GetCount() : 0;
}

void CClientTCP::ClearBuffers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_framed)
        m_framed->Flush();
}

bool CClientTCP::IsDisconnected()
{
    if (m_bFailed.load())
        return true;
    // Read once, so that the whole poll acts on one view even if the answer is accepted on another
    // thread meanwhile.
    const bool validated = m_bValidated.load();
    if (!validated) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A client still inside its Connect is left alone, even if expired, until the starting
            // thread is done with it.
            if (m_handshake && !m_bStarting && m_handshake->IsExpired())
                EndHandshake(m_handshake);
        }
        HandshakeNext();
    }
    ReleaseSpent();
    if (!validated) {
        // Read after the owner has started all its attempts.
        std::lock_guard<std::mutex> lock(m_mutex);
        // With three attempts, one failed connect and two refused answers bring m_ended to 3, and
        // the link is reported lost; while one is still open it is not.
        return !m_framed && m_attempts > 0 && m_ended >= m_attempts;
    }
    if (GetBufferingFrameCount() > 0)
        return false;
    if (!m_idle.Due())
        return false;
    // The owner may send a keep-alive of its own; the single zero byte goes out only when it
    // returns false.
    if (!m_owner.OnKeepAlive()) {
        const char keepAlive = 0;
        SendData(&keepAlive, 1);
    }
    return false;
}

void CClientTCP::ReleaseConnections()
{
    // The connectors first: no attempt can hand over a socket afterwards.
    for (IConnectTCPGroup* connector : m_connectors)
        connector->Release();
    m_connectors.clear();
    std::vector<CSocketClient*> clients;
    std::deque<COpened> opened;
    CTCPClient* framed = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // From here on new sockets are closed and no handshake starts. The wait then lets a client
        // leave its Connect before it is released.
        m_released = true;
        m_startedCv.wait(lock, [this] { return !m_bStarting; });
        // Only collected under the lock and released after it: a release waits for the client's
        // handler, and that handler may itself be waiting for m_mutex.
        clients.swap(m_spent);
        if (m_handshake)
            clients.push_back(m_handshake);
        m_handshake = nullptr;
        opened.swap(m_opened);
        framed = m_framed;
        m_framed = nullptr;
    }
    // Each release waits for a loop handler of its client under way, so no
    // notification reaches this object once they are done.
    for (CSocketClient* client : clients)
        client->ReleaseConnections();
    for (const COpened& o : opened)
        CloseSocket(o.s);
    if (framed) {
        framed->ReleaseConnections();
        delete framed;
    }
    // Gives back the hold on the loop taken in Start, after the clients that run on it are gone.
    if (m_bLoop)
        CIOEventManager::FreeInstance();
    delete this;
}

// Called whenever a socket arrives or a handshake ends, from any of the threads involved. It
// returns at once if a handshake is running, so just one runs at a time, and it loops only to pass
// over sockets whose client could not start.
void CClientTCP::HandshakeNext()
{
    for (;;) {
        COpened next{};
        CSocketClient* client = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_released || m_framed || m_handshake || m_opened.empty())
                return;
            next = m_opened.front();
            m_opened.pop_front();
            client = new (std::nothrow) CSocketClient(*this);
            if (client) {
                m_handshake = client;
                m_relayIp.store(next.ip);
                // Client Connect runs outside the lock because its callbacks take m_mutex; this
                // flag keeps others from releasing the client meanwhile.
                m_bStarting = true;
            } else {
                ++m_ended;
            }
        }
        const bool started = client && client->Connect(next.s, m_type, m_data.data(), static_cast<int>(m_data.size()));
        if (client) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStarting = false;
            // If the failure callback has already ended this handshake, m_handshake no longer
            // matches and the attempt is not counted twice.
            if (!started && m_handshake == client)
                EndHandshake(client);
        }
        // Wakes ReleaseSpent and ReleaseConnections, which wait for the start to finish.
        m_startedCv.notify_all();
        if (started)
            return;
        // A client that did not start never took the socket.
        CloseSocket(next.s);
    }
}

// Call with m_mutex held. The client is parked, not released, because this may run inside its own
// callback, and a release there would wait for itself.
void CClientTCP::EndHandshake(CSocketClient* client)
{
    m_handshake = nullptr;
    m_spent.push_back(client);
    ++m_ended;
}

void CClientTCP::ReleaseSpent()
{
    std::vector<CSocketClient*> spent;
    {
        // A client that failed as soon as it registered may be spent while
        // the thread that started it is still in its Connect.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_startedCv.wait(lock, [this] { return !m_bStarting; });
        spent.swap(m_spent);
    }
    for (CSocketClient* client : spent)
        client->ReleaseConnections();
}

void CClientTCP::OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t ip, std::uint16_t)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_released || m_framed) {
            // Too late: a connection was accepted already.
            CloseSocket(s);
            return;
        }
        // If another handshake is running, the socket waits here for its turn.
        m_opened.push_back({s, ip});
    }
    HandshakeNext();
}

void CClientTCP::OnConnectTCPGroupNotifyFailed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_ended;
}

// Takes over the socket: each path either closes it or gives it to the framed connection.
bool CClientTCP::OnSocketClientConnected(CSocketClient* client, SOCKET s, std::uint32_t type, void* data, int len)
{
    // An answer that comes after its handshake was given up (expired on the
    // owner's poll) is not asked about: another handshake may be running.
    auto current = [&] { return !m_released && !m_framed && m_handshake == client; };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!current()) {
            CloseSocket(s);
            return false;
        }
    }
    // The owner is asked without the lock, so the handshake may be given up or the link released
    // meanwhile; hence the second check of current().
    const bool accepted = m_owner.OnValidate(type, data, len);
    bool kept = false;
    std::deque<COpened> unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (current()) {
            if (accepted)
                m_framed = new (std::nothrow) CTCPClient(*this, s);
            // m_framed was null on entry to this branch, so it is set only if the answer was
            // accepted and the allocation succeeded.
            kept = m_framed != nullptr;
            if (kept) {
                m_handshake = nullptr;
                m_spent.push_back(client);
                unused.swap(m_opened);
            } else {
                EndHandshake(client);
            }
        }
    }
    if (!kept) {
        CloseSocket(s);
        HandshakeNext();
        return false;
    }
    for (const COpened& o : unused)
        CloseSocket(o.s);
    // Set before the owner is told, so a poll made from then on no longer treats the link as still
    // in handshake.
    m_bValidated.store(true);
    m_owner.OnConnected(m_relayIp.load());
    return true;
}

void CClientTCP::OnSocketClientFailed(CSocketClient* client, std::uint32_t)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A refused answer reports here too, after its handshake was ended.
        if (m_handshake != client)
            return;
        EndHandshake(client);
    }
    HandshakeNext();
}

void CClientTCP::OnReceivedFrame(const char* data, int len)
{
    m_owner.OnReceivedFrame(data, len);
}

void CClientTCP::OnDisconnected()
{
    // Only marks the loss; the owner learns of it at its next poll and does the release itself.
    m_bFailed.store(true);
}

}  // namespace kvmedia
