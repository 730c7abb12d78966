#pragma once
// The millisecond clock of the suite. Every timeout, resend interval, timer and
// timed wait of the libraries reads it, so that tests can drive time.
#include <cstdint>

#include "base/KVBaseExport.h"

// Milliseconds of a monotonic clock; wraps to 0 after 2^32 ms. Callers treat a
// value lower than a stored one as a wrap.
KVBASE_API std::uint32_t GetTimestamp();
