#pragma once
// Waits until pred() holds or timeoutMs of real time pass; returns pred().
// For tests that run no base-library loop on their thread (KVNet's: that
// library links no library of the suite, and its endpoints call back on
// threads of their own), so polling is all they need. Tests that pump a
// CHeadlessLoop use base/testing/WaitUntil.h instead.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace nettest {

inline bool WaitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nettest
