#pragma once
// The millisecond clock of the suite. Every timeout, resend interval, timer and
// timed wait of the libraries reads it, so that tests can drive time.
#include <cstdint>
#include <functional>

#include "base/KVBaseExport.h"

// Milliseconds of a monotonic clock; wraps to 0 after 2^32 ms. Callers treat a
// value lower than a stored one as a wrap.
KVBASE_API std::uint32_t GetTimestamp();

// A test clock (base/TestClock.h) drives GetTimestamp. Any thread.
KVBASE_API bool TestClockActive();

// For loops that cannot block in a timed wait of the suite's clock (the
// window toolkit's): fn runs on the thread that moves the test clock, after
// each Advance and when a test clock is installed or removed. It must not
// block; it posts to its loop. RemoveClockListener returns once no call of
// fn is under way. Any thread.
KVBASE_API std::uint32_t AddClockListener(std::function<void()> fn);
KVBASE_API void RemoveClockListener(std::uint32_t id);
