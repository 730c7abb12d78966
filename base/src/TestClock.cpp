/*
 * Puts a hand-moved clock in place of the running one through the shared kvclock::State. Changes
 * are made and waiters notified under waitMutex; listeners are called after it is released.
 * Installing and removing the clock advance both epoch and moves, Advance only moves.
 */
#include "base/TestClock.h"

#include <stdexcept>

#include "ClockState.h"

CTestClock::CTestClock(std::uint32_t startMs)
{
    kvclock::State& s = kvclock::GetState();
    {
        std::lock_guard<std::mutex> guard(s.waitMutex);
        // Tested under the same mutex as the store, so two constructors cannot both succeed. The
        // throw leaves the installed clock as it was.
        if (s.testActive.load(std::memory_order_relaxed))
            throw std::logic_error("a test clock is already installed");
        s.testNow.store(startMs, std::memory_order_release);
        s.testActive.store(true, std::memory_order_release);
        ++s.epoch;
        ++s.moves;
        kvclock::NotifyWaitersLocked(s);
    }
    kvclock::NotifyListeners(s);
}

CTestClock::~CTestClock()
{
    kvclock::State& s = kvclock::GetState();
    {
        std::lock_guard<std::mutex> guard(s.waitMutex);
        s.testActive.store(false, std::memory_order_release);
        ++s.epoch;
        ++s.moves;
        kvclock::NotifyWaitersLocked(s);
    }
    kvclock::NotifyListeners(s);
}

std::uint32_t CTestClock::Now() const
{
    return kvclock::GetState().testNow.load(std::memory_order_acquire);
}

void CTestClock::Advance(std::uint32_t ms)
{
    kvclock::State& s = kvclock::GetState();
    {
        std::lock_guard<std::mutex> guard(s.waitMutex);
        // Unsigned addition wraps: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
        s.testNow.store(s.testNow.load(std::memory_order_relaxed) + ms, std::memory_order_release);
        ++s.moves;
        kvclock::NotifyWaitersLocked(s);
    }
    kvclock::NotifyListeners(s);
}

std::size_t CTestClock::TimedWaits() const
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.waitMutex);
    std::size_t n = 0;
    // Only timed waiters whose seenMove matches the latest move count; after Advance, one still
    // carrying an older number is left out.
    for (const kvclock::Waiter& w : s.waiters)
        n += w.timed && w.seenMove == s.moves;
    return n;
}
