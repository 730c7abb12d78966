#pragma once
// The largest absolute sample since the last reading, kept by the audio
// thread and read (and cleared) by the owner's thread without a lock.
#include <atomic>
#include <cstdlib>

class CPeakMeter {
public:
    // Samples are taken in 16 bits: -32768 counts as 32767 would not, so
    // it does not raise the peak.
    void Add(const short* pcm, int samples)
    {
        int peak = 0;
        for (int i = 0; i < samples; ++i) {
            const int value = pcm[i] == -32768 ? 0 : std::abs(static_cast<int>(pcm[i]));
            if (value > peak)
                peak = value;
        }
        int held = m_peak.load(std::memory_order_relaxed);
        while (peak > held && !m_peak.compare_exchange_weak(held, peak, std::memory_order_relaxed)) {
        }
    }
    int Take() { return m_peak.exchange(0, std::memory_order_relaxed); }

private:
    std::atomic<int> m_peak{0};
};
