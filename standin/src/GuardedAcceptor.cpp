#include "GuardedAcceptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Accept reports the system's errno; compared as such, not through the
// equivalence of error categories.
bool IsOutOfDescriptors(const boost::system::error_code& ec)
{
    if (ec.category() != boost::system::system_category())
        return false;
    const int err = ec.value();
    return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

}  // namespace

CGuardedAcceptor::CGuardedAcceptor(asio::io_context& io, const tcp::endpoint& endpoint, std::string name,
                                   CStandinLog& log, OnAccepted onAccepted)
    : m_acceptor(io, endpoint), m_backOff(io), m_name(std::move(name)), m_log(log), m_onAccepted(std::move(onAccepted))
{
    m_acceptor.non_blocking(true);
    // Programs started by the process that runs the servers (the tests'
    // clients) must not keep the port listening after the servers stop.
    ::fcntl(m_acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    TakeSpare();
}

CGuardedAcceptor::~CGuardedAcceptor()
{
    if (m_spare >= 0)
        ::close(m_spare);
}

void CGuardedAcceptor::TakeSpare()
{
    if (m_spare < 0)
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void CGuardedAcceptor::Start()
{
    Accept();
}

void CGuardedAcceptor::Close()
{
    boost::system::error_code ec;
    m_acceptor.close(ec);
    m_backOff.cancel();
}

std::uint16_t CGuardedAcceptor::Port() const
{
    boost::system::error_code ec;
    auto endpoint = m_acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void CGuardedAcceptor::Accept()
{
    m_acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !m_acceptor.is_open())
            return;
        if (!ec) {
            m_backOffMs = kFirstBackOffMs;
            TakeSpare();
            // A copy in a started program would keep the connection up after
            // the server closed it.
            ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
            m_onAccepted(std::move(socket));
            Accept();
            return;
        }
        if (IsOutOfDescriptors(ec)) {
            OnOutOfDescriptors(ec);
            return;
        }
        // A connection that went away before it was taken, and the like.
        m_log.Once("accept", m_name + " " + ec.message(), m_name + " server: accept failed: " + ec.message());
        Accept();
    });
}

void CGuardedAcceptor::OnOutOfDescriptors(const boost::system::error_code& ec)
{
    m_log.Once("accept", m_name + " " + ec.message(),
               m_name + " server: " + ec.message() + ": new connections are closed until descriptors are free");
    if (ShedWaiting()) {
        // The queue is empty now. While no descriptor is free every accept
        // fails at once, waiting connection or not, so the next one is tried
        // only when a connection waits.
        m_backOffMs = kFirstBackOffMs;
        m_acceptor.async_wait(tcp::acceptor::wait_read, [this](const boost::system::error_code& waitError) {
            if (!waitError && m_acceptor.is_open())
                Accept();
        });
        return;
    }
    m_backOff.expires_after(std::chrono::milliseconds(m_backOffMs));
    m_backOffMs = std::min(m_backOffMs * 2, kMaxBackOffMs);
    m_backOff.async_wait([this](const boost::system::error_code& waitError) {
        if (!waitError && m_acceptor.is_open())
            Accept();
    });
}

bool CGuardedAcceptor::ShedWaiting()
{
    // Bounded, so that a flood of connections cannot keep the thread here.
    for (int i = 0; i < 1024; ++i) {
        if (m_spare < 0)
            return false;
        ::close(m_spare);
        m_spare = -1;
        int fd = ::accept4(m_acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
            ++m_shed;
        }
        TakeSpare();
        if (fd < 0)
            return (err == EAGAIN || err == EWOULDBLOCK) && m_spare >= 0;
    }
    return false;
}
