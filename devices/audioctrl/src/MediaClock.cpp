#include "MediaClock.h"

#include "base/Clock.h"

CMediaClock::CMediaClock() : m_last(GetTimestamp()) {}

std::int64_t CMediaClock::NowMs()
{
    std::int64_t last = m_last.load(std::memory_order_acquire);
    for (;;) {
        const std::uint32_t now = GetTimestamp();
        const std::uint32_t step = now - static_cast<std::uint32_t>(last);
        // A reading behind the last one (another thread got there first)
        // shows up as a huge step: keep the last.
        if (step >= 0x80000000u)
            return last;
        const std::int64_t next = last + step;
        if (m_last.compare_exchange_weak(last, next, std::memory_order_acq_rel))
            return next;
    }
}
