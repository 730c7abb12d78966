#include "base/ClockWait.h"

#include <algorithm>

#include "ClockState.h"
#include "base/Clock.h"

namespace kvclock {

namespace {

// Releases and retakes the waiter's mutex and the clock's wait mutex as one,
// so that the condition variable gives both up atomically.
struct BothLocks {
    std::unique_lock<std::mutex>& own;
    std::unique_lock<std::mutex>& clock;
    void lock()
    {
        own.lock();
        clock.lock();
    }
    void unlock()
    {
        clock.unlock();
        own.unlock();
    }
};

}  // namespace

bool WaitFor(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs,
             const std::function<bool()>& pred, const std::chrono::steady_clock::time_point* realDeadline)
{
    if (pred())
        return true;
    if (timeoutMs == 0)
        return false;

    State& s = GetState();
    std::unique_lock<std::mutex> clockLock(s.waitMutex);
    const bool infinite = timeoutMs == kInfiniteWait;
    // seenMove starts one behind: the wait counts as having looked only once
    // it blocks.
    const auto entry = s.waiters.insert(s.waiters.end(), Waiter{&cv, !infinite, s.moves - 1});
    std::uint64_t epoch = s.epoch;
    std::uint32_t start = GetTimestamp();
    clockLock.unlock();

    bool result = false;
    BothLocks both{lock, clockLock};
    for (;;) {
        if (pred()) {
            result = true;
            break;
        }
        clockLock.lock();
        if (s.epoch != epoch) {
            epoch = s.epoch;
            start = GetTimestamp();
        }
        const std::uint32_t elapsed = GetTimestamp() - start;
        const auto realNow = std::chrono::steady_clock::now();
        if ((!infinite && elapsed >= timeoutMs) || (realDeadline && realNow >= *realDeadline)) {
            clockLock.unlock();
            result = pred();
            break;
        }
        entry->seenMove = s.moves;
        if (infinite || s.testActive.load(std::memory_order_acquire)) {
            // Under the test clock only Advance (or a notify) ends the wait.
            if (realDeadline)
                cv.wait_until(both, *realDeadline);
            else
                cv.wait(both);
        } else {
            auto until = realNow + std::chrono::milliseconds(timeoutMs - elapsed);
            if (realDeadline)
                until = std::min(until, *realDeadline);
            cv.wait_until(both, until);
        }
        clockLock.unlock();
    }

    clockLock.lock();
    s.waiters.erase(entry);
    clockLock.unlock();
    return result;
}

}  // namespace kvclock

bool ClockWaitFor(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs,
                  const std::function<bool()>& pred)
{
    return kvclock::WaitFor(cv, lock, timeoutMs, pred, nullptr);
}
