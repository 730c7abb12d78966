#pragma once
// For test programs of every module: wait until something holds instead of
// sleeping a fixed time. The limit is real time, so a test ends even while
// its test clock stands still.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"

// Pumps loop (its calls and timers run on this thread meanwhile) until pred()
// holds or timeoutMs pass; returns pred().
inline bool WaitUntil(CHeadlessLoop& loop, const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000)
{
    return loop.RunUntil(pred, timeoutMs);
}

// Waits until pred() holds or timeoutMs pass; returns pred(). When the calling
// thread's current loop is a CHeadlessLoop it is pumped meanwhile, so that
// calls posted back to the test thread get to run.
inline bool WaitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000)
{
    if (auto* loop = dynamic_cast<CHeadlessLoop*>(GetCurrentThreadLoop()))
        return loop->RunUntil(pred, timeoutMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
