#pragma once
// What the clock, its timed waits and the test clock share inside the library.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace kvclock {

struct State {
    // Taken after the waiter's own mutex, never before it: a waiter holds it
    // from its last look at the time until it blocks, so that an Advance
    // cannot slip in between and be missed.
    std::mutex waitMutex;
    std::list<std::condition_variable_any*> waiters;  // under waitMutex
    std::uint64_t epoch = 0;                          // under waitMutex; bumped on install/remove
    std::size_t timedWaits = 0;                       // under waitMutex; waits with a limit
    std::atomic<bool> testActive{false};
    std::atomic<std::uint32_t> testNow{0};
};

State& GetState();
std::uint32_t RealTimestamp();
// Wakes every timed wait; the caller holds waitMutex.
void NotifyWaitersLocked(State& s);

// ClockWaitFor with an extra limit in real time (null: none), for pumps whose
// guard must pass even while a test clock stands still.
bool WaitFor(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs,
             const std::function<bool()>& pred, const std::chrono::steady_clock::time_point* realDeadline);

}  // namespace kvclock
