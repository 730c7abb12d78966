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
    if (proxyType < 0 || proxyType > 2)
        return true;
    IConnectTCPGroup* connector = CreateConnectTCPGroup(*this);
    if (!connector)
        return false;
    m_connectors.push_back(connector);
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
    if (!m_bValidated.load()) {
        // Read after the owner has started all its attempts.
        const int attempts = m_attempts.load();
        if (attempts > 0 && m_failures.load() >= attempts)
            return true;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handshake && m_handshake->IsExpired();
    }
    if (GetBufferingFrameCount() > 0)
        return false;
    if (!m_idle.Due())
        return false;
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
    CSocketClient* handshake = nullptr;
    CTCPClient* framed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        handshake = m_handshake;
        framed = m_framed;
        m_handshake = nullptr;
        m_framed = nullptr;
    }
    if (handshake)
        handshake->ReleaseConnections();
    if (framed) {
        framed->ReleaseConnections();
        delete framed;
    }
    if (m_bLoop)
        CIOEventManager::FreeInstance();
    delete this;
}

void CClientTCP::OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t ip, std::uint16_t)
{
    auto* client = new (std::nothrow) CSocketClient(*this);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!client || m_released || m_handshake) {
            // The first connection that opened is handshaken; later ones
            // are closed unused.
            if (client)
                client->ReleaseConnections();
            CloseSocket(s);
            ++m_failures;
            return;
        }
        m_handshake = client;
        m_relayIp.store(ip);
    }
    if (!client->Connect(s, m_type, m_data.data(), static_cast<int>(m_data.size()))) {
        CloseSocket(s);
        ++m_failures;
    }
}

void CClientTCP::OnConnectTCPGroupNotifyFailed()
{
    ++m_failures;
}

bool CClientTCP::OnSocketClientConnected(CSocketClient*, SOCKET s, std::uint32_t type, void* data, int len)
{
    if (!m_owner.OnValidate(type, data, len)) {
        CloseSocket(s);
        ++m_failures;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_released || m_framed) {
            CloseSocket(s);
            return false;
        }
        m_framed = new (std::nothrow) CTCPClient(*this, s);
        if (!m_framed) {
            CloseSocket(s);
            ++m_failures;
            return false;
        }
    }
    m_bValidated.store(true);
    m_owner.OnConnected(m_relayIp.load());
    return true;
}

void CClientTCP::OnSocketClientFailed(CSocketClient*, std::uint32_t)
{
    ++m_failures;
}

void CClientTCP::OnReceivedFrame(const char* data, int len)
{
    m_owner.OnReceivedFrame(data, len);
}

void CClientTCP::OnDisconnected()
{
    m_bFailed.store(true);
}

}  // namespace kvmedia
