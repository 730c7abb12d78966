/*
 * Carries bytes between a local stream socket and numbered frames on a channel. The pump thread in
 * Run turns what it reads into kData frames, while OnData parses incoming frames and OnFrame
 * opens, feeds or retires the socket. m_mutex guards the connection state both sides share, and a
 * byte in the wake pipe makes the pump look at that state again. Frames are matched by connection
 * number, where 0 means none, so leftovers of a replaced connection are dropped.
 */
#include "StreamLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace kvvnc {
namespace {

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // error return instead of a SIGPIPE that would end the process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

// Closed when the last user lets go; shut down at once when retired, so the
// RFB end behind it sees the end even while a write still holds it.
struct CStreamLink::Socket {
    explicit Socket(int f) : fd(f) {}
    ~Socket() { ::close(fd); }
    int fd;
};

CStreamLink::CStreamLink(Role role, SendFn send, OpenFn open, EndFn end)
    : m_role(role), m_send(std::move(send)), m_open(std::move(open)), m_end(std::move(end))
{
    // Numbers start at random, so a viewer made again never reuses the
    // number of a connection the server still holds.
    std::random_device rd;
    // The low bit is set so that the first number is never 0.
    m_nextConn = rd() | 1u;
    // Non-blocking, so a full pipe cannot hold up Wake and the drain loop in Run ends. Without a
    // pipe the descriptors stay -1, which poll ignores, and the pump relies on its 200 ms timeout.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

CStreamLink::~CStreamLink()
{
    m_stop = true;
    Wake();
    m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        RetireLocked();
    }
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void CStreamLink::Wake()
{
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &c, 1);
    }
}

void CStreamLink::Send(const std::vector<std::uint8_t>& frame)
{
    // The pump and the channel's threads both send, and the lock keeps their calls apart. The
    // kOpen answer is sent with m_mutex held, so m_send must not call straight back into a method
    // that takes it.
    std::lock_guard lock(m_sendMutex);
    m_send(frame.data(), static_cast<int>(frame.size()));
}

void CStreamLink::RetireLocked()
{
    // A writer may still hold the socket, so reset alone might not close it. The shutdown makes a
    // blocked send fail, and the descriptor is closed only when the last holder is done.
    if (m_socket)
        ::shutdown(m_socket->fd, SHUT_RDWR);
    m_socket.reset();
    m_conn = 0;
}

void CStreamLink::SetAccepted()
{
    std::lock_guard lock(m_mutex);
    m_accepted = true;
}

void CStreamLink::Connect()
{
    std::uint32_t conn;
    {
        std::lock_guard lock(m_mutex);
        RetireLocked();
        // m_pending is set before the frame leaves, so even a very quick kAck finds its number.
        // After 0xFFFFFFFF the counter wraps to 0 and is moved on to 1.
        conn = m_pending = m_nextConn++;
        if (m_nextConn == 0)
            m_nextConn = 1;
        m_lastOpenMs = NowMs();
    }
    Send(MakeFrame(FrameType::kOpen, conn));
    Wake();
}

void CStreamLink::Drop()
{
    std::lock_guard lock(m_mutex);
    RetireLocked();
    // Stops the resending in Run and makes a late kAck count for nothing.
    m_pending = 0;
}

std::uint32_t CStreamLink::Current() const
{
    std::lock_guard lock(m_mutex);
    return m_conn;
}

void CStreamLink::OnData(const void* data, int len)
{
    if (len <= 0)
        return;
    // Frames of one channel come in order; the reader is not shared.
    std::lock_guard lock(m_readMutex);
    m_reader.Feed(data, static_cast<std::size_t>(len),
                  [this](FrameType t, std::uint32_t c, const std::uint8_t* p, std::size_t n) { OnFrame(t, c, p, n); });
}

