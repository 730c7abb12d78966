#pragma once
// Waits until pred() holds or timeoutMs of real time pass; returns pred().
// KVNet's endpoints call back on their own threads, so polling is all a test
// needs here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace kvnet_test {

inline bool WaitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kvnet_test
