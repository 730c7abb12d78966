#include "snet/UDPReceiver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {
// The largest datagram IPv4 carries fits, so none is ever cut.
constexpr int kDatagramBuffer = 65535;
}  // namespace

CUDPReceiver::CUDPReceiver(CUDPReceiverNotify& notify)
    : m_rNotify(notify), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CUDPReceiver::~CUDPReceiver()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool CUDPReceiver::Connect(std::uint32_t ip, std::uint16_t port)
{
    if (!m_socket.Bind(ip, port, false))
        return false;
    m_ulIP = ip;
    m_bStop.store(false);
    return true;
}

void CUDPReceiver::ReleaseConnections()
{
    // Closing the socket would not wake the receiver: it is told to stop and
    // joined first, and only then is the socket closed.
    m_bStop.store(true);
    if (m_wakeFd >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
    }
    WaitForStop();
    m_socket.Close();
}

std::uint16_t CUDPReceiver::GetPort() const
{
    return m_socket.GetLocalPort();
}

void CUDPReceiver::ThreadProcMain()
{
    std::vector<char> buffer(kDatagramBuffer);
    while (!m_bStop.load()) {
        std::uint32_t ip = 0;
        std::uint16_t port = 0;
        int n = m_socket.ReceivedFrom(buffer.data(), kDatagramBuffer, ip, port);
        if (n > 0) {
            m_rNotify.OnReceivedFrom(buffer.data(), n, m_socket.GetSocket(), ip, port);
            continue;
        }
        // Nothing waiting: sleep until a datagram or the stop request comes,
        // instead of polling the socket every millisecond.
        pollfd fds[2] = {{m_socket.GetSocket(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, m_wakeFd >= 0 ? 2 : 1, m_wakeFd >= 0 ? 100 : 1);
    }
}
