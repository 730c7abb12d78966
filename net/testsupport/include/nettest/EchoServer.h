#pragma once
// A loopback TCP server that sends back every byte it receives, on any
// number of connections at once.
#include <atomic>
#include <cstdint>
#include <thread>

#include "nettest/Fd.h"

namespace nettest {

class CEchoServer {
public:
    CEchoServer();
    ~CEchoServer();
    CEchoServer(const CEchoServer&) = delete;
    CEchoServer& operator=(const CEchoServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    int Accepted() const { return m_accepted.load(); }

private:
    void Run();

    CFd m_listen;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

}  // namespace nettest
