#pragma once
// Test peers of the media relay on plain POSIX sockets: a UDP socket that
// sends datagrams written byte by byte and reads what comes back with time
// limits, and a TCP peer that writes the raw first frame and then
// length-prefixed frames. Bytes are written as hex text in the tests, so
// each row reads like the wire tables.
//
// Threads: one thread uses a peer at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace relaytest {

// "00 12 0a0b0c0d" -> bytes; spaces are ignored.
inline std::string Hex(const std::string& text)
{
    std::string out;
    int nibble = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0)
            continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string Be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string Be16(std::uint16_t v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::uint32_t ReadBe32(const std::string& s, std::size_t at)
{
    const auto* u = reinterpret_cast<const unsigned char*>(s.data() + at);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

// [type][command] and 32-bit ids.
inline std::string Dg(std::uint8_t type, std::uint8_t command, std::vector<std::uint32_t> ids = {},
                      const std::string& tail = std::string())
{
    std::string out{static_cast<char>(type), static_cast<char>(command)};
    for (std::uint32_t id : ids)
        out += Be32(id);
    return out + tail;
}

inline std::uint32_t Ip(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return ntohl(a.s_addr);
}

struct CDatagram {
    std::string bytes;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
};

class CUdpPeer {
public:
    explicit CUdpPeer(const char* address = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~CUdpPeer() { ::close(m_fd); }
    CUdpPeer(const CUdpPeer&) = delete;
    CUdpPeer& operator=(const CUdpPeer&) = delete;

    std::uint16_t Port() const { return m_port; }

    void Send(std::uint16_t port, const std::string& bytes, const char* address = "127.0.0.1") const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    std::optional<CDatagram> Receive(int timeoutMs = 2000) const
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return std::nullopt;
        return CDatagram{std::string(buffer, static_cast<std::size_t>(n)), ntohl(from.sin_addr.s_addr),
                         ntohs(from.sin_port)};
    }

    // Everything that arrives until quietMs pass without a datagram.
    std::vector<CDatagram> Drain(int quietMs = 150) const
    {
        std::vector<CDatagram> out;
        while (auto d = Receive(quietMs))
            out.push_back(*d);
        return out;
    }

    // The next datagram starting with these bytes, within the time; others
    // that arrive meanwhile are dropped.
    std::optional<CDatagram> WaitFor(const std::string& prefix, int timeoutMs = 3000) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0)
                return std::nullopt;
            auto d = Receive(static_cast<int>(left));
            if (!d)
                return std::nullopt;
            if (d->bytes.compare(0, prefix.size(), prefix) == 0)
                return d;
        }
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

class CTcpPeer {
public:
    ~CTcpPeer() { Close(); }
    // receiveBuffer: the socket's receive buffer in bytes (0: the system's),
    // small for a peer whose reading is to hold the relay back; source: the
    // local address to come from (null: the system's choice).
    bool Connect(std::uint16_t port, const char* address = "127.0.0.1", int receiveBuffer = 0,
                 const char* source = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, source, &local.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
                return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool Write(const std::string& bytes) const
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool SendFrame(const std::string& payload) const
    {
        return Write(Be32(static_cast<std::uint32_t>(payload.size())) + payload);
    }
    // As much of the bytes as the socket takes now, without waiting.
    std::size_t WriteSome(const char* data, std::size_t n) const
    {
        const ssize_t sent = ::send(m_fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        return sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    // Exactly n bytes, or nothing (and nothing taken) on time-out or close.
    std::optional<std::string> Read(std::size_t n, int timeoutMs = 3000)
    {
        if (!Fill(n, timeoutMs))
            return std::nullopt;
        std::string out = m_in.substr(0, n);
        m_in.erase(0, n);
        return out;
    }
    // One whole frame, or nothing (and nothing taken).
    std::optional<std::string> ReadFrame(int timeoutMs = 3000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!Fill(4, timeoutMs))
            return std::nullopt;
        const std::size_t n = ReadBe32(m_in, 0);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (!Fill(4 + n, left < 0 ? 0 : static_cast<int>(left)))
            return std::nullopt;
        std::string out = m_in.substr(4, n);
        m_in.erase(0, 4 + n);
        return out;
    }
    // True when the relay closed the connection within the time.
    bool WaitClosed(int timeoutMs = 3000)
    {
        while (!m_closed)
            if (!Read(1, timeoutMs) && !m_closed)
                return false;
        return true;
    }

private:
    bool Fill(std::size_t n, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_in.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, left < 0 ? 0 : static_cast<int>(left)) <= 0)
                return false;
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_closed = true;
                return false;
            }
            m_in.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    int m_fd = -1;
    std::string m_in;
    bool m_closed = false;
};

}  // namespace relaytest
