/*
 * Drives the far end of a pseudo-terminal for the serial tests. The constructor opens both ends,
 * makes the line raw and then starts watching the slave's node; the read methods poll the
 * non-blocking master, and TakeOpenCount drains the queued watch events. All three descriptors
 * stay open until the destructor, and -1 marks one that was not obtained.
 */
#include "serialtest/PtyPair.h"

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"

namespace kvserialtest {

CPtyPair::CPtyPair()
{
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_path = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Raw from the start: whatever the code under test leaves behind, the
    // master reads the bytes as written.
    termios t{};
    if (::tcgetattr(m_slave, &t) == 0) {
        cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    // The watch starts after the pair's own slave is open, so that open is not counted.
    // Non-blocking mode lets TakeOpenCount stop at an empty queue instead of waiting.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0)
        ::inotify_add_watch(m_inotify, name, IN_OPEN | IN_CLOSE);
}

CPtyPair::~CPtyPair()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

std::vector<std::uint8_t> CPtyPair::Read(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> out;
    // A fixed deadline on the steady clock: bytes arriving in pieces do not extend the wait, and
    // changes to the system time do not affect it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to wait again.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        std::uint8_t buf[4096];
        // Takes no more than is still wanted, so surplus bytes stay queued for a later ReadQuiet.
        // With 260 wanted and 100 here, at most 160 are read.
        const ssize_t n = ::read(m_master, buf, sizeof(buf) < count - out.size() ? sizeof(buf) : count - out.size());
        if (n > 0)
            out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::vector<std::uint8_t> CPtyPair::ReadQuiet(int quietMs)
{
    std::vector<std::uint8_t> out;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // The quiet time starts anew after each piece, so the call lasts as long as data keeps
        // coming with gaps shorter than quietMs.
        if (::poll(&p, 1, quietMs) <= 0)
            return out;
        std::uint8_t buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof(buf));
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

CPtyPair::COpenCount CPtyPair::TakeOpenCount()
{
    COpenCount c;
    if (m_inotify < 0)
        return c;
    // Aligned because the event headers are read in place through a cast pointer.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_inotify, buf, sizeof(buf));
        // An empty queue ends the loop here, as the non-blocking read then returns -1.
        if (n <= 0)
            return c;
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->mask & IN_OPEN)
                ++c.opens;
            if (e->mask & IN_CLOSE)
                ++c.closes;
            // Records vary in size: a name of len bytes may follow the fixed header, so both are
            // skipped to reach the next one.
            p += sizeof(inotify_event) + e->len;
        }
    }
}

bool CPtyPair::SlaveTermios(termios& t) const
{
    return m_slave >= 0 && ::tcgetattr(m_slave, &t) == 0;
}

bool MapSerialPort(const std::wstring& settingsFile, int port, const std::string& device)
{
    return kvini::WritePrivateProfileString(L"SerialPorts", L"COM" + std::to_wstring(port),
                                            std::wstring_view(kvpath::WideFromUtf8(device)), settingsFile);
}

}  // namespace kvserialtest
