#pragma once
// The bandwidth test that clients run against their relay endpoint's TCP
// port: a connection whose first eight bytes are the header (type 2000 or
// 2001, n = 0) gets the same eight bytes back and becomes a test. For 2000
// the client sends and the relay reads and discards; for 2001 the relay sends
// 1036-byte blocks of filler. Both directions run at the set pace (bits per
// second; 0: as fast as the connection takes them) until the client closes.
// Every other connection goes on to the relay's frame connections.
//
// Threads: the relay's I/O thread only.
#include <utility>

#include <boost/asio.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CRelayBandwidthTests {
public:
    // The connection and the time it was accepted (ms on Asio's steady
    // clock), from which its first-frame time limit runs.
    using Other = std::function<void(boost::asio::ip::tcp::socket, std::uint64_t acceptedAt)>;

    // firstBytesMs: a connection that has not sent eight bytes by then goes
    // on as it is, to be closed by the first-frame limit.
    CRelayBandwidthTests(boost::asio::io_context& io, std::uint64_t paceBitsPerSecond, std::uint32_t maxTests,
                         std::uint32_t firstBytesMs);
    ~CRelayBandwidthTests();

    // Takes an accepted connection; hands it to `other` once its first bytes
    // show it is not a test.
    void Sort(boost::asio::ip::tcp::socket socket, std::uint64_t acceptedAt, Other other);
    void Close();

    // Test bytes the relay has read (2000) or sent (2001) so far.
    std::uint64_t Bytes(bool sent) const;
    std::size_t Running() const;
    // Tests refused because the endpoint ran its most.
    std::uint64_t Refused() const;

private:
    class CProbe;
    class CTest;
    // Shared with the probes and tests, whose handlers may run after the
    // endpoint is gone (aborted by its close).
    struct CState;
    std::shared_ptr<CState> m_state;
};
