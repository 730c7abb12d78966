/*
 * Stores the proxy's address and credentials for an attempt and opens the connection to the proxy,
 * while the target address and port go to the base class.
 */
#include "ProxyConnectThread.h"

#include "snet/Socket.h"

CProxyConnectThread::CProxyConnectThread(CConnectTCPGroup& group, std::uint32_t ip, std::uint16_t port,
                                         std::string proxyHost, std::uint16_t proxyPort, std::string user,
                                         std::string password)
    : CConnectThread(group, ip, port, 0),
      m_strProxyHost(std::move(proxyHost)),
      m_usProxyPort(proxyPort),
      m_strUser(std::move(user)),
      m_strPassword(std::move(password))
{
}

CProxyConnectThread::~CProxyConnectThread() = default;

bool CProxyConnectThread::ConnectToProxy()
{
    const std::uint32_t proxyIp = CSocket::GetIPAddress(m_strProxyHost.c_str());
    // A host that does not resolve gives 0 and stops here, before any connect is tried. The last
    // argument, 0, leaves the choice of local address to the system.
    return proxyIp != 0 && m_socket.Connect(proxyIp, m_usProxyPort, 0);
}
