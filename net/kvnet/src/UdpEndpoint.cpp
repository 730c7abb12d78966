/*
 * Moves datagrams between one UDP socket and its owner, with all socket work done on the thread
 * inside Run. Received data goes straight to the deliver callback, while SendTo puts data in the
 * queue and posts a wake-up that feeds the socket. Open has to succeed before Run, because its
 * pending receive is what keeps the service busy. The receive and send chains renew themselves
 * until m_closed is set.
 */
#include "UdpEndpoint.h"

#include <boost/asio/post.hpp>

namespace kvnet::internal {
namespace {

constexpr std::size_t kReceiveSize = 65535;

}  // namespace

CUdpEndpoint::CUdpEndpoint(CUdpBufferPool& queue, Deliver deliver)
    : m_queue(queue), m_deliver(std::move(deliver)), m_io(1), m_socket(m_io), m_receive(kReceiveSize)
{
}

bool CUdpEndpoint::Open(bool broadcast, const std::uint16_t* ports, int count)
{
    namespace ip = boost::asio::ip;
    boost::system::error_code ec;
    m_socket.open(ip::udp::v4(), ec);
    if (ec)
        return false;
    if (broadcast) {
        m_socket.set_option(boost::asio::socket_base::broadcast(true), ec);
        if (ec)
            return false;
    }
    bool bound = false;
    // With ports {5000, 5001} and 5000 taken, the first bind sets ec and the second succeeds. A
    // count of 0 leaves bound false, so Open fails.
    for (int i = 0; i < count && !bound; ++i) {
        m_socket.bind(ip::udp::endpoint(ip::address_v4::any(), ports[i]), ec);
        bound = !ec;
    }
    if (!bound)
        return false;
    const auto local = m_socket.local_endpoint(ec);
    if (ec)
        return false;
    m_port.store(local.port());
    StartReceive();
    return true;
}

void CUdpEndpoint::Run()
{
    m_own.Enter();
    m_io.run();
    Close();
}

void CUdpEndpoint::StartReceive()
{
    // m_receive and m_sender are reused by the next receive, which is why it starts after
    // m_deliver has returned.
    m_socket.async_receive_from(boost::asio::buffer(m_receive), m_sender,
                                [this](const boost::system::error_code& ec, std::size_t n) {
                                    // The flag also catches a receive that completed before Close
                                    // but whose handler runs after it.
                                    if (ec == boost::asio::error::operation_aborted || m_closed.load())
                                        return;
                                    // Other errors (an ICMP port-unreachable from an earlier send, for
                                    // one) do not end the endpoint.
                                    if (!ec && n > 0 && !m_released.load()) {
                                        const auto address = m_sender.address();
                                        m_deliver(m_receive.data(), static_cast<int>(n),
                                                  address.is_v4() ? address.to_v4().to_uint() : 0, m_sender.port());
                                    }
                                    if (!m_closed.load())
                                        StartReceive();
                                });
}

void CUdpEndpoint::SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (m_closed.load() || !m_queue.PutData(data, len, ip, port))
        return;
    // One wake-up of the service thread serves every datagram queued before
    // it runs.
    if (!m_kickPending.exchange(true))
        boost::asio::post(m_io, [this] {
            // Cleared before draining: a datagram queued meanwhile posts a new wake-up instead of
            // being left behind.
            m_kickPending.store(false);
            StartSends();
        });
}

void CUdpEndpoint::StartSends()
{
    namespace ip = boost::asio::ip;
    while (!m_closed.load() && m_outstanding < kMaxSendsInFlight) {
        std::unique_ptr<CUdpDataBuffer> datagram(m_queue.GetDataBuffer());
        if (!datagram)
            return;
        ++m_outstanding;
        const ip::udp::endpoint to(ip::address_v4(datagram->GetIp()), datagram->GetPort());
        // The buffer points into the datagram, so the handler owns it until the send completes.
        // Moving the pointer does not move the bytes.
        const auto bytes = boost::asio::buffer(datagram->GetData(), static_cast<std::size_t>(datagram->GetLen()));
        // The outcome of a send is not looked at: a datagram may be lost.
        m_socket.async_send_to(
            bytes, to, [this, held = std::move(datagram)](const boost::system::error_code&, std::size_t) mutable {
                held.reset();
                --m_outstanding;
                // With five queued, three start at once and each completion starts one more.
                StartSends();
            });
    }
}

void CUdpEndpoint::Close()
{
    if (m_closed.exchange(true))
        return;
    boost::system::error_code ignored;
    m_socket.close(ignored);
    m_port.store(0);
    m_queue.Flush();
}

void CUdpEndpoint::PostClose()
{
    boost::asio::post(m_io, [this] { Close(); });
}

}  // namespace kvnet::internal
