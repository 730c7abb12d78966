#pragma once
// Time counted on the millisecond tick of the base library's clock, which a
// change of the system clock can move backwards.
#include <cstdint>

namespace snet {

// Milliseconds from start to now. A clock that went backwards restarts the
// count: start becomes now and the answer is 0.
inline std::uint32_t ElapsedSince(std::uint32_t& start, std::uint32_t now)
{
    if (now < start)
        start = now;
    return now - start;
}

}  // namespace snet
