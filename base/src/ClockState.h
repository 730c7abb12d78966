#pragma once
// What the clock, its timed waits and the test clock share inside the library.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace kvclock {

struct Waiter {
    std::condition_variable_any* cv;
    bool timed;              // has a limit
    std::uint64_t seenMove;  // the clock's move count when it last looked before blocking
};

struct State {
    // Taken after the waiter's own mutex, never before it: a waiter holds it
    // from its last look at the time until it blocks, so that an Advance
    // cannot slip in between and be missed.
    std::mutex waitMutex;
    std::list<Waiter> waiters;  // under waitMutex
    std::uint64_t epoch = 0;    // under waitMutex; bumped on install/remove
    std::uint64_t moves = 0;    // under waitMutex; bumped whenever the test clock's time changes
    std::atomic<bool> testActive{false};
    std::atomic<std::uint32_t> testNow{0};

    // Held while listeners run, so that a removal waits for a call under way.
    std::mutex listenerMutex;
    std::map<std::uint32_t, std::function<void()>> listeners;  // under listenerMutex
    std::uint32_t nextListener = 1;                            // under listenerMutex
};

State& GetState();
std::uint32_t RealTimestamp();
// Wakes every timed wait; the caller holds waitMutex.
void NotifyWaitersLocked(State& s);
// Runs the clock listeners; the caller holds no lock of the clock.
void NotifyListeners(State& s);

// ClockWaitFor with an extra limit in real time (null: none), for pumps whose
// guard must pass even while a test clock stands still.
bool WaitFor(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs,
             const std::function<bool()>& pred, const std::chrono::steady_clock::time_point* realDeadline);

}  // namespace kvclock
