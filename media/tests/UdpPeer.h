#pragma once
// A plain UDP socket of a test on a loopback address (127.0.0.1 unless the
// test names another of 127/8, to play a relay at several addresses), the far
// end of what the local relay sends and receives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "nettest/Fd.h"
#include "nettest/LoopbackPort.h"

class CUdpPeer {
public:
    explicit CUdpPeer(std::uint32_t ip = nettest::kLoopback, std::uint16_t port = 0) : m_ip(ip)
    {
        m_fd = nettest::CFd(::socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(ip);
        a.sin_port = htons(port);
        ::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
    }
    std::uint32_t Ip() const { return m_ip; }
    std::uint16_t Port() const { return m_port; }
    void SendTo(std::uint16_t port, const std::string& bytes)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(nettest::kLoopback);
        a.sin_port = htons(port);
        ::sendto(m_fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within timeoutMs; false when none came.
    bool Receive(std::string& bytes, int timeoutMs = 2000)
    {
        pollfd p{m_fd.Get(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        char buffer[65536];
        const ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, 0);
        if (n < 0)
            return false;
        bytes.assign(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // Drops whatever arrived within timeoutMs; how many datagrams that was.
    int Drain(int timeoutMs = 100)
    {
        std::string ignored;
        int n = 0;
        while (Receive(ignored, timeoutMs))
            ++n;
        return n;
    }

private:
    nettest::CFd m_fd;
    std::uint32_t m_ip;
    std::uint16_t m_port = 0;
};
