/*
 * Holds the basics that TCP and UDP sockets share: closing or giving up the descriptor, switching
 * its blocking mode, and reading its two end addresses. It also converts between names, dotted
 * text and numeric IPv4 addresses, which are in host byte order throughout. The machine's own
 * address is found through the interface list and then cached for the whole process until
 * SetLocalIP changes it.
 */
#include "snet/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <list>

#include "snet/NetInterface.h"

namespace {

std::atomic<std::uint32_t> g_localIP{0};

// Fills out with the peer's or the local end's address; false for an invalid socket, a failed call
// (such as an unconnected peer) or a family other than IPv4. The address and port getters turn
// that false into 0.
bool SockName(SOCKET s, bool peer, sockaddr_in& out)
{
    if (s == INVALID_SOCKET)
        return false;
    socklen_t len = sizeof(out);
    std::memset(&out, 0, sizeof(out));
    int rc = peer ? ::getpeername(s, reinterpret_cast<sockaddr*>(&out), &len)
                  : ::getsockname(s, reinterpret_cast<sockaddr*>(&out), &len);
    return rc == 0 && out.sin_family == AF_INET;
}

}  // namespace

// Ownership passes to the caller: a later Close finds no descriptor and leaves the returned one
// open.
SOCKET CSocket::Detach()
{
    SOCKET s = m_hSocket;
    m_hSocket = INVALID_SOCKET;
    return s;
}

void CSocket::Close()
{
    if (m_hSocket != INVALID_SOCKET) {
        ::close(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
}

bool CSocket::SetNoneBlocking(bool nonBlocking)
{
    if (m_hSocket == INVALID_SOCKET)
        return false;
    int flags = ::fcntl(m_hSocket, F_GETFL, 0);
    if (flags < 0)
        return false;
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(m_hSocket, F_SETFL, flags) == 0;
}

std::uint32_t CSocket::GetLocalAddress() const
{
    sockaddr_in a;
    return SockName(m_hSocket, false, a) ? ntohl(a.sin_addr.s_addr) : 0;
}

std::uint16_t CSocket::GetLocalPort() const
{
    sockaddr_in a;
    return SockName(m_hSocket, false, a) ? ntohs(a.sin_port) : 0;
}

std::uint32_t CSocket::GetRemoteAddress() const
{
    sockaddr_in a;
    return SockName(m_hSocket, true, a) ? ntohl(a.sin_addr.s_addr) : 0;
}

std::uint16_t CSocket::GetRemotePort() const
{
    sockaddr_in a;
    return SockName(m_hSocket, true, a) ? ntohs(a.sin_port) : 0;
}

std::uint32_t CSocket::GetIPAddress(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    in_addr a;
    if (::inet_pton(AF_INET, name, &a) == 1)
        return ntohl(a.s_addr);
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr)
        return 0;
    std::uint32_t ip = 0;
    // The first IPv4 result wins; the list is freed after the loop, once the address has been
    // copied out.
    for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
        if (p->ai_family == AF_INET) {
            ip = ntohl(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    ::freeaddrinfo(res);
    return ip;
}

std::string CSocket::GetDottedDecimal(std::uint32_t ip)
{
    in_addr a;
    a.s_addr = htonl(ip);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

std::uint32_t CSocket::GetLocalIP()
{
    // Zero marks an empty cache. Two threads may both find it empty and enumerate; each then
    // stores its own result.
    std::uint32_t ip = g_localIP.load();
    if (ip != 0)
        return ip;
    std::list<CNetInterface*> list;
    CNetInterface::Interfaces(list);
    // The loop runs to the end even after an address is found, because every entry has to be
    // deleted.
    for (CNetInterface* i : list) {
        if (ip == 0)
            ip = GetIPAddress(i->GetDottedDecimal().c_str());
        delete i;
    }
    if (ip != 0)
        g_localIP.store(ip);
    return ip;
}

void CSocket::SetLocalIP(std::uint32_t ip)
{
    g_localIP.store(ip);
}

std::string CSocket::GetLocalHostName()
{
    char name[256] = {};
    // The last byte is kept out of the call, so the zeroed buffer stays terminated even if the
    // name fills the rest.
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return std::string();
    return name;
}
