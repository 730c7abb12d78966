#pragma once
// The clock of one writer: milliseconds since the writer was made, read from
// the suite's clock. Every time in a recording comes from it. A reading below
// the previous one (the 32-bit millisecond counter wrapped) adds nothing, so
// the total never runs backwards.
//
// Threads: any; readings are serialised by the clock's lock.
#include <cstdint>

#include "base/CritSec.h"

namespace kvrecord {

class CRecordClock {
public:
    CRecordClock();
    std::uint32_t GetTime();

private:
    CCritSec m_lock;
    std::uint32_t m_previous;
    std::uint32_t m_total = 0;
};

}  // namespace kvrecord
