/*
 * Gives a connect attempt blocking-style calls on a non-blocking socket, so that the waiting
 * happens in WaitFor, where Stop can interrupt it. Connect, SendAll and ReadExact try the system
 * call first and wait only when it cannot proceed. The stop flag is never cleared, so after Stop
 * these calls fail for good. Detach hands over the finished connection.
 */
#include "StoppableSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "SocketUtil.h"

CStoppableSocket::~CStoppableSocket()
{
    Close();
}

void CStoppableSocket::Stop()
{
    // The flag is set before the signal, so a waiter that wakes up is sure to see it.
    m_bStop.store(true);
    m_wake.Signal();
}

void CStoppableSocket::Close()
{
    if (m_fd != INVALID_SOCKET) {
        ::close(m_fd);
        m_fd = INVALID_SOCKET;
    }
}

SOCKET CStoppableSocket::Detach()
{
    SOCKET s = m_fd;
    m_fd = INVALID_SOCKET;
    if (s != INVALID_SOCKET) {
        // Connect made the descriptor non-blocking for the polling here; the new owner gets it
        // back in blocking mode.
        int flags = ::fcntl(s, F_GETFL, 0);
        if (flags >= 0)
            ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
    }
    return s;
}

bool CStoppableSocket::WaitFor(short events)
{
    for (;;) {
        if (m_bStop.load())
            return false;
        pollfd fds[2] = {{m_fd, events, 0}, {m_wake.Fd(), POLLIN, 0}};
        // With a wake descriptor the wait has no time limit. Without one, poll returns every 100
        // ms so that the flag is checked again.
        int n = ::poll(fds, m_wake.IsValid() ? 2 : 1, m_wake.IsValid() ? -1 : 100);
        if (m_bStop.load())
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Errors and hang-ups also show in revents, so true means only that the socket is worth
        // trying; the caller's next call finds out which it is.
        if (n > 0 && fds[0].revents != 0)
            return true;
    }
}

bool CStoppableSocket::Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp)
{
    Close();
    if (m_bStop.load())
        return false;
    m_fd = snet::NewTcpSocket();
    if (m_fd == INVALID_SOCKET)
        return false;
    int flags = ::fcntl(m_fd, F_GETFL, 0);
    // From here on a failure leaves m_fd open; the next Connect, Close or the destructor closes
    // it.
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    if (localIp != 0 && !snet::BindLocal(m_fd, localIp))
        return false;
    sockaddr_in a = snet::MakeAddr(ip, port);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
        return true;
    // After either error the connection attempt goes on in the background, so it is waited for and
    // not started again.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!WaitFor(POLLOUT))
        return false;
    // Becoming writable marks only the end of the attempt; SO_ERROR tells whether it succeeded,
    // with 0 for connected.
    int err = 0;
    socklen_t len = sizeof(err);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        return false;
    return true;
}

bool CStoppableSocket::SendAll(const char* data, int len)
{
    int sent = 0;
    while (sent < len) {
        if (m_bStop.load())
            return false;
        // Each call sends what remains: if 4 of 10 bytes were taken, the next one starts at offset
        // 4 with 6 left.
        ssize_t n = ::send(m_fd, data + sent, static_cast<std::size_t>(len - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitFor(POLLOUT))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool CStoppableSocket::ReadExact(char* buf, int len)
{
    int got = 0;
    while (got < len) {
        if (m_bStop.load())
            return false;
        // Never asks for more than is missing, so bytes after the wanted ones stay in the socket
        // for the next reader. A result of 0, the peer's close, falls through to false even if
        // part of the data has arrived.
        ssize_t n = ::recv(m_fd, buf + got, static_cast<std::size_t>(len - got), 0);
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitFor(POLLIN))
                return false;
            continue;
        }
        return false;
    }
    return true;
}
