#pragma once
// Two reliable sessions joined by an in-process datagram link that loses,
// duplicates, reorders and delays packets from one seeded pattern, on the
// test clock: each step moves the clock by 1 ms, delivers what is due and
// runs sending passes of both ends as the relay thread would, back to back
// until neither transmits.
//
// Threads: one; the test's.
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "base/TestClock.h"
#include "media/SCTPSession.h"

struct LinkImpairment {
    double loss = 0;       // share of packets lost
    double duplicate = 0;  // share of packets that arrive twice
    double reorder = 0;    // share of packets held back 1 to 8 ms more
    std::uint32_t delayMs = 0;
    std::uint32_t jitterMs = 0;
};

class CLinkEnd : public CSCTPSession {
public:
    std::function<void(const char*, int)> out;
    std::vector<std::string> frames;

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        if (out)
            out(data, len);
    }
};

class CSessionLink {
public:
    CSessionLink(CTestClock& clock, const LinkImpairment& impairment, std::uint32_t seed = 1)
        : m_clock(clock), m_impairment(impairment), m_random(seed)
    {
        a.out = [this](const char* d, int n) { Carry(d, n, true); };
        b.out = [this](const char* d, int n) { Carry(d, n, false); };
        a.Connect();
        b.Connect();
    }

    CLinkEnd a;
    CLinkEnd b;
    int maxInFlight = 0;
    std::uint64_t carried = 0;  // packets put on the link, before loss

    void Step()
    {
        m_clock.Advance(1);
        const std::uint32_t now = m_clock.Now();
        while (!m_queue.empty() && static_cast<std::int32_t>(now - m_queue.top().due) >= 0) {
            Packet p = m_queue.top();
            m_queue.pop();
            (p.toB ? b : a).OnReceivedPacket(p.bytes.data(), static_cast<int>(p.bytes.size()));
        }
        Passes();
    }

    // Sending passes of both ends until neither transmits.
    void Passes()
    {
        for (int i = 0; i < 10000; ++i) {
            const bool sentA = a.DoSendData();
            const bool sentB = b.DoSendData();
            maxInFlight = std::max({maxInFlight, a.GetInFlightCount(), b.GetInFlightCount()});
            if (!sentA && !sentB)
                break;
        }
    }

    // Steps until pred holds; false after maxMs steps.
    bool RunUntil(const std::function<bool()>& pred, std::uint32_t maxMs)
    {
        Passes();
        for (std::uint32_t i = 0; i < maxMs; ++i) {
            if (pred())
                return true;
            Step();
        }
        return pred();
    }

private:
    struct Packet {
        std::uint32_t due;
        std::uint64_t order;
        bool toB;
        std::string bytes;
        bool operator>(const Packet& other) const
        {
            const auto d = static_cast<std::int32_t>(due - other.due);
            return d != 0 ? d > 0 : order > other.order;
        }
    };

    bool Chance(double share) { return share > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < share; }

    std::uint32_t Delay()
    {
        std::uint32_t d = m_impairment.delayMs;
        if (m_impairment.jitterMs)
            d += std::uniform_int_distribution<std::uint32_t>(0, m_impairment.jitterMs)(m_random);
        if (Chance(m_impairment.reorder))
            d += std::uniform_int_distribution<std::uint32_t>(1, 8)(m_random);
        return d;
    }

    void Carry(const char* data, int len, bool fromA)
    {
        ++carried;
        if (Chance(m_impairment.loss))
            return;
        const int copies = Chance(m_impairment.duplicate) ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            m_queue.push({m_clock.Now() + Delay(), m_order++, fromA, std::string(data, static_cast<std::size_t>(len))});
    }

    CTestClock& m_clock;
    LinkImpairment m_impairment;
    std::mt19937 m_random;
    std::uint64_t m_order = 0;
    std::priority_queue<Packet, std::vector<Packet>, std::greater<Packet>> m_queue;
};
