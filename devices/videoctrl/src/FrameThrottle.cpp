#include "videoctrl/FrameThrottle.h"

namespace videoctrl {

void CFrameThrottle::SetRate(int fps)
{
    m_fps = fps > 0 ? fps : 5;
    m_started = false;
}

bool CFrameThrottle::Accept(std::uint32_t nowMs)
{
    if (!m_started) {
        m_started = true;
        m_lastNow = nowMs;
        m_now = 0;
        m_due = 0;
        return true;
    }
    // The clock wraps after 2^32 ms; differences of the raw values do not.
    m_now += static_cast<std::uint32_t>(nowMs - m_lastNow);
    m_lastNow = nowMs;
    if (m_now * m_fps - m_due < 1000)
        return false;
    m_due += 1000;
    return true;
}

}  // namespace videoctrl
