#pragma once
// The round trip of the NAT query from the local relay's socket to a relay
// endpoint and back through its receive thread: the road media takes, for
// the benchmarks that compare a stream with the path it runs on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "media/MediaP2PHook.h"

namespace bench {

inline std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Times the NAT answers the relay hands to the peer-to-peer hook, so that the
// query's round trip takes the same road as the media: out through the local
// relay's socket, back through its receive thread.
class CNatTimer : public IMediaP2PHook {
public:
    std::uint32_t GetLocalUserID() override { return 1; }
    bool OnProbe(std::uint32_t, std::uint32_t, std::uint16_t) override { return false; }
    void OnProbeAnswer(std::uint32_t, std::uint32_t, std::uint16_t) override {}
    void OnNATAnswer(const char*, int, std::uint32_t, std::uint16_t) override
    {
        answered.store(NowNs());
        ++answers;
    }
    void SendNATQuery() override {}
    // The hook stands only while the NAT queries run, before any stream.
    bool IsPeerAddress(std::uint32_t, std::uint16_t) override { return true; }
    bool IsPeerHost(std::uint32_t) override { return true; }
    std::atomic<std::int64_t> answered{0};
    std::atomic<int> answers{0};
};

// Round trips of the NAT query to the endpoint, in milliseconds.
inline std::vector<double> NatRoundTrips(std::uint16_t port, int count)
{
    CNatTimer timer;
    CLocalMCUManager::SetP2PHook(&timer);
    std::vector<double> out;
    const auto query = WriteMcuNatQuery();
    for (int i = 0; i < count; ++i) {
        const int before = timer.answers.load();
        const std::int64_t start = NowNs();
        CLocalMCUManager::Instance()->SendUdpData(query.data(), static_cast<int>(query.size()), 0x7F000001, port);
        if (WaitUntil([&] { return timer.answers.load() > before; }, 1000))
            out.push_back(static_cast<double>(timer.answered.load() - start) / 1e6);
    }
    CLocalMCUManager::SetP2PHook(nullptr);
    return out;
}

}  // namespace bench
