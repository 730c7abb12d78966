#pragma once
// The idle rule of the TCP media ends: a link with nothing waiting to be sent
// counts the owner's polls, and on every 11th (senders' keep-alive) or 12th
// (receivers' state) idle poll sends something, so that relays and proxies
// keep the connection. Sending restarts the count.
#include <atomic>
#include <cstdint>

namespace kvmedia {

class CTcpIdle {
public:
    explicit CTcpIdle(std::uint8_t period) : m_period(period) {}

    void Restart() { m_count.store(0); }
    // One idle poll; true when this one is due to send.
    bool Due()
    {
        if (m_count.fetch_add(1) + 1 < m_period)
            return false;
        m_count.store(0);
        return true;
    }

private:
    const std::uint8_t m_period;
    std::atomic<std::uint8_t> m_count{0};
};

}  // namespace kvmedia
