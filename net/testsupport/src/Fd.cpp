/*
 * Owns one file descriptor: move assignment closes the old one and takes the other's, with -1
 * meaning none held.
 */
#include "nettest/Fd.h"

#include <unistd.h>

namespace nettest {

CFd& CFd::operator=(CFd&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_fd = other.Take();
    }
    return *this;
}

CFd::~CFd()
{
    Reset();
}

int CFd::Take()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void CFd::Reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

}  // namespace nettest
