#pragma once
// The echo processor's millisecond clock: the suite's clock (GetTimestamp,
// which tests drive) widened to 64 bits, so that reference times stay
// ordered across its wrap after 2^32 ms. Any thread; each reading is at
// least the one before.
#include <atomic>
#include <cstdint>

class CMediaClock {
public:
    CMediaClock();
    std::int64_t NowMs();

private:
    std::atomic<std::int64_t> m_last;
};
