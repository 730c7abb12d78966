/*
 * Supplies a 32-bit millisecond time that a test clock can replace. Readers take the test time
 * while testActive is set and the system's monotonic clock otherwise; waits and listeners are told
 * of changes through the shared State.
 */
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
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; unsigned
    // subtraction of two readings still gives the elapsed time.
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void NotifyWaitersLocked(State& s)
{
    for (Waiter& w : s.waiters)
        w.cv->notify_all();
}

// A listener must not add or remove listeners: the mutex is held here and is not recursive.
void NotifyListeners(State& s)
{
    std::lock_guard<std::mutex> guard(s.listenerMutex);
    for (auto& [id, fn] : s.listeners)
        fn();
}

}  // namespace kvclock

std::uint32_t GetTimestamp()
{
    kvclock::State& s = kvclock::GetState();
    if (s.testActive.load(std::memory_order_acquire))
        return s.testNow.load(std::memory_order_acquire);
    return kvclock::RealTimestamp();
}

bool TestClockActive()
{
    return kvclock::GetState().testActive.load(std::memory_order_acquire);
}

std::uint32_t AddClockListener(std::function<void()> fn)
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.listenerMutex);
    const std::uint32_t id = s.nextListener++;
    s.listeners.emplace(id, std::move(fn));
    return id;
}

void RemoveClockListener(std::uint32_t id)
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.listenerMutex);
    s.listeners.erase(id);
}
