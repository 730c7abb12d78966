#pragma once
#include <cstdint>

#include "base/KVBaseExport.h"

// A 32-bit id for media streams, channels and sessions: the low 32 bits of a
// monotonic microsecond counter, so two calls a microsecond or more apart
// differ. Not a clock: tests that drive time do not change it.
KVBASE_API std::uint32_t GenerateSSRC();
