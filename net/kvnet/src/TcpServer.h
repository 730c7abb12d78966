#pragma once
// The listener. Its thread runs only the acceptor; every accepted connection
// gets a session with its own thread, and no user call is made here.
#include <atomic>
#include <cstdint>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "ServerLink.h"
#include "TcpSessionMgr.h"
#include "base/Thread.h"

namespace kvnet::internal {

class CTcpServer : public CTcpSessionMgr, public CThread, public ITcpServer {
public:
    CTcpServer(ITcpServerNotify& notify, const KVNetLimits& limits);
    ~CTcpServer() override;

    // Before the thread starts: listen on 0.0.0.0:port and start accepting.
    bool Open(std::uint16_t port);

    void Release() override;
    bool RemoveSession(ITcpSession* session) override { return CTcpSessionMgr::RemoveSession(session); }
    void DoCheck() override { CTcpSessionMgr::DoCheck(); }
    std::uint16_t GetPort() override { return m_port; }

protected:
    void ThreadProcMain() override;

private:
    // Server thread (and Open).
    void Accept();
    void OnAccept(const boost::system::error_code& ec);
    void RetryLater();

    std::shared_ptr<CServerLink> m_link;
    const KVNetLimits m_limits;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retry;
    CTcpSession* m_prepared = nullptr;  // in the table; the next accept fills it
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
};

}  // namespace kvnet::internal
