#include "ClientTCP.h"

#include <arpa/inet.h>

#include <new>
#include <system_error>
#include <thread>

#include "base/DataBuffer.h"
#include "snet/Socket.h"
#include "snet/SocketTCP.h"

// Where an attempt goes, kept until the address is known.
struct CClientTCP::CTarget {
    std::uint16_t port = 0;
    int proxyType = 0;
    std::string proxyHost;
    std::uint16_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
};

// The lookup thread's way back: client is null once the connection has been
// released, and the lock keeps Release from going past an attempt that is
// being started.
struct CClientTCP::CLookup {
    std::mutex lock;
    CClientTCP* client = nullptr;
};

namespace {
void CloseSocket(SOCKET s)
{
    CSocketTCP socket;
    socket.Attach(s);
    socket.Close();
}

void FreeEstablished(CTCPClient* client)
{
    if (!client)
        return;
    client->ReleaseConnections();
    delete client;
}
}  // namespace

CClientTCP::CClientTCP(CClientTCPNotify& owner, std::uint32_t handshakeType, const CTcpKeepAlive& keepAlive,
                       HostResolver resolve)
    : m_resolve(resolve ? std::move(resolve) : HostResolver([](const std::string& host) {
          return CSocket::GetIPAddress(host.c_str());
      })),
      m_owner(owner),
      m_handshakeType(handshakeType),
      m_keepAlive(keepAlive)
{
}

CClientTCP::~CClientTCP() = default;

bool CClientTCP::Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                         std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    if (m_connector || proxyType < 0 || proxyType > 2)
        return false;
    m_connector = CreateConnectTCPGroup(*this);
    if (!m_connector)
        return false;
    CTarget target;
    target.port = port;
    target.proxyType = proxyType;
    target.proxyHost = proxyHost ? proxyHost : "";
    target.proxyPort = proxyPort;
    target.proxyUser = proxyUser ? proxyUser : "";
    target.proxyPassword = proxyPassword ? proxyPassword : "";

    in_addr dotted;
    if (host.empty() || ::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        StartAttempt(target, host.empty() ? 0 : ntohl(dotted.s_addr));
        return true;
    }
    // A name: looked up aside. The connector's limit runs from now, so a
    // lookup that never ends still fails the connection in time.
    auto lookup = std::make_shared<CLookup>();
    lookup->client = this;
    try {
        std::thread([lookup, resolve = m_resolve, host, target] {
            const std::uint32_t ip = resolve(host);
            std::lock_guard<std::mutex> lock(lookup->lock);
            if (lookup->client)
                lookup->client->StartAttempt(target, ip);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_lookup = std::move(lookup);
    return true;
}

void CClientTCP::StartAttempt(const CTarget& target, std::uint32_t ip)
{
    if (ip == 0) {
        m_failed = true;
        return;
    }
    const char* phost = target.proxyHost.c_str();
    const char* puser = target.proxyUser.c_str();
    const char* ppass = target.proxyPassword.c_str();
    switch (target.proxyType) {
    case 0:
        m_connector->Connect(ip, target.port, 0);
        break;
    case 1:
        m_connector->ConnectHttpProxy(ip, target.port, phost, target.proxyPort, puser, ppass);
        break;
    case 2:
        m_connector->ConnectSocks5(ip, target.port, phost, target.proxyPort, puser, ppass);
        break;
    }
}

void CClientTCP::Send(const char* data, int len)
{
    if (!data || len <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_established || m_released)
        return;
    CDataBuffer* buffer = new (std::nothrow) CDataBuffer;
    if (!buffer)
        return;
    if (!buffer->StoreData(data, len)) {
        delete buffer;
        return;
    }
    m_established->SetDataBuffer(buffer);
}

bool CClientTCP::IsFailed()
{
    if (m_failed)
        return true;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_established)
        return false;
    if (m_handshake)
        return m_handshake->IsExpired();
    return false;
}

std::uint32_t CClientTCP::GetLocalAddress()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_established ? m_established->GetLocalAddress() : 0;
}

void CClientTCP::Release()
{
    // A lookup still running finds no connection when it ends; one that is
    // starting its attempt right now is waited for.
    if (m_lookup) {
        std::lock_guard<std::mutex> lock(m_lookup->lock);
        m_lookup->client = nullptr;
    }
    // The connector joins its threads, including one that is inside our
    // connected event at this moment.
    if (m_connector) {
        m_connector->Release();
        m_connector = nullptr;
    }
    CSocketClient* handshake;
    CTCPClient* established;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        handshake = m_handshake;
        established = m_established;
        m_handshake = nullptr;
        m_established = nullptr;
    }
    // Both wait for a loop handler that runs on them to return.
    if (handshake)
        handshake->ReleaseConnections();
    FreeEstablished(established);
    delete this;
}

void CClientTCP::OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t, std::uint16_t)
{
    {
        // A path that dies while neither side sends would otherwise go
        // unnoticed until the system gives up, which it never does on an
        // idle connection.
        CSocketTCP socket;
        socket.Attach(s);
        socket.SetKeepAlive(m_keepAlive);
        socket.Detach();
    }
    CSocketClient* client = new (std::nothrow) CSocketClient(*this);
    if (!client) {
        CloseSocket(s);
        m_failed = true;
        return;
    }
    // Stored before it is registered: from the moment the loop can run the
    // handshake, IsFailed must see its age. Release cannot come between,
    // since it first waits for this connector event to return.
    CSocketClient* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_released) {
            old = client;
            client = nullptr;
        } else {
            old = m_handshake;
            m_handshake = client;
        }
    }
    if (old)
        old->ReleaseConnections();
    if (!client) {
        CloseSocket(s);
        return;
    }
    // Registered outside the lock: the loop may answer at once, and its
    // handler takes the lock.
    if (!client->Connect(s, m_handshakeType, nullptr, 0)) {
        CloseSocket(s);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_handshake == client)
                m_handshake = nullptr;
        }
        client->ReleaseConnections();
        m_failed = true;
    }
}

void CClientTCP::OnConnectTCPGroupNotifyFailed()
{
    m_failed = true;
}

bool CClientTCP::OnSocketClientConnected(CSocketClient*, SOCKET s, std::uint32_t type, void* data, int len)
{
    const bool hasData = data != nullptr && len > 0;
    if (type != m_handshakeType || (hasData && !m_owner.OnHandshakeData(static_cast<const char*>(data), len))) {
        CloseSocket(s);
        m_failed = true;
        return false;
    }
    CTCPClient* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_released) {
            CloseSocket(s);
            return false;
        }
        CTCPClient* client = new (std::nothrow) CTCPClient(*this, s);
        if (!client) {
            CloseSocket(s);
            m_failed = true;
            return false;
        }
        old = m_established;
        m_established = client;
    }
    FreeEstablished(old);
    m_owner.OnConnected();
    return true;
}

void CClientTCP::OnSocketClientFailed(CSocketClient*, std::uint32_t)
{
    m_failed = true;
}

void CClientTCP::OnReceivedFrame(const char* data, int len)
{
    if (data && len > 1)
        m_owner.OnReceived(data, len);
}

void CClientTCP::OnDisconnected()
{
    m_failed = true;
}