void CStreamLink::OnFrame(FrameType type, std::uint32_t conn, const std::uint8_t* p, std::size_t n)
{
    if (conn == 0)
        return;
    std::unique_lock lock(m_mutex);
    if (m_role == Role::kServer && !m_accepted)
        return;
    switch (type) {
    case FrameType::kOpen: {
        if (m_role != Role::kServer)
            return;
        // Data from the viewer proves it got the answer, so this is a late repeat. Starting afresh
        // would cut a working session.
        if (conn == m_conn && m_farSpoke) {
            lock.unlock();
            Send(MakeFrame(FrameType::kAck, conn));
            return;
        }
        // A new number, or the same one asked again before the viewer said
        // anything: the answer or the server's first bytes were lost, so the
        // connection starts afresh.
        RetireLocked();
        // Runs under m_mutex, so m_open must not call back into the link. On refusal no kAck goes
        // out and the viewer keeps asking.
        const int fd = m_open(conn);
        if (fd < 0)
            return;
        // The answer goes out before the first byte of the new connection.
        Send(MakeFrame(FrameType::kAck, conn));
        m_socket = std::make_shared<Socket>(fd);
        m_conn = conn;
        m_farSpoke = false;
        lock.unlock();
        Wake();
        return;
    }
    case FrameType::kAck: {
        if (m_role != Role::kViewer || conn != m_pending)
            return;
        // Cleared first, so a second kAck for a repeated kOpen is ignored. If m_open then fails,
        // nothing is retried until Connect is called again.
        m_pending = 0;
        const int fd = m_open(conn);
        if (fd < 0)
            return;
        m_socket = std::make_shared<Socket>(fd);
        m_conn = conn;
        m_farSpoke = false;
        m_openedMs = NowMs();
        lock.unlock();
        Wake();
        return;
    }
    case FrameType::kData: {
        if (conn != m_conn || !m_socket)
            return;
        m_farSpoke = true;
        // The copy keeps the descriptor open while the write runs without m_mutex; a slow local
        // reader would otherwise block the pump and Drop.
        auto socket = m_socket;
        lock.unlock();
        if (!WriteAll(socket->fd, p, n)) {
            // The local end is gone; the pump reports it.
            Wake();
        }
        return;
    }
    case FrameType::kClose: {
        if (conn != m_conn)
            return;
        RetireLocked();
        lock.unlock();
        // Called without m_mutex, so the owner may call Connect or Drop from it.
        if (m_end)
            m_end(conn);
        return;
    }
    }
}

void CStreamLink::Run()
{
    std::vector<std::uint8_t> buf(kMaxPayload);
    while (!m_stop) {
        std::shared_ptr<Socket> socket;
        std::uint32_t conn = 0;
        std::uint32_t resend = 0;
        bool silent = false;
        {
            std::lock_guard lock(m_mutex);
            socket = m_socket;
            conn = m_conn;
            silent = m_role == Role::kViewer && socket && !m_farSpoke && NowMs() - m_openedMs >= kSilentStartMs;
            if (m_pending && NowMs() - m_lastOpenMs >= 1000) {
                resend = m_pending;
                m_lastOpenMs = NowMs();
            }
        }
        if (resend)
            Send(MakeFrame(FrameType::kOpen, resend));
        if (silent) {
            if (m_restart)
                m_restart();
            else
                Connect();
            // An owner that wants no new connection leaves none running.
            std::lock_guard lock(m_mutex);
            if (m_socket == socket)
                RetireLocked();
            continue;
        }
        // The timeout also bounds how late the resend and silence checks run. With no socket the
        // second entry is -1 and only the pipe is watched.
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {socket ? socket->fd : -1, POLLIN, 0}};
        ::poll(fds, 2, 200);
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (!socket || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t r = ::recv(socket->fd, buf.data(), buf.size(), MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        bool current;
        {
            std::lock_guard lock(m_mutex);
            // The connection may have been replaced since the snapshot. Its bytes are then
            // dropped, and its end is not reported a second time.
            current = socket == m_socket;
            if (current && r <= 0)
                RetireLocked();
        }
        if (!current)
            continue;
        if (r > 0) {
            Send(MakeFrame(FrameType::kData, conn, buf.data(), static_cast<std::size_t>(r)));
        } else {
            Send(MakeFrame(FrameType::kClose, conn));
            if (m_end)
                m_end(conn);
        }
    }
}

}  // namespace kvvnc
