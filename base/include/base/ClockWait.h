#pragma once
// Timed waits on the suite's clock. A wait measured here ends when the test
// clock is advanced past it, so that tests never sleep through a timeout.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/KVBaseExport.h"

// A timeout that never ends (the value the original used for "no limit").
inline constexpr std::uint32_t kInfiniteWait = 0xFFFFFFFFu;

// Waits on cv until pred() holds or timeoutMs of GetTimestamp's clock have
// passed; returns pred() as last seen. lock must hold the mutex that guards
// what pred reads, on entry and on return; whoever makes pred true does so
// under that mutex and then notifies cv. A timeout of 0 only tests pred.
// A wait under way when a test clock is installed or removed starts its time
// again on the new clock.
KVBASE_API bool ClockWaitFor(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                             std::uint32_t timeoutMs, const std::function<bool()>& pred);
