#pragma once
// The liveness rule every media endpoint shares: silent for more than its
// limit since last heard. A clock that reads earlier than last-heard (stepped
// back) restarts the wait instead of reporting a silence it cannot measure.
#include <atomic>
#include <cstdint>

#include "base/Clock.h"

namespace kvmedia {

inline bool SilentPast(std::atomic<std::uint32_t>& lastHeard, std::uint32_t limitMs)
{
    const std::uint32_t now = GetTimestamp();
    const std::uint32_t last = lastHeard.load();
    if (static_cast<std::int32_t>(now - last) < 0) {
        lastHeard.store(now);
        return false;
    }
    return now - last > limitMs;
}

inline void Heard(std::atomic<std::uint32_t>& lastHeard)
{
    lastHeard.store(GetTimestamp());
}

}  // namespace kvmedia
