/*
 * Holds the process-wide state behind the test hooks. Tests set it through the ForTest functions.
 * The card layer reads it through CardCallFails, CardFreeRunning and TakeStartBetweenKeys. The two
 * maps and the set are shared under g_lock; the free-running flag is atomic and is read without
 * the lock.
 */
#include "CardHooks.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "capturecard/CardTesting.h"

namespace {

std::mutex g_lock;
std::map<std::string, int, std::less<>> g_failures;
std::map<std::string, int, std::less<>> g_calls;
std::set<int> g_betweenKeys;
std::atomic<bool> g_freeRunning{false};

}  // namespace

bool CardCallFails(std::string_view function)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto count = g_calls.find(function);
    if (count == g_calls.end())
        count = g_calls.emplace(std::string(function), 0).first;
    // Counted before the failure check, so a call that is made to fail is in the count too.
    ++count->second;
    const auto failure = g_failures.find(function);
    if (failure == g_failures.end() || failure->second <= 0)
        return false;
    // Each failure uses up one: after times = 2 two calls fail, and the third finds 0 and goes
    // through.
    --failure->second;
    return true;
}

bool CardFreeRunning()
{
    return g_freeRunning;
}

bool TakeStartBetweenKeys(int channel)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Erasing makes the request one-shot. Two requests for a channel before a take count as one,
    // since the set holds it once.
    return g_betweenKeys.erase(channel) > 0;
}

void SetCardFreeRunningForTest(bool on)
{
    g_freeRunning = on;
}

void SetCardStartBetweenKeysForTest(int channel)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_betweenKeys.insert(channel);
}

void FailCardCallForTest(const std::string& function, int times)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_failures[function] = times;
}

int CardCallCountForTest(const std::string& function)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto count = g_calls.find(function);
    return count == g_calls.end() ? 0 : count->second;
}

void ResetCardTestHooks()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_failures.clear();
    g_calls.clear();
    g_betweenKeys.clear();
    g_freeRunning = false;
}
