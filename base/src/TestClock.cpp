#include "base/TestClock.h"

#include <stdexcept>

#include "ClockState.h"

CTestClock::CTestClock(std::uint32_t startMs)
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.waitMutex);
    if (s.testActive.load(std::memory_order_relaxed))
        throw std::logic_error("a test clock is already installed");
    s.testNow.store(startMs, std::memory_order_release);
    s.testActive.store(true, std::memory_order_release);
    ++s.epoch;
    kvclock::NotifyWaitersLocked(s);
}

CTestClock::~CTestClock()
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.waitMutex);
    s.testActive.store(false, std::memory_order_release);
    ++s.epoch;
    kvclock::NotifyWaitersLocked(s);
}

std::uint32_t CTestClock::Now() const
{
    return kvclock::GetState().testNow.load(std::memory_order_acquire);
}

void CTestClock::Advance(std::uint32_t ms)
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.waitMutex);
    s.testNow.store(s.testNow.load(std::memory_order_relaxed) + ms, std::memory_order_release);
    kvclock::NotifyWaitersLocked(s);
}

std::size_t CTestClock::TimedWaits() const
{
    kvclock::State& s = kvclock::GetState();
    std::lock_guard<std::mutex> guard(s.waitMutex);
    return s.timedWaits;
}
