/*
 * Builds a listener that never accepts and fills its queue with a connection of its own, so that
 * later connects hang. The filler must stay open as long as the listener, so both are closed only
 * in the destructor.
 */
#include "nettest/BlackholeListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "nettest/LoopbackPort.h"

namespace nettest {

CBlackholeListener::CBlackholeListener()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // A backlog of 0 holds one connection; the filler takes that place.
    ::listen(m_listen, 0);
    // Binding to port 0 let the system choose; this writes the real port into a, which the
    // filler's connect then uses.
    socklen_t len = sizeof(a);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(m_filler, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    pollfd p{m_filler, POLLOUT, 0};
    // Stays -1 when poll times out, so only a filler that really connected makes the listener
    // ready.
    int err = -1;
    if (::poll(&p, 1, 2000) == 1) {
        socklen_t el = sizeof(err);
        ::getsockopt(m_filler, SOL_SOCKET, SO_ERROR, &err, &el);
    }
    m_ready = err == 0;
}

CBlackholeListener::~CBlackholeListener()
{
    ::close(m_filler);
    ::close(m_listen);
}

}  // namespace nettest
