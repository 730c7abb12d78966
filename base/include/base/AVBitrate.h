#pragma once
// A byte-rate meter on the suite's clock (GetTimestamp). One thread may count
// while another reads; a reading restarts the count.
#include <atomic>
#include <cstdint>

#include "base/KVBaseExport.h"

class KVBASE_API AVBitrate {
public:
    AVBitrate();
    virtual ~AVBitrate();

    // Any thread. Negative counts are ignored.
    void OnDeliver(int bytes);
    // Kilobits per second since the last reading (bytes x 8 / elapsed ms).
    // When no millisecond has passed: 0, and the count goes on.
    double GetBitrate();
    // Kilobytes (1024 bytes) per second since the last reading, with the same
    // rule and restart.
    double GetKBPS();

private:
    // Takes the count and the elapsed milliseconds and restarts both; false
    // (nothing taken) when no millisecond has passed.
    bool TakeReading(std::uint32_t& bytes, std::uint32_t& elapsedMs);

    std::atomic<std::uint32_t> m_nBytes{0};
    std::atomic<std::uint32_t> m_nStartMs;
};
