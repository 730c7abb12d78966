// The timing helpers the library exports for the media libraries.
#include <condition_variable>
#include <mutex>

#include "base/Clock.h"
#include "base/ClockWait.h"
#include "base/Ssrc.h"
#include "yt/KVYT.h"

std::uint32_t AVGetTimestamp()
{
    return GetTimestamp();
}

std::uint16_t AVGetLastSequence(std::uint16_t a, std::uint16_t b)
{
    if ((a > b && a - b < 0x8000) || (a < b && b - a > 0x8000))
        return a;
    return b;
}

std::uint32_t AVGenerateSSRC()
{
    return GenerateSSRC();
}

void AVSleep(std::uint32_t milliseconds)
{
    // A wait nobody ends early, measured on the suite's clock.
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock<std::mutex> lock(mutex);
    ClockWaitFor(cv, lock, milliseconds, [] { return false; });
}
