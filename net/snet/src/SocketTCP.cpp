/*
 * Wraps blocking-style TCP calls for listening, connecting and transferring data. Bind and Connect
 * first drop any socket held before, and store the new one only after the last step has succeeded,
 * so a failure leaves the object empty. Receive and Send share one result scheme: a positive count
 * for bytes moved, 0 for try again later, and -1 for a connection that is over or arguments that
 * cannot be used.
 */
#include "snet/SocketTCP.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "SocketUtil.h"

namespace {
constexpr int kListenBacklog = 200;
}

bool CSocketTCP::Bind(std::uint32_t ip, std::uint16_t port)
{
    Close();
    SOCKET s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a = snet::MakeAddr(ip, port);
    // Both steps share one exit, so the descriptor is closed whether bind or listen fails.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(s, kListenBacklog) != 0) {
        ::close(s);
        return false;
    }
    m_hSocket = s;
    return true;
}

bool CSocketTCP::Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp)
{
    Close();
    SOCKET s = snet::NewTcpSocket();
    if (s == INVALID_SOCKET)
        return false;
    // The source address has to be bound before connect, which would otherwise choose one itself.
    if (localIp != 0 && !snet::BindLocal(s, localIp)) {
        ::close(s);
        return false;
    }
    sockaddr_in a = snet::MakeAddr(ip, port);
    int rc;
    do {
        rc = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(s);
        return false;
    }
    m_hSocket = s;
    return true;
}

bool CSocketTCP::Connect(const std::string& host, std::uint16_t port, std::uint32_t localIp)
{
    std::uint32_t ip = GetIPAddress(host.c_str());
    // Zero is the resolver's failure result, so it is never passed on as a target.
    if (ip == 0)
        return false;
    return Connect(ip, port, localIp);
}

int CSocketTCP::Receive(char* buf, int size)
{
    if (m_hSocket == INVALID_SOCKET || buf == nullptr || size <= 0)
        return -1;
    ssize_t n = ::recv(m_hSocket, buf, static_cast<size_t>(size), 0);
    if (n > 0)
        return static_cast<int>(n);
    // The peer's orderly close arrives as 0 from recv and is turned into -1, because 0 here means
    // that nothing was available.
    if (n == 0)
        return -1;
    return snet::IsTransient(errno) ? 0 : -1;
}

int CSocketTCP::Send(const char* data, int size)
{
    if (m_hSocket == INVALID_SOCKET || data == nullptr || size <= 0)
        return -1;
    // The count may be less than size, and the caller must send the rest. MSG_NOSIGNAL turns a
    // write to a closed connection into an error instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(m_hSocket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<int>(n);
    return snet::IsTransient(errno) ? 0 : -1;
}

SOCKET CSocketTCP::Accept()
{
    if (m_hSocket == INVALID_SOCKET)
        return INVALID_SOCKET;
    SOCKET s = ::accept4(m_hSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0)
        return INVALID_SOCKET;
    // Applied to every accepted connection here; the helpers return no result, so an option that
    // cannot be set does not reject the connection.
    snet::SetTypeOfService(s);
    snet::SetNoDelay(s);
    return s;
}

bool CSocketTCP::SetKeepAlive(const CTcpKeepAlive& keepAlive)
{
    if (m_hSocket == INVALID_SOCKET)
        return false;
    const int on = 1;
    // Copied into an unsigned variable because TCP_USER_TIMEOUT takes an unsigned int, in
    // milliseconds, unlike the idle and interval options, which are in seconds.
    const unsigned userTimeout = keepAlive.userTimeoutMs;
    bool ok = ::setsockopt(m_hSocket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) == 0;
    // The call stands before "&& ok" so that it runs even after an earlier option failed; with ok
    // in front, the first failure would skip the rest.
    ok = ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_KEEPIDLE, &keepAlive.idleS, sizeof(int)) == 0 && ok;
    ok = ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_KEEPINTVL, &keepAlive.intervalS, sizeof(int)) == 0 && ok;
    ok = ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_KEEPCNT, &keepAlive.probes, sizeof(int)) == 0 && ok;
    ok = ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof(userTimeout)) == 0 && ok;
    return ok;
}
