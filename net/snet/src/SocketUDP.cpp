/*
 * Sends and receives IPv4 datagrams on a bound, non-blocking socket. Bind has to succeed first;
 * until then, sending gives false and receiving gives 0. Addresses and ports cross this interface
 * in host byte order, except in the SendTo overload that takes a ready sockaddr_in.
 */
#include "snet/SocketUDP.h"

#include <sys/socket.h>
#include <unistd.h>

#include "SocketUtil.h"

namespace {
constexpr int kBufferBytes = 65536;
}

bool CSocketUDP::Bind(std::uint32_t ip, std::uint16_t port, bool reuse)
{
    Close();
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    if (reuse) {
        int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    sockaddr_in a = snet::MakeAddr(ip, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(s);
        return false;
    }
    snet::SetTypeOfService(s);
    m_hSocket = s;
    // SetNoneBlocking works on m_hSocket, so the descriptor must be stored before this call.
    SetNoneBlocking(true);
    // The buffer sizes are requests only: their results are not checked, and Bind succeeds without
    // them.
    int size = kBufferBytes;
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    return true;
}

bool CSocketUDP::SendTo(const char* data, int len, const sockaddr_in& to)
{
    if (m_hSocket == INVALID_SOCKET || data == nullptr || len < 0)
        return false;
    ssize_t n = ::sendto(m_hSocket, data, static_cast<size_t>(len), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    // True only if the system took the whole datagram. An empty one is allowed, with len 0 and n
    // 0, but data must still be non-null. A full send buffer gives false, not a wait.
    return n == len;
}

bool CSocketUDP::SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    return SendTo(data, len, snet::MakeAddr(ip, port));
}

int CSocketUDP::ReceivedFrom(char* buf, int size, std::uint32_t& ip, std::uint16_t& port)
{
    if (m_hSocket == INVALID_SOCKET || buf == nullptr || size <= 0)
        return 0;
    sockaddr_in from;
    socklen_t fromLen = sizeof(from);
    ssize_t n = ::recvfrom(m_hSocket, buf, static_cast<size_t>(size), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Nothing waiting, an error and an empty datagram all give 0, with ip and port left unchanged.
    // A datagram longer than size is cut to size and its remainder is lost.
    if (n <= 0)
        return 0;
    ip = ntohl(from.sin_addr.s_addr);
    port = ntohs(from.sin_port);
    return static_cast<int>(n);
}
