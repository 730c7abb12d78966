/*
 * Binds a listening socket, puts it into the event loop and passes accepted sockets to OnAccept,
 * up to a fixed number per readiness.
 */
#include "snet/TCPListener.h"

#include <cerrno>

#include "LoopInternal.h"
#include "snet/IOEventManager.h"

namespace {
// Accepts per readiness, so that a burst of connections is taken in a few
// cycles rather than one per cycle.
constexpr int kAcceptsPerRead = 64;

bool IsTransientAcceptError(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED || err == EMFILE ||
           err == ENFILE || err == ENOBUFS || err == ENOMEM || err == EPROTO || err == EPERM;
}
}  // namespace

int CTCPListener::OnRead()
{
    int accepted = 0;
    while (accepted < kAcceptsPerRead) {
        SOCKET s = m_socket.Accept();
        if (s == INVALID_SOCKET) {
            // errno matters only if this call accepted nothing: 0 for a transient error, -1 for a
            // lasting one. After one or more accepts the result is 1.
            if (accepted > 0 || IsTransientAcceptError(errno))
                return accepted > 0 ? 1 : 0;
            return -1;
        }
        ++accepted;
        OnAccept(s);
    }
    return 1;
}

bool CTCPListener::Connect(std::uint16_t port)
{
    if (!m_socket.Bind(0, port))
        return false;
    m_socket.SetNoneBlocking(true);
    CIOEventManager::AddIOEvent(m_socket.GetSocket(), this);
    return true;
}

void CTCPListener::ReleaseConnections()
{
    // Unregistered before the close, because the system may give a closed descriptor's number to
    // another socket at once.
    SNetRemoveIOEventIf(m_socket.GetSocket(), this);
    m_socket.Close();
}
