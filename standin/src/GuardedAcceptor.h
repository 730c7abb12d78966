#pragma once
// A listening socket of a stand-in server that stays responsive when the
// process runs out of descriptors. A failed accept (EMFILE and the like)
// leaves the connection in the listen queue, so the socket stays readable
// and a plain accept loop spins on it while new users hear nothing. Here a
// spare descriptor is held: on such a failure it is given up, so that each
// waiting connection can be accepted and closed at once (its client learns
// that the server is full), and taken again; then the next accept waits for
// the next connection, since while no descriptor is free an accept fails even
// with nothing waiting. When even the spare cannot be taken again, the next
// accept waits a short, growing time. Once descriptors are free again, the
// next connection is served as usual.
//
// Threads: every method on the I/O thread of the io_context, where the
// callback runs too.
// Boost 1.74 Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "standin/StandinLog.h"

class CGuardedAcceptor {
public:
    using OnAccepted = std::function<void(boost::asio::ip::tcp::socket socket)>;

    static constexpr std::uint32_t kFirstBackOffMs = 10;
    static constexpr std::uint32_t kMaxBackOffMs = 500;

    // Binds and listens; throws boost::system::system_error like an acceptor.
    CGuardedAcceptor(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, std::string name,
                     CStandinLog& log, OnAccepted onAccepted);
    ~CGuardedAcceptor();
    CGuardedAcceptor(const CGuardedAcceptor&) = delete;
    CGuardedAcceptor& operator=(const CGuardedAcceptor&) = delete;

    void Start();
    void Close();
    std::uint16_t Port() const;
    // Connections closed unserved because no descriptor was left.
    std::uint64_t Shed() const { return m_shed; }

private:
    void Accept();
    void OnOutOfDescriptors(const boost::system::error_code& ec);
    // Accepts and closes what waits, through the spare; false when the spare
    // could not be taken back.
    bool ShedWaiting();
    void TakeSpare();

    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_backOff;
    std::string m_name;
    CStandinLog& m_log;
    OnAccepted m_onAccepted;
    int m_spare = -1;
    std::uint32_t m_backOffMs = kFirstBackOffMs;
    std::uint64_t m_shed = 0;
};
