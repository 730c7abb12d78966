/*
 * Plays the far end of a TCP connection for a test, following either a list of steps or a handler
 * function. One thread accepts connections and serves each to its end before taking the next,
 * running the script from its first step each time. The test's thread reads the recorded bytes and
 * counts under m_mutex, and lets WaitRelease steps go on through Release. Waits for the network
 * also watch a wake pipe, so the destructor can end them.
 */
#include "nettest/ScriptedPeer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "nettest/LoopbackPort.h"

namespace nettest {

CScriptedPeer::CScriptedPeer(std::vector<Step> script) : m_script(std::move(script))
{
    Start();
}

CScriptedPeer::CScriptedPeer(Handler handler) : m_handler(std::move(handler))
{
    Start();
}

void CScriptedPeer::Start()
{
    m_listen = ListenTcp(&m_port, 16);
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

CScriptedPeer::~CScriptedPeer()
{
    // The order matters: m_stop must be set before Release, so that a script woken from
    // WaitRelease sees it and returns. The byte in the pipe then ends any wait in poll, and only
    // after the join may the pipe be closed.
    m_stop.store(true);
    Release();
    char c = 0;
    [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Returns a copy taken under the lock, as the serving thread may still be appending. An index with
// no connection gives an empty string.
std::string CScriptedPeer::Received(int i)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return i >= 0 && static_cast<std::size_t>(i) < m_received.size() ? m_received[i] : std::string();
}

int CScriptedPeer::Connections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_received.size());
}

int CScriptedPeer::ClosedByOtherSide()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void CScriptedPeer::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing here sets the flag back, so one Release also lets later WaitRelease steps and
        // later connections pass without waiting.
        m_bReleased = true;
    }
    m_released.notify_all();
}

bool CScriptedPeer::WaitReadable(int fd)
{
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake byte is never read out of the pipe, so once it is written every later call also
        // returns false. It is checked first, so stopping wins over waiting data.
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents != 0)
            return true;
    }
}

void CScriptedPeer::Run()
{
    while (!m_stop.load()) {
        if (!WaitReadable(m_listen.Get()))
            return;
        int fd = ::accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::size_t index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The slot is made on accept, so Connections counts a connection before it has sent
            // anything, and Received uses the same order of arrival.
            index = m_received.size();
            m_received.emplace_back();
        }
        // With a handler nothing is recorded here, so Received gives an empty string for such a
        // connection.
        if (m_handler) {
            CFd connection(fd);
            m_handler(connection);
        } else {
            Serve(fd, index);
            ::close(fd);
        }
    }
}

// Runs the script on one connection; a return at any point leaves the closing to Run. Only the two
// Expect kinds record bytes; what hold reads is not kept.
void CScriptedPeer::Serve(int fd, std::size_t index)
{
    auto record = [&](const char* p, std::size_t n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received[index].append(p, n);
    };
    auto otherSideClosed = [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_closed;
    };
    char buf[65536];
    // Reads (and with echo sends back) until the other side closes or the
    // peer stops.
    auto hold = [&](bool echo) {
        for (;;) {
            if (!WaitReadable(fd))
                return;
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0) {
                otherSideClosed();
                return;
            }
            if (echo && !WriteAll(fd, std::string(buf, static_cast<std::size_t>(n))))
                return;
        }
    };
    std::string seen;
    for (const Step& step : m_script) {
        switch (step.kind) {
        case Step::Kind::Expect: {
            std::size_t got = 0;
            while (got < step.count) {
                if (!WaitReadable(fd))
                    return;
                // Never asks for more than the step still needs, so bytes beyond it wait for the
                // next step. A count of 70000 takes at most 65536 in the first recv and leaves the
                // rest to later ones.
                ssize_t n = ::recv(fd, buf, std::min(sizeof(buf), step.count - got), 0);
                if (n <= 0) {
                    otherSideClosed();
                    return;
                }
                record(buf, static_cast<std::size_t>(n));
                got += static_cast<std::size_t>(n);
            }
            break;
        }
        case Step::Kind::ExpectUntil: {
            // Cleared so that bytes from an earlier step cannot complete this match. Reading goes
            // one byte at a time to leave what follows the marker in the socket.
            seen.clear();
            while (seen.size() < step.bytes.size() ||
                   seen.compare(seen.size() - step.bytes.size(), step.bytes.size(), step.bytes) != 0) {
                if (!WaitReadable(fd))
                    return;
                char c;
                ssize_t n = ::recv(fd, &c, 1, 0);
                if (n <= 0) {
                    otherSideClosed();
                    return;
                }
                record(&c, 1);
                seen += c;
            }
            break;
        }
        case Step::Kind::Send: {
            // A chunk of 0 sends everything in one piece; 10 bytes with a chunk of 4 go out as 4,
            // 4 and 2.
            const std::size_t chunk = step.chunk == 0 ? step.bytes.size() : step.chunk;
            for (std::size_t at = 0; at < step.bytes.size(); at += chunk) {
                if (!WriteAll(fd, step.bytes.substr(at, chunk)))
                    return;
                // A pause long enough for each piece to leave as a segment of
                // its own and be read on its own.
                if (step.chunk != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            break;
        }
        case Step::Kind::WaitRelease: {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested before sleeping, so a Release that came earlier is not
            // missed.
            m_released.wait(lock, [this] { return m_bReleased; });
            if (m_stop.load())
                return;
            break;
        }
        case Step::Kind::Close:
            return;
        case Step::Kind::Hold:
        case Step::Kind::Echo:
            hold(step.kind == Step::Kind::Echo);
            return;
        }
    }
    // Script done: keep the connection until the other side closes it.
    hold(false);
}

}  // namespace nettest
