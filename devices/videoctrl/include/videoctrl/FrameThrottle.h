#pragma once
// The capture graph's frame-rate throttle: samples are accepted on a fixed
// schedule of one per 1000 / rate ms; after a stall, late samples are taken
// back to back until the schedule has caught up with the clock. The due
// time advances by exactly one interval per accepted sample, kept in units
// of 1 / rate ms so that no rounding drifts.
//
// Threads: the streaming thread only.
#include <cstdint>

namespace videoctrl {

class CFrameThrottle {
public:
    // 5 frames per second before a rate is set.
    explicit CFrameThrottle(int fps = 5) { SetRate(fps); }
    void SetRate(int fps);
    // Whether a sample arriving at nowMs (the base clock) is taken.
    bool Accept(std::uint32_t nowMs);

private:
    std::int64_t m_fps = 5;
    bool m_started = false;
    std::uint32_t m_lastNow = 0;
    std::int64_t m_now = 0;  // unwrapped milliseconds since the first sample
    std::int64_t m_due = 0;  // last due time, in 1 / fps ms
};

}  // namespace videoctrl
