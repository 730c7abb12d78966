#include "WakeFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CWakeFd::CWakeFd() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CWakeFd::~CWakeFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CWakeFd::Signal()
{
    if (m_fd < 0)
        return;
    std::uint64_t one = 1;
    // A full counter is still readable, which is all a waiter needs.
    [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof(one));
}

void CWakeFd::Drain()
{
    if (m_fd < 0)
        return;
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof(value));
}
