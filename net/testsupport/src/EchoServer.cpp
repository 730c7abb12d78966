/*
 * Runs a loopback TCP server on its own thread that sends back whatever its clients send. One poll
 * loop watches a wake pipe, the listener and the connected clients. The destructor writes a byte
 * to the pipe, which ends the loop, and joins the thread before closing the pipe ends the loop
 * polls.
 */
#include "nettest/EchoServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "nettest/LoopbackPort.h"

namespace nettest {

CEchoServer::CEchoServer()
{
    m_listen = ListenTcp(&m_port, 128);
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

CEchoServer::~CEchoServer()
{
    if (m_wake[1] >= 0) {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void CEchoServer::Run()
{
    std::vector<int> clients;
    char buf[65536];
    for (;;) {
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listen.Get(), POLLIN, 0}};
        for (int c : clients)
            fds.push_back({c, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents != 0)
            break;
        // The client list is rebuilt on each pass: a connection left out of alive has just been
        // closed, and a newly accepted one is first polled on the next pass.
        std::vector<int> alive;
        if (fds[1].revents & POLLIN) {
            int c = ::accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                alive.push_back(c);
                ++m_accepted;
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            int c = fds[i].fd;
            if (fds[i].revents == 0) {
                alive.push_back(c);
                continue;
            }
            ssize_t n = ::recv(c, buf, sizeof(buf), 0);
            if (n <= 0 || !WriteAll(c, std::string(buf, static_cast<std::size_t>(n)))) {
                ::close(c);
                continue;
            }
            alive.push_back(c);
        }
        clients = std::move(alive);
    }
    for (int c : clients)
        ::close(c);
}

}  // namespace nettest
