#pragma once
// What the relay holds for its peers in all: queued frames, frames being
// reassembled, held out-of-order packets and whiteboard stores. Every holder
// takes its bytes here before keeping them and gives them back when it lets
// go, so that no crowd of peers can push the relay past its cap.
//
// Threads: the relay's I/O thread only.
#include <cstdint>

class CRelayMemory {
public:
    explicit CRelayMemory(std::uint64_t cap) : m_cap(cap) {}

    // False (and nothing taken) when n more bytes would pass the cap.
    bool Take(std::uint64_t n)
    {
        if (n > m_cap - m_held) {
            ++m_refused;
            return false;
        }
        m_held += n;
        if (m_held > m_peak)
            m_peak = m_held;
        return true;
    }
    void Give(std::uint64_t n) { m_held -= n > m_held ? m_held : n; }

    std::uint64_t Held() const { return m_held; }
    std::uint64_t Peak() const { return m_peak; }
    std::uint64_t Cap() const { return m_cap; }
    std::uint64_t Refused() const { return m_refused; }

private:
    std::uint64_t m_cap;
    std::uint64_t m_held = 0;
    std::uint64_t m_peak = 0;
    std::uint64_t m_refused = 0;
};
