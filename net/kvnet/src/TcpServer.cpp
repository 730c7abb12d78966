/*
 * Keeps one unstarted session ahead of need: Accept lets the next connection fill its socket, and
 * OnAccept starts it and arms the next accept. Open must succeed before the thread starts, since
 * it gives the I/O service its first work. Every session shares the CServerLink, which carries the
 * count of unvalidated sessions and the user's notify; Release clears that notify after the
 * acceptor thread has ended and before the sessions are released.
 */
#include "TcpServer.h"

#include <mutex>

#include <boost/asio/post.hpp>

#include "TcpSession.h"

namespace kvnet::internal {

CTcpServer::CTcpServer(ITcpServerNotify& notify, const KVNetLimits& limits)
    : m_link(std::make_shared<CServerLink>()), m_limits(limits), m_io(1), m_acceptor(m_io), m_retry(m_io)
{
    m_link->notify.store(&notify);
}

CTcpServer::~CTcpServer() = default;

bool CTcpServer::Open(std::uint16_t port)
{
    namespace ip = boost::asio::ip;
    boost::system::error_code ec;
    // No address-reuse option: a second server asked for a port in use must
    // fail rather than share it.
    m_acceptor.open(ip::tcp::v4(), ec);
    if (!ec)
        m_acceptor.bind(ip::tcp::endpoint(ip::address_v4::any(), port), ec);
    if (!ec)
        m_acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec)
        return false;
    const auto local = m_acceptor.local_endpoint(ec);
    if (ec)
        return false;
    // Read back from the socket, so that asking for port 0 yields the port the system picked.
    m_port = local.port();
    Accept();
    // Accept returns nothing; a null m_prepared means the first session could not be built, and
    // Open then fails rather than count on the retry timer.
    return m_prepared != nullptr;
}

void CTcpServer::ThreadProcMain()
{
    m_io.run();
}

void CTcpServer::Accept()
{
    if (m_stopping.load())
        return;
    // After a failed or refused connection the prepared session is still here and is reused, so it
    // enters the table once.
    if (!m_prepared) {
        try {
            m_prepared = new CTcpSession(m_link, m_limits);
        } catch (const std::exception&) {
            // Out of memory or descriptors for the session's service: try
            // again shortly rather than stop accepting for good.
            RetryLater();
            return;
        }
        AddSession(m_prepared);
    }
    m_acceptor.async_accept(m_prepared->Socket(), [this](const boost::system::error_code& ec) { OnAccept(ec); });
}

void CTcpServer::OnAccept(const boost::system::error_code& ec)
{
    namespace error = boost::asio::error;
    if (m_stopping.load() || ec == error::operation_aborted)
        return;
    if (ec) {
        if (ec == error::bad_descriptor || ec == error::invalid_argument || ec == error::not_socket)
            return;  // the acceptor itself is gone
        // EMFILE, ENFILE, ENOBUFS, ENOMEM and the like pass; the connection
        // waits in the backlog meanwhile.
        boost::system::error_code ignored;
        m_prepared->Socket().close(ignored);
        RetryLater();
        return;
    }
    // With a limit of 100, a connection that arrives while 100 sessions are unvalidated is closed
    // at once; a limit of 0 refuses every connection.
    if (m_link->unvalidated.load() >= m_limits.maxUnvalidatedSessions) {
        boost::system::error_code ignored;
        m_prepared->Socket().close(ignored);
        Accept();
        return;
    }
    CTcpSession* session = m_prepared;
    // Cleared first, or Accept would accept into the socket the started session is using.
    m_prepared = nullptr;
    session->Start();
    Accept();
}

void CTcpServer::RetryLater()
{
    m_retry.expires_after(std::chrono::milliseconds(m_limits.acceptRetryMs));
    m_retry.async_wait([this](const boost::system::error_code& ec) {
        if (!ec)
            Accept();
    });
}

void CTcpServer::Release()
{
    m_stopping.store(true);
    // Closing on the server thread keeps the acceptor and timer to one thread; with both
    // cancelled, run has no work left and returns, which WaitForStop needs.
    boost::asio::post(m_io, [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_retry.cancel();
    });
    WaitForStop();
    {
        // The exclusive lock waits for validation callbacks in progress. A Release made from
        // inside such a callback already holds the shared lock on this thread and would deadlock
        // here, so a depth above zero skips it.
        std::unique_lock<std::shared_mutex> lock(m_link->lock, std::defer_lock);
        if (t_validateDepth == 0)
            lock.lock();
        m_link->notify.store(nullptr);
    }
    ReleaseAll();
    delete this;
}

}  // namespace kvnet::internal

using kvnet::internal::CTcpServer;

ITcpServer* CreateTcpServerEx(ITcpServerNotify& notify, std::uint16_t port, const KVNetLimits* limits)
{
    CTcpServer* server = nullptr;
    try {
        server = new CTcpServer(notify, limits ? *limits : KVNetLimits{});
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!server->Open(port) || !server->StartThread()) {
        // The base destructor releases the prepared session still in the table.
        delete server;
        return nullptr;
    }
    return server;
}

ITcpServer* CreateTcpServer(ITcpServerNotify& notify, std::uint16_t port)
{
    return CreateTcpServerEx(notify, port, nullptr);
}
