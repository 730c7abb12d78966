/*
 * Gives the connector tests a notify object that counts outcomes and keeps the sockets it
 * receives, and a timer for single calls. Reports may come from the group's threads while the test
 * polls, hence the mutex and the atomic counters.
 */
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "snet/ConnectTCPGroup.h"

// Records what a connector reports and owns the sockets it hands over.
class CGroupNotify : public IConnectTCPGroupNotify {
public:
    ~CGroupNotify() override
    {
        for (SOCKET s : sockets)
            ::close(s);
    }
    void OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t ip, std::uint16_t port) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        sockets.push_back(s);
        lastIp = ip;
        lastPort = port;
        // Raised last, so a test that has seen the count change finds the socket, address and port
        // already stored.
        ++connected;
    }
    void OnConnectTCPGroupNotifyFailed() override { ++failed; }

    SOCKET Socket()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sockets.empty() ? INVALID_SOCKET : sockets.front();
    }
    // True after the first report of either kind; a test that expects silence checks that it stays
    // false.
    bool Done() const { return connected.load() + failed.load() > 0; }

    std::mutex mutex;
    std::vector<SOCKET> sockets;
    std::uint32_t lastIp = 0;
    std::uint16_t lastPort = 0;
    std::atomic<int> connected{0};
    std::atomic<int> failed{0};
};

// Milliseconds a call takes, for the promptness checks.
template <typename F>
long long ElapsedMs(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
