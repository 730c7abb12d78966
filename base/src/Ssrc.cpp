/*
 * Takes the low 32 bits of the monotonic clock in microseconds, a value that wraps after about 71
 * minutes.
 */
#include "base/Ssrc.h"

#include <time.h>

std::uint32_t GenerateSSRC()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t us = static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
    return static_cast<std::uint32_t>(us);
}
