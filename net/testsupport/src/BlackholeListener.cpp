/*
 * Opens a listener that never accepts and occupies its queue with one non-blocking connection, so
 * that further connects get no answer. Both descriptors are CFd members, which keep the queue full
 * for the object's lifetime.
 */
#include "nettest/BlackholeListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "nettest/LoopbackPort.h"

namespace nettest {

CBlackholeListener::CBlackholeListener()
{
    // A backlog of 0 holds one connection; the filler takes that place.
    m_listen = ListenTcp(&m_port, 0);
    m_filler = CFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    a.sin_port = htons(m_port);
    ::connect(m_filler.Get(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
    pollfd p{m_filler.Get(), POLLOUT, 0};
    int err = -1;
    // Without a listener, or when poll times out, err keeps its -1 and IsReady reports false.
    if (m_listen && ::poll(&p, 1, 2000) == 1) {
        socklen_t el = sizeof(err);
        ::getsockopt(m_filler.Get(), SOL_SOCKET, SO_ERROR, &err, &el);
    }
    m_ready = err == 0;
}

}  // namespace nettest
