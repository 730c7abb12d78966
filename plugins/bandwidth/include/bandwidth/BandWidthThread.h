#pragma once
// One direction of the bandwidth test against a media relay: one TCP
// connection, the eight-byte exchange (mode, 0 both ways, big-endian), then
// five seconds of 1036-byte blocks sent (mode 2000, upstream) or received
// (2001, downstream), reported as readings of at least a second each and
// an average over the time measured.
//
// Threads: Start, Stop and the readers on the owner's thread; the test runs
// on the thread's own and reports each stage through the owner's token, in
// order, as (stage, value).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "base/Thread.h"
#include "base/ThreadLoop.h"
#include "syncsocket/SyncSocket.h"

enum EBandWidthStage {
    kBandWidthConnecting = 0,
    kBandWidthConnected = 1,
    kBandWidthConnectFailed = 2,
    kBandWidthVerified = 3,
    kBandWidthVerifyFailed = 4,
    kBandWidthReading = 5,   // bits moved in the last interval of 1000 ms or more
    kBandWidthFinished = 6,  // the average in bits per second
};

inline constexpr int kBandWidthUpstream = 2000;
inline constexpr int kBandWidthDownstream = 2001;

class CBandWidthThread : public CThread {
public:
    using Progress = std::function<void(int stage, std::uint64_t value)>;

    // testMs: how long a direction runs; seconds: each socket wait's slice.
    CBandWidthThread(CLoopToken& owner, Progress progress, std::uint32_t testMs = 5000, int seconds = 15);
    ~CBandWidthThread() override;

    // False for a mode other than 2000 or 2001 or an empty address.
    bool Start(const std::string& ip, std::uint16_t port, int mode);
    // Ends a wait of the test at once, waits for the thread, then closes the
    // socket.
    void Stop();

    int Mode() const { return m_mode; }
    // Read after stage 6.
    std::uint64_t Minimum() const { return m_min.load(); }
    std::uint64_t Maximum() const { return m_max.load(); }

private:
    void ThreadProcMain() override;
    void Post(int stage, std::uint64_t value);
    void Keep(std::uint64_t reading);

    CLoopToken& m_owner;
    const Progress m_progress;
    const std::uint32_t m_testMs;
    const int m_seconds;
    std::atomic<bool> m_stop{false};
    CSyncSocket m_socket{ESliceTimeout::WaitAgain};
    std::string m_ip;
    std::uint16_t m_port = 0;
    int m_mode = 0;
    std::atomic<std::uint64_t> m_max{0};
    std::atomic<std::uint64_t> m_min{UINT64_MAX};
};
