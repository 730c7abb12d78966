#pragma once
// The clock tests drive. While a CTestClock exists, GetTimestamp returns its
// time in every library of the process, and every timed wait and loop timer
// measures that time: Advance moves it and wakes whatever waits on it.
#include <cstddef>
#include <cstdint>

#include "base/KVBaseExport.h"

class KVBASE_API CTestClock {
public:
    // Installs the test clock at startMs; only one may exist at a time
    // (a second one throws std::logic_error).
    explicit CTestClock(std::uint32_t startMs = 1000);
    // Restores the system clock.
    ~CTestClock();
    CTestClock(const CTestClock&) = delete;
    CTestClock& operator=(const CTestClock&) = delete;

    std::uint32_t Now() const;
    // Any thread. The time wraps at 2^32 ms as the real one does.
    void Advance(std::uint32_t ms);
    // Threads blocked in a timed wait of the suite's clock (CEvent::Wait,
    // ClockWaitFor, a loop sleeping until its next timer) that have looked
    // at the time since it last moved. An Advance wakes them and the count
    // drops until each has looked again: a wait whose time is not up blocks
    // anew and counts again, one whose time is up leaves. A test waits for
    // the count it expects before it advances, so the time it moves is
    // measured by those waits, and after it, to see that a wait whose time
    // is not up yet stayed.
    std::size_t TimedWaits() const;
};
