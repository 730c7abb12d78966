/*
 * Works out how much of a notice's height is visible at a given time, with no timer or clock of
 * its own. Advance moves the phase from Waiting through Appearing, Staying and Disappearing to
 * Hidden, while Start, SetHover and Dismiss redirect it. The caller passes in the time, which must
 * come from one and the same millisecond clock.
 */
#include "uibase/NotifierMotion.h"

#include <algorithm>

void CNotifierMotion::Start(const CNotifierTiming& timing, std::int64_t nowMs, int fullHeight)
{
    m_timing = timing;
    m_full = std::max(0, fullHeight);
    // A new notice while the old one is out replaces its text and stays for
    // the new time, without sliding back and out again.
    if (m_phase != NotifierPhase::Hidden && m_visible > 0) {
        // The new notice may be lower than the part already out.
        m_visible = std::min(m_visible, m_full);
        m_fromHeight = m_visible;
        Enter(NotifierPhase::Appearing, nowMs);
        Advance(nowMs);
        return;
    }
    m_visible = 0;
    m_fromHeight = 0;
    Enter(NotifierPhase::Waiting, nowMs);
    Advance(nowMs);
}

void CNotifierMotion::Enter(NotifierPhase phase, std::int64_t nowMs)
{
    m_phase = phase;
    m_phaseStart = nowMs;
}

// A phase starts at the planned end of the one before, not at nowMs, so late ticks add no drift.
// With sliding on, appearTime 100, appearStep 200 and timeToStay 1000, a tick 1250 ms after Start
// passes Waiting at 100 and Appearing at 300, and stops in Staying, which is due to end at 1300.
void CNotifierMotion::Advance(std::int64_t nowMs)
{
    // Each phase may end within one call, so a late tick lands where the
    // motion would be by now.
    for (;;) {
        const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - m_phaseStart);
        switch (m_phase) {
        case NotifierPhase::Hidden:
            m_visible = 0;
            return;
        case NotifierPhase::Waiting:
            if (elapsed < m_timing.appearTime)
                return;
            m_fromHeight = 0;
            Enter(NotifierPhase::Appearing, m_phaseStart + std::max(0, m_timing.appearTime));
            continue;
        case NotifierPhase::Appearing: {
            const int span = m_timing.slide ? m_timing.appearStep : 0;
            if (span <= 0 || elapsed >= span) {
                m_visible = m_full;
                Enter(NotifierPhase::Staying, m_phaseStart + std::max(0, span));
                continue;
            }
            // Going from 40 to 100 with 150 of 300 ms gone: 40 + 60 * 150 / 300 = 70.
            m_visible = m_fromHeight + static_cast<int>((m_full - m_fromHeight) * elapsed / span);
            return;
        }
        case NotifierPhase::Staying:
            m_visible = m_full;
            // A negative timeToStay keeps the notice out until Dismiss.
            if (m_hover || m_timing.timeToStay < 0 || elapsed < m_timing.timeToStay)
                return;
            m_fromHeight = m_full;
            Enter(NotifierPhase::Disappearing, m_phaseStart + m_timing.timeToStay);
            continue;
        case NotifierPhase::Disappearing: {
            const int span = m_timing.slide ? m_timing.disappearStep : 0;
            if (span <= 0 || elapsed >= span) {
                m_visible = 0;
                Enter(NotifierPhase::Hidden, m_phaseStart + std::max(0, span));
                return;
            }
            m_visible = m_fromHeight - static_cast<int>(m_fromHeight * elapsed / span);
            return;
        }
        }
    }
}

void CNotifierMotion::SetHover(bool hover, std::int64_t nowMs)
{
    // Runs with the old hover state on purpose. A notice held past its time by the mouse is still
    // in Staying when the mouse leaves, and so gets its full stay again.
    Advance(nowMs);
    m_hover = hover;
    if (m_phase == NotifierPhase::Staying && !hover) {
        Enter(NotifierPhase::Staying, nowMs);
    } else if (m_phase == NotifierPhase::Disappearing && hover) {
        m_fromHeight = m_visible;
        Enter(NotifierPhase::Appearing, nowMs);
        Advance(nowMs);
    }
}

void CNotifierMotion::Dismiss(std::int64_t nowMs)
{
    Advance(nowMs);
    if (m_phase == NotifierPhase::Hidden || m_phase == NotifierPhase::Disappearing)
        return;
    // Start does not reset this flag, so a leftover one would hold the next notice.
    m_hover = false;
    if (m_phase == NotifierPhase::Waiting) {
        Enter(NotifierPhase::Hidden, nowMs);
        m_visible = 0;
        return;
    }
    m_fromHeight = m_visible;
    Enter(NotifierPhase::Disappearing, nowMs);
    Advance(nowMs);
}
