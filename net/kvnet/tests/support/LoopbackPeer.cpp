/*
 * Gives a test blocking IPv4 sockets to drive by hand: it opens listeners and connections, moves
 * exact byte counts and builds length-prefixed records to send. Descriptors travel as move-only
 * CFd values, so a failed bind, connect or accept shows up as an empty CFd, while the read and
 * write helpers borrow one by const reference and leave it open. Reads poll before each recv,
 * which bounds the wait on a blocking socket. ReadUntil is built on ReadExact, and the free-port
 * helpers read back the number the kernel picked for port 0.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kvnet_test {
namespace {

// Takes port and address in host order and swaps both here, so kLoopback 0x7F000001 becomes the
// bytes 127, 0, 0, 1.
sockaddr_in Loopback(std::uint16_t port, std::uint32_t ip = kLoopback) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(ip);
    return sa;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    // A hang-up or socket error also gives r > 0, so true means that the next call has something
    // to report, not that data has come.
    return r > 0;
}

std::uint16_t BoundPort(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

}  // namespace

CFd& CFd::operator=(CFd&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far before taking the other one. On self-assignment that
        // would close the very descriptor being kept, hence the check.
        Reset();
        m_fd = other.Take();
    }
    return *this;
}

CFd::~CFd() { Reset(); }

int CFd::Take() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void CFd::Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

CFd ListenTcp(std::uint16_t* port, int backlog) {
    CFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    const int one = 1;
    setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = Loopback(0);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(fd.Get(), backlog) != 0)
        return CFd();
    if (port) *port = BoundPort(fd.Get());
    return fd;
}

CFd AcceptTcp(const CFd& listener, int timeoutMs) {
    if (!WaitReadable(listener.Get(), timeoutMs)) return CFd();
    return CFd(::accept(listener.Get(), nullptr, nullptr));
}

CFd ConnectTcp(std::uint16_t port, std::uint32_t ip) {
    CFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in sa = Loopback(port, ip);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return CFd();
    const int one = 1;
    setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool WriteAll(const CFd& fd, const void* data, std::size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process.
        const ssize_t n = ::send(fd.Get(), p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // send may take only part: if 4 of 10 bytes go, p moves on by 4 and the loop sends the
        // other 6.
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(const CFd& fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

bool ReadExact(const CFd& fd, void* data, std::size_t len, int timeoutMs) {
    char* p = static_cast<char*>(data);
    // One deadline covers the whole read, so a peer that trickles bytes cannot stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (len) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !WaitReadable(fd.Get(), static_cast<int>(left))) return false;
        const ssize_t n = ::recv(fd.Get(), p, len, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string ReadExact(const CFd& fd, std::size_t len, int timeoutMs) {
    std::string out(len, '\0');
    // On a timeout or early close the bytes already received are dropped, and they are gone from
    // the socket too.
    if (!ReadExact(fd, out.data(), len, timeoutMs)) return {};
    return out;
}

std::string ReadUntil(const CFd& fd, const std::string& marker, int timeoutMs) {
    std::string out;
    char c;
    // Reading single bytes leaves whatever follows the marker in the socket for the next read. The
    // timeout starts afresh for each byte.
    while (out.size() < 65536 && ReadExact(fd, &c, 1, timeoutMs)) {
        out += c;
        if (out.size() >= marker.size() &&
            out.compare(out.size() - marker.size(), marker.size(), marker) == 0)
            return out;
    }
    // Reached without the marker; the caller gets what came and has to check the ending itself.
    return out;
}

bool WaitPeerClosed(const CFd& fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !WaitReadable(fd.Get(), static_cast<int>(left))) return false;
        // Pending bytes are read and discarded, because the end of the stream shows only after
        // them.
        const ssize_t n = ::recv(fd.Get(), buf, sizeof buf, 0);
        // A reset connection counts as closed as well.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
}

std::uint16_t FreeTcpPort() {
    std::uint16_t port = 0;
    CFd fd = ListenTcp(&port);
    return port;
}

std::uint16_t FreeUdpPort() { return FreeUdpPorts(1).front(); }

std::vector<std::uint16_t> FreeUdpPorts(int count) {
    // Holding the sockets open until the return keeps the kernel from giving the same port twice
    // in one call.
    std::vector<CFd> held;
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < count; ++i) {
        CFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ports.push_back(BoundPort(fd.Get()));
        held.push_back(std::move(fd));
    }
    return ports;
}

std::string Be32(std::uint32_t v) {
    std::string out(4, '\0');
    out[0] = static_cast<char>(v >> 24);
    out[1] = static_cast<char>(v >> 16);
    out[2] = static_cast<char>(v >> 8);
    out[3] = static_cast<char>(v);
    return out;
}

// Type 7 with data "abc" gives 11 bytes: 00 00 00 07, 00 00 00 03, then abc.
std::string ValidationRecord(std::uint32_t type, const std::string& data) {
    return Be32(type) + Be32(static_cast<std::uint32_t>(data.size())) + data;
}

// The length counts the payload alone, not its own four bytes, as CFrame expects.
std::string FrameRecord(const std::string& payload) {
    return Be32(static_cast<std::uint32_t>(payload.size())) + payload;
}

}  // namespace kvnet_test
