/*
 * Runs one accepted connection: received bytes go through CFrame to the OnValidate and
 * OnReceivedFrame overrides, while the pump writes what SendData queues. Start must follow the
 * accept that filled the socket, and from then on the reads, the validation timer and closing
 * belong to the session thread. Close cancels the pending work so that the thread's run can
 * return, and Release waits for that before it deletes the object.
 */
#include "TcpSession.h"

#include <mutex>

#include "Reaper.h"

namespace kvnet::internal {
namespace {

constexpr std::size_t kReceiveSize = 65535;

}  // namespace

CTcpSession::CTcpSession(std::shared_ptr<CServerLink> link, const KVNetLimits& limits)
    : CFrame(limits.maxRecordLength),
      m_link(std::move(link)),
      m_validateTimeoutMs(limits.validateTimeoutMs),
      m_sendBufferBytes(limits.sendBufferBytes),
      m_io(1),
      m_socket(m_io),
      m_validateTimer(m_io),
      m_receive(kReceiveSize),
      m_pump(m_socket, *this, m_outstanding, [this] { Close(); })
{
}

CTcpSession::~CTcpSession()
{
    Uncount();
}

bool CTcpSession::Start()
{
    // Raised on the server thread before its next accept, so the limit check there already
    // includes this connection.
    m_link->unvalidated.fetch_add(1);
    m_counted = true;
    m_started.store(true);
    boost::system::error_code noPeer;
    const auto remote = m_socket.remote_endpoint(noPeer);
    if (!noPeer && remote.address().is_v4())
        m_remoteIp.store(remote.address().to_v4().to_uint());
    boost::system::error_code ignored;
    // As the client's: no short frame waits for the peer's acknowledgement.
    m_socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    if (m_sendBufferBytes)
        m_socket.set_option(boost::asio::socket_base::send_buffer_size(static_cast<int>(m_sendBufferBytes)), ignored);
    // Counts the read about to be armed. It is armed before the thread starts because run returns
    // at once when the service has no work.
    ++m_outstanding;
    StartRead();
    if (m_validateTimeoutMs) {
        // A peer that connects and never validates would otherwise hold a
        // thread and a descriptor for ever.
        m_validateTimer.expires_after(std::chrono::milliseconds(m_validateTimeoutMs));
        m_validateTimer.async_wait([this](const boost::system::error_code& ec) {
            if (!ec && !IsValidated())
                Close();
        });
    }
    if (StartThread()) {
        m_own.StartFinished();
        return true;
    }
    // Without a thread, finish here what the thread would have run, so that
    // IsClosed turns true and DoCheck can release the session.
    Close();
    // Delivers the cancelled read's handler, which takes m_outstanding from 1 back to 0.
    m_io.run();
    m_own.StartFinished();
    return false;
}

void CTcpSession::ThreadProcMain()
{
    m_own.Enter();
    m_io.run();
    Close();
}

void CTcpSession::StartRead()
{
    m_socket.async_read_some(boost::asio::buffer(m_receive),
                             [this](const boost::system::error_code& ec, std::size_t n) {
                                 --m_outstanding;
                                 if (m_closed.load())
                                     return;
                                 if (ec || !OnReceivedData(m_receive.data(), static_cast<int>(n))) {
                                     Close();
                                     return;
                                 }
                                 // A callback within OnReceivedData may have released the session,
                                 // which closes it on this thread; no further read is counted or
                                 // armed then.
                                 if (m_closed.load())
                                     return;
                                 ++m_outstanding;
                                 StartRead();
                             });
}

bool CTcpSession::OnValidate(std::uint32_t type, const void* data, int len)
{
    if (m_released.load() || m_closed.load())
        return false;
    bool accepted = false;
    {
        // Marks this thread as holding the shared lock, for a server Release made from the
        // callback. While the lock is held, a Release on another thread cannot clear the notify.
        ++t_validateDepth;
        std::shared_lock<std::shared_mutex> lock(m_link->lock);
        if (ITcpServerNotify* notify = m_link->notify.load())
            accepted = notify->OnTcpSessionNotifyValidate(this, type, data, len);
        --t_validateDepth;
    }
    if (!accepted) {
        Close();
        return false;
    }
    Uncount();
    m_validateTimer.cancel();
    // The callback may have accepted the peer and still released this session, so acceptance alone
    // does not let reading go on.
    return !m_closed.load();
}

bool CTcpSession::OnReceivedFrame(const char* data, int len)
{
    if (m_released.load() || m_closed.load())
        return false;
    ITcpSessionNotify* notify = m_notify.load();
    // Frames that arrive before SetNotify are dropped without closing the session.
    if (!notify)
        return true;
    if (!notify->OnTcpSessionNotifyReceivedFrame(data, len)) {
        Close();
        return false;
    }
    return !m_closed.load();
}

void CTcpSession::SendData(const char* data, int len, bool raw)
{
    if (!m_started.load() || m_closed.load())
        return;
    m_pump.Send(data, len, raw);
}

void CTcpSession::Uncount()
{
    // Validation, Close and the destructor all come here; the flag makes a session that validates
    // and later closes take 1 off the shared count, not 2.
    if (!m_counted)
        return;
    m_counted = false;
    m_link->unvalidated.fetch_sub(1);
}

void CTcpSession::Close()
{
    if (m_closed.load())
        return;
    m_pump.Stop();
    boost::system::error_code ignored;
    m_socket.close(ignored);
    m_validateTimer.cancel();
    Flush();
    Uncount();
    // Set last, so that whoever sees the session closed finds the socket shut and its place in the
    // count given back.
    m_closed.store(true);
}

void CTcpSession::Release()
{
    m_released.store(true);
    // A thread cannot wait for its own end, so a release from a session callback closes now and
    // leaves the waiting and the deletion to DeferRelease.
    if (m_own.IsCurrent()) {
        Close();
        DeferRelease([this] {
            if (m_started.load())
                m_own.WaitStartFinished();
            WaitForStop();
            delete this;
        });
        return;
    }
    // A session never started (the one the next accept would fill) has no
    // thread to wait for.
    if (m_started.load())
        m_own.WaitStartFinished();
    // Close runs on the session thread, the one using the socket. For a session never started
    // nothing runs this handler, and destruction closes the socket instead.
    boost::asio::post(m_io, [this] { Close(); });
    WaitForStop();
    delete this;
}

}  // namespace kvnet::internal
