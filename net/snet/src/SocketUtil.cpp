/*
 * Small steps shared by the socket classes: building addresses, creating and tuning sockets, and
 * sorting errno values.
 */
#include "SocketUtil.h"

#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace snet {

sockaddr_in MakeAddr(std::uint32_t ip, std::uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    // Callers pass host byte order and the conversion happens here; an ip of 0 becomes the
    // wildcard address.
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

SOCKET NewTcpSocket()
{
    SOCKET s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return INVALID_SOCKET;
    SetNoDelay(s);
    return s;
}

void SetNoDelay(SOCKET s)
{
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

void SetTypeOfService(SOCKET s)
{
    int tos = kTypeOfService;
    ::setsockopt(s, IPPROTO_IP, IP_TOS, &tos, sizeof(tos));
}

bool BindLocal(SOCKET s, std::uint32_t localIp)
{
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    // Port 0 lets the system pick a free port, so only the source address is fixed.
    sockaddr_in a = MakeAddr(localIp, 0);
    return ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
}

bool IsTransient(int err)
{
    // errno must be read straight after the failed call, before another call can change it.
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ETIMEDOUT;
}

}  // namespace snet
