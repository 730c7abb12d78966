/*
 * Runs one poll cycle at a time: AddEvent collects sockets, PollingEvents waits and calls
 * OnReadEvent and OnWriteEvent. The set is emptied after each wait, so wishes must be added anew
 * every cycle. Slot 0 of m_fds holds the eventfd through which Wake ends a wait from another
 * thread, and m_index maps a socket to its slot.
 */
#include "snet/IOEventSelect.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
// Errors and hang-ups count as ready for either direction, so that a handler runs and meets the
// failure in its own socket call.
constexpr short kReadReady = POLLIN | POLLERR | POLLHUP | POLLNVAL;
constexpr short kWriteReady = POLLOUT | POLLERR | POLLHUP | POLLNVAL;
}  // namespace

CIOEventSelect::CIOEventSelect() = default;

CIOEventSelect::~CIOEventSelect()
{
    CIOEventSelect::ReleaseConnections();
}

bool CIOEventSelect::Connect()
{
    if (m_wakeFd < 0)
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return false;
    m_fds.reserve(32);
    Reset();
    return true;
}

void CIOEventSelect::ReleaseConnections()
{
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_fds.clear();
    m_index.clear();
}

bool CIOEventSelect::AddEvent(SOCKET s, bool read, bool write)
{
    if (s == INVALID_SOCKET || (!read && !write))
        return false;
    if (m_fds.empty())
        Reset();
    short events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    auto found = m_index.find(s);
    if (found != m_index.end()) {
        // A socket added for reading and later for writing keeps one slot with both flags, and so
        // gets one entry in the ready list.
        m_fds[found->second].events |= events;
        return true;
    }
    m_index.emplace(s, m_fds.size());
    m_fds.push_back(pollfd{s, events, 0});
    return true;
}

void CIOEventSelect::Reset()
{
    m_fds.clear();
    m_index.clear();
    m_fds.push_back(pollfd{m_wakeFd, POLLIN, 0});
}

void CIOEventSelect::Wake()
{
    // The flag is set before m_bWaiting is read, while PollingEvents sets m_bWaiting before it
    // takes the flag. Whichever runs first, one side sees the other; swapping either pair could
    // lose a wake.
    m_bWoken.store(true);
    if (m_bWaiting.load() && m_wakeFd >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
    }
}

void CIOEventSelect::DrainWake()
{
    std::uint64_t value = 0;
    // One read sets the eventfd counter back to 0, however many wakes were written.
    [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &value, sizeof(value));
}

bool CIOEventSelect::PollingEvents(int timeoutMs)
{
    if (m_fds.empty())
        Reset();
    // A wake that came while this cycle was being prepared must not be slept
    // through; one that comes from here on ends the wait.
    m_bWaiting.store(true);
    // A wake that interrupts a wait leaves the flag set, so the following cycle does not sleep
    // either.
    if (m_bWoken.exchange(false))
        timeoutMs = 0;
    int n = ::poll(m_fds.data(), static_cast<nfds_t>(m_fds.size()), timeoutMs);
    m_bWaiting.store(false);
    if (n <= 0) {
        Reset();
        return false;
    }
    if (m_fds[0].revents != 0)
        DrainWake();
    // The handlers may register and remove sockets, so the ready list is
    // taken out before any of them runs.
    m_ready.clear();
    for (std::size_t i = 1; i < m_fds.size(); ++i) {
        if (m_fds[i].revents != 0)
            m_ready.push_back(m_fds[i]);
    }
    Reset();
    bool handled = false;
    for (const pollfd& p : m_ready) {
        // Testing the requested events keeps an error from reaching a handler that did not ask.
        // After OnReadEvent the socket may be gone, so OnWriteEvent has to look it up again.
        if ((p.events & POLLIN) && (p.revents & kReadReady)) {
            if (OnReadEvent(p.fd))
                handled = true;
        }
        if ((p.events & POLLOUT) && (p.revents & kWriteReady)) {
            if (OnWriteEvent(p.fd))
                handled = true;
        }
    }
    return handled;
}
