/*
 * Keeps a time in microseconds: a base plus the milliseconds since an anchor while running, the
 * base alone while held.
 */
#include "mediafile/PlaybackClock.h"

#include "base/Clock.h"

namespace mediafile {

std::int64_t CPlaybackClock::NowUs() const
{
    if (!m_running)
        return m_us;
    // Unsigned difference: right across the base clock's wrap.
    const std::uint32_t elapsed = GetTimestamp() - m_wallMs;
    return m_us + static_cast<std::int64_t>(elapsed) * 1000;
}

void CPlaybackClock::Set(std::int64_t us)
{
    m_us = us;
    m_wallMs = GetTimestamp();
}

void CPlaybackClock::Hold()
{
    // Read before the flag drops, or the time run so far would be lost.
    m_us = NowUs();
    m_running = false;
}

void CPlaybackClock::Run()
{
    if (m_running)
        return;
    m_wallMs = GetTimestamp();
    m_running = true;
}

}  // namespace mediafile
