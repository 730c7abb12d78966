#include "base/Clock.h"

#include <time.h>

#include "ClockState.h"

namespace kvclock {

State& GetState()
{
    // Never destroyed: threads may still wait or read the clock while the
    // process exits.
    static State* state = new State;
    return *state;
}

std::uint32_t RealTimestamp()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void NotifyWaitersLocked(State& s)
{
    for (std::condition_variable_any* cv : s.waiters)
        cv->notify_all();
}

}  // namespace kvclock

std::uint32_t GetTimestamp()
{
    kvclock::State& s = kvclock::GetState();
    if (s.testActive.load(std::memory_order_acquire))
        return s.testNow.load(std::memory_order_acquire);
    return kvclock::RealTimestamp();
}
