#pragma once
// Waits until predicate() holds, looking every few milliseconds, for at most
// timeoutMs of real time; returns the last result. Tests use it instead of
// sleeping for a guessed time.
#include <cstdint>
#include <functional>

bool WaitUntil(const std::function<bool()>& predicate, std::uint32_t timeoutMs = 5000);
