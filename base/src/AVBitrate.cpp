/*
 * Averages delivered bytes over the time since the previous reading. OnDeliver adds to a shared
 * counter; GetBitrate and GetKBPS both go through TakeReading, which empties it and restarts the
 * interval, so a call to either takes the bytes from the other.
 */
#include "base/AVBitrate.h"

#include "base/Clock.h"

AVBitrate::AVBitrate() : m_nStartMs(GetTimestamp()) {}

AVBitrate::~AVBitrate() = default;

void AVBitrate::OnDeliver(int bytes)
{
    if (bytes > 0)
        m_nBytes.fetch_add(static_cast<std::uint32_t>(bytes), std::memory_order_relaxed);
}

bool AVBitrate::TakeReading(std::uint32_t& bytes, std::uint32_t& elapsedMs)
{
    const std::uint32_t now = GetTimestamp();
    elapsedMs = now - m_nStartMs.load(std::memory_order_relaxed);
    // No time has passed: keep the bytes for a later reading and avoid dividing by zero.
    if (elapsedMs == 0)
        return false;
    bytes = m_nBytes.exchange(0, std::memory_order_relaxed);
    m_nStartMs.store(now, std::memory_order_relaxed);
    return true;
}

double AVBitrate::GetBitrate()
{
    std::uint32_t bytes = 0;
    std::uint32_t elapsedMs = 0;
    if (!TakeReading(bytes, elapsedMs))
        return 0.0;
    // Bits per millisecond equal kilobits per second.
    return static_cast<double>(bytes) * 8.0 / static_cast<double>(elapsedMs);
}

double AVBitrate::GetKBPS()
{
    std::uint32_t bytes = 0;
    std::uint32_t elapsedMs = 0;
    if (!TakeReading(bytes, elapsedMs))
        return 0.0;
    return static_cast<double>(bytes) / (static_cast<double>(elapsedMs) * 0.001) / 1024.0;
}
