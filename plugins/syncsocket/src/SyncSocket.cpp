/*
 * Runs one TCP connection whose waits all pass through Wait, a poll over the socket and an
 * eventfd. Connect, Send and Receive wait at most once and move what they can; SendAll and
 * ReceiveAll repeat them until every byte is through. Stop sets m_stopped and writes the eventfd,
 * and nothing here resets either, so an object once stopped cannot be used for a new connection.
 */
#include "syncsocket/SyncSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

CSyncSocket::CSyncSocket(ESliceTimeout policy) : m_policy(policy)
{
    // Non-blocking, so that Stop's write cannot hold its caller. If this fails, m_wake stays -1
    // and Create refuses, since a wait could not be woken.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CSyncSocket::~CSyncSocket()
{
    Close();
    if (m_wake != -1)
        close(m_wake);
}

bool CSyncSocket::Create(int type)
{
    if (m_socket.load() != -1 || type != 1 || m_wake == -1)
        return false;
    // Non-blocking, so that no call waits outside the polls: a send that
    // finds the buffer filled since the poll gives 0 instead of blocking.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return false;
    m_socket.store(fd);
    return true;
}

bool CSyncSocket::Close()
{
    // Taking the number and clearing it in one step lets one caller alone close it; a second
    // Close, or the destructor after Close, finds -1.
    const int fd = m_socket.exchange(-1);
    if (fd == -1)
        return false;
    close(fd);
    return true;
}

void CSyncSocket::Stop()
{
    // Set before the shutdown and the write, so that a worker woken by either already finds the
    // flag.
    m_stopped.store(true);
    // shutdown, not close: the number stays ours until the worker is gone.
    if (const int fd = m_socket.load(); fd != -1)
        shutdown(fd, SHUT_RDWR);
    // An eventfd takes an 8-byte number. Nobody reads it back, so it stays readable and later
    // polls return at once.
    const std::uint64_t one = 1;
    if (m_wake != -1) [[maybe_unused]]
        auto written = write(m_wake, &one, sizeof one);
}

CSyncSocket::EWait CSyncSocket::Wait(short events, int seconds)
{
    const int fd = m_socket.load();
    if (fd == -1 || m_stopped.load())
        return EWait::Fail;
    using clock = std::chrono::steady_clock;
    // Fixed before the loop, so that a signal does not restart the wait: a 5-second wait
    // interrupted after 2 seconds polls for the remaining 3.
    const auto deadline = clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        pollfd fds[2] = {{fd, events, 0}, {m_wake, POLLIN, 0}};
        const int n = poll(fds, 2, left > 0 ? static_cast<int>(left) : 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before readiness, so a stop wins even when the socket has data as well.
        if (n < 0 || (fds[1].revents & POLLIN) != 0 || (fds[0].revents & POLLNVAL) != 0)
            return EWait::Fail;
        if (n == 0)
            return EWait::Slice;
        // An error or hang-up is left to the call that follows, which reads
        // the reason from the socket.
        return EWait::Ready;
    }
}

bool CSyncSocket::Connect(const sockaddr_in& address, int seconds)
{
    const int fd = m_socket.load();
    if (fd == -1 || m_stopped.load())
        return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    // The shutdown in Stop can end the poll before the eventfd is written, which looks like Ready;
    // the second look at m_stopped catches that.
    if (Wait(POLLOUT, seconds) != EWait::Ready || m_stopped.load())
        return false;
    // Writable only means that the attempt is over. SO_ERROR tells how: 0 for connected, otherwise
    // the reason it failed, such as a refusal.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int CSyncSocket::Send(const char* data, int len, int seconds)
{
    if (const EWait w = Wait(POLLOUT, seconds); w != EWait::Ready)
        return w == EWait::Slice ? 0 : -1;
    // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    const ssize_t sent = send(m_socket.load(), data, static_cast<std::size_t>(len < 0 ? 0 : len), MSG_NOSIGNAL);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    return static_cast<int>(sent);
}

int CSyncSocket::Receive(char* buf, int size, int seconds)
{
    if (const EWait w = Wait(POLLIN, seconds); w != EWait::Ready)
        return w == EWait::Slice ? 0 : -1;
    const ssize_t got = recv(m_socket.load(), buf, static_cast<std::size_t>(size < 0 ? 0 : size), 0);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    // Readable with nothing to read: the peer has closed the connection.
    if (got == 0 && size > 0)
        return -1;
    return static_cast<int>(got);
}

int CSyncSocket::SendAll(const char* data, int len, int seconds)
{
    int done = 0;
    // The body runs even for len 0, so a missing socket or a stop still gives -1. A Send that
    // gives 0 is simply repeated.
    do {
        const int sent = Send(data + done, len - done, seconds);
        if (sent < 0)
            return -1;
        done += sent;
    } while (done < len);
    return len;
}

int CSyncSocket::ReceiveAll(char* buf, int len, int seconds)
{
    int done = 0;
    while (done < len) {
        const int got = Receive(buf + done, len - done, seconds);
        // Every Receive gets a new slice, so seconds limits the silence between pieces, not the
        // whole transfer. On -1 the bytes already in buf are not counted for the caller.
        if (got < 0 || (got == 0 && m_policy == ESliceTimeout::Fail))
            return -1;
        done += got;
    }
    return len;
}

std::uint64_t CSyncSocket::Unacknowledged() const
{
    int queued = 0;
    const int fd = m_socket.load();
    if (fd == -1 || ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<std::uint64_t>(queued);
}

std::uint32_t CSyncSocket::Resolve(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    in_addr dotted{};
    // The dotted form is tried first and needs no name lookup, which could block for longer than
    // any slice.
    if (inet_pton(AF_INET, name, &dotted) == 1)
        return ntohl(dotted.s_addr);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return 0;
    std::uint32_t address = 0;
    for (const addrinfo* a = found; a != nullptr && address == 0; a = a->ai_next)
        if (a->ai_family == AF_INET)
            address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}
