#pragma once
// Loopback TCP in place of the host's channel, for real VNC programs from
// Debian: CViewerBridge listens where a VNC viewer connects and carries each
// connection as a viewer's framed stream to our server; CServerBridge takes
// our viewer's framed stream and connects it to a VNC server's TCP port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "StreamLink.h"
#include "VncTestSupport.h"

namespace kvvnc::test {

inline int Listen(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline int ConnectTcp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A VNC viewer's TCP connection -> frames -> serverIn; frames from the server
// go to OnServerData.
class CViewerBridge {
public:
    CViewerBridge(std::function<void(const void*, int)> serverIn, int listenFd)
        : m_toServer(std::move(serverIn)),
          m_link(
              CStreamLink::Role::kViewer, [this](const void* d, int n) { m_toServer.Send(d, n); },
              [this](std::uint32_t) {
                  std::lock_guard lock(m_mutex);
                  const int fd = m_accepted;
                  m_accepted = -1;
                  return fd;
              },
              {}),
          m_listen(listenFd)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~CViewerBridge()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        std::lock_guard lock(m_mutex);
        if (m_accepted >= 0)
            ::close(m_accepted);
    }
    void OnServerData(const void* d, int n) { m_link.OnData(d, n); }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            {
                std::lock_guard lock(m_mutex);
                if (m_accepted >= 0)
                    ::close(m_accepted);
                m_accepted = fd;
            }
            m_link.Connect();
        }
    }

    CChannel m_toServer;
    std::mutex m_mutex;
    int m_accepted = -1;
    CStreamLink m_link;
    int m_listen;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Our viewer's frames -> a TCP connection to a VNC server's port.
class CServerBridge {
public:
    CServerBridge(std::function<void(const void*, int)> viewerIn, int port)
        : m_toViewer(std::move(viewerIn)),
          m_link(
              CStreamLink::Role::kServer, [this](const void* d, int n) { m_toViewer.Send(d, n); },
              [port](std::uint32_t) { return ConnectTcp(port); }, {})
    {
        m_link.SetAccepted();
    }
    void OnViewerData(const void* d, int n) { m_link.OnData(d, n); }

private:
    CChannel m_toViewer;
    CStreamLink m_link;
};

}  // namespace kvvnc::test
