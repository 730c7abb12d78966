#pragma once
// The socket side shared by the UDP client and the broadcast service: one
// IPv4 UDP socket with its I/O service, a receive loop and a send pump with up
// to three sends in flight.
//
// Threads: SendTo, GetPort and PostClose from any thread; everything touching
// the socket after Open runs on the owner's thread, inside Run.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "OwnThread.h"
#include "UdpBufferPool.h"

namespace kvnet::internal {

class CUdpEndpoint {
public:
    // One datagram of at least one byte with its sender (host order).
    using Deliver = std::function<void(const char* data, int len, std::uint32_t ip, std::uint16_t port)>;

    CUdpEndpoint(CUdpBufferPool& queue, Deliver deliver);
    CUdpEndpoint(const CUdpEndpoint&) = delete;
    CUdpEndpoint& operator=(const CUdpEndpoint&) = delete;

    // Before the thread starts: opens the socket, binds it to 0.0.0.0 on the
    // first of ports that is free (no address-reuse option) and starts
    // receiving.
    bool Open(bool broadcast, const std::uint16_t* ports, int count);
    // The owner's thread body.
    void Run();

    void SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    std::uint16_t GetPort() const { return m_port.load(); }

    // No notify call is made after this.
    void MarkReleased() { m_released.store(true); }
    bool OnOwnThread() const { return m_own.IsCurrent(); }
    COwnThread& Own() { return m_own; }
    // On the owner's thread.
    void Close();
    void PostClose();

private:
    static constexpr int kMaxSendsInFlight = 3;

    void StartReceive();
    void StartSends();

    CUdpBufferPool& m_queue;
    Deliver m_deliver;
    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_sender;
    std::vector<char> m_receive;

    std::atomic<std::uint16_t> m_port{0};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_kickPending{false};
    int m_outstanding = 0;  // sends in flight; owner's thread only
    COwnThread m_own;
};

}  // namespace kvnet::internal
