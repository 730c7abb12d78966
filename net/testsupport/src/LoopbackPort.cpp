/*
 * Gives tests their loopback sockets: finding free ports, listening, connecting, and reading or
 * writing under a time limit. Listeners bind to port 0 and the number the kernel chose is read
 * back. The timed reads fix one deadline at the start and pass it to WaitReadable before each
 * recv, so a peer that trickles bytes cannot stretch the total wait. Some functions return a CFd
 * that closes itself, others a plain int that the caller must close.
 */
#include "nettest/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/testing/WaitUntil.h"

namespace nettest {

namespace {
constexpr std::size_t kReadUntilCap = 65536;

sockaddr_in Address(std::uint32_t ip, std::uint16_t port)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

// Reads back the port the kernel picked for a bind to port 0. The address is zeroed first, so a
// failed getsockname gives port 0.
std::uint16_t BoundPort(int fd)
{
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Never negative, because poll takes a negative timeout as waiting forever. Part milliseconds are
// cut off: 0.4 ms left gives 0, and poll then only checks the state.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for fd to be readable until deadline; false when the time ran out.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The time left is worked out again on each turn, so a signal that interrupts poll does
        // not restart the full wait.
        int r = ::poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

int Connect(std::uint32_t ip, std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = Address(ip, port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

// The listener closes on return, which frees the port for the caller's own server. Nothing
// reserves it after that, so another process can take it first.
std::uint16_t FreeLoopbackPort()
{
    std::uint16_t port = 0;
    CFd held = ListenTcp(&port, 1);
    return port;
}

std::uint16_t FreeUdpPort()
{
    return FreeUdpPorts(1).front();
}

std::vector<std::uint16_t> FreeUdpPorts(int count)
{
    // The sockets stay open until all ports are chosen; closing each one at once would let the
    // kernel hand out the same port twice.
    std::vector<CFd> held;
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < count; ++i) {
        CFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = Address(INADDR_ANY, 0);
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ports.push_back(BoundPort(fd.Get()));
        held.push_back(std::move(fd));
    }
    return ports;
}

// Port 0 in the address lets the kernel choose. On failure the result is an empty CFd and *port is
// left as it was.
CFd ListenTcp(std::uint16_t* port, int backlog)
{
    CFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Address(kLoopback, 0);
    if (!fd || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd.Get(), backlog) != 0)
        return CFd();
    if (port != nullptr)
        *port = BoundPort(fd.Get());
    return fd;
}

CFd AcceptTcp(const CFd& listener, int timeoutMs)
{
    if (!WaitReadable(listener.Get(), std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)))
        return CFd();
    return CFd(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

int ConnectLoopback(std::uint16_t port)
{
    return Connect(kLoopback, port);
}

CFd ConnectTcp(std::uint16_t port, std::uint32_t ip)
{
    CFd fd(Connect(ip, port));
    if (fd) {
        int one = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    return fd;
}

// Makes both ends of a connection on one thread: the kernel completes the handshake from the
// listen backlog, so connect returns before accept4 is called. On failure both ends are -1; on
// success the caller owns both.
bool TcpPair(int& a, int& b)
{
    a = b = -1;
    std::uint16_t port = 0;
    CFd listener = ListenTcp(&port, 1);
    if (!listener)
        return false;
    a = ConnectLoopback(port);
    if (a >= 0)
        b = ::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (b < 0) {
        ::close(a);
        a = -1;
        return false;
    }
    return true;
}

// Each try is a real connection that is closed at once, so the server under test sees it as a
// client. A negative timeout counts as 0.
bool WaitForListener(std::uint16_t port, int timeoutMs)
{
    return WaitUntil(
        [port] {
            const int fd = ConnectLoopback(port);
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        },
        static_cast<std::uint32_t>(std::max(timeoutMs, 0)));
}

int ConnectsUnderWay(std::uint16_t port)
{
    // Lines of /proc/net/tcp: "sl local rem st ...", addresses as hex
    // "0100007F:1F90" (the address in memory order, the port as a number).
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Skips the column headings.
    std::getline(table, line);
    char remote[16];
    std::snprintf(remote, sizeof remote, "%08X:%04X", htonl(kLoopback), port);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, rem, state;
        if (fields >> slot >> local >> rem >> state && rem == remote && state == "02")
            ++count;
    }
    return count;
}

// Returns fewer than n bytes when time runs out, the other side closes or recv fails; the caller
// tells by the size. Each recv asks for no more than is still missing, so later bytes stay in the
// socket.
std::string ReadExactly(int fd, std::size_t n, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    char buf[65536];
    while (out.size() < n) {
        if (!WaitReadable(fd, deadline))
            break;
        ssize_t got = ::recv(fd, buf, std::min(sizeof(buf), n - out.size()), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

bool ReadExactly(int fd, void* data, std::size_t n, int timeoutMs)
{
    const std::string got = ReadExactly(fd, n, timeoutMs);
    // What arrived is copied even when it is short, so after false the start of data may already
    // be overwritten.
    std::memcpy(data, got.data(), got.size());
    return got.size() == n;
}

std::string ReadUntil(int fd, const std::string& marker, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    // One byte at a time, so that nothing after the marker is taken from the
    // stream the test reads next.
    while (out.size() < kReadUntilCap) {
        if (!WaitReadable(fd, deadline))
            break;
        char c;
        ssize_t got = ::recv(fd, &c, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out += c;
        // The marker is part of the result. A result that does not end with it means a timeout, a
        // close, an error or the size cap.
        if (out.size() >= marker.size() && out.compare(out.size() - marker.size(), marker.size(), marker) == 0)
            break;
    }
    return out;
}

bool WriteAll(int fd, const void* data, std::size_t n)
{
    const char* p = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < n) {
        // send may take only part of the data, so the loop goes on from sent. MSG_NOSIGNAL makes a
        // closed connection an error here instead of a SIGPIPE that would end the process.
        ssize_t got = ::send(fd, p + sent, n - sent, MSG_NOSIGNAL);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    return WriteAll(fd, bytes.data(), bytes.size());
}

// Throws away data still arriving until the end of the stream. A recv error such as a reset also
// counts as closed; only running out of time gives false.
bool WaitForClose(int fd, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        if (!WaitReadable(fd, deadline))
            return false;
        ssize_t got = ::recv(fd, buf, sizeof(buf), 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

}  // namespace nettest
