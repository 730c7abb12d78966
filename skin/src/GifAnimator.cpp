/*
 * Steps through frame numbers and reports each to a callback, on a timer armed anew with each
 * frame's own delay. Pausing does not stop the timer: if it runs out meanwhile, m_due records
 * that, and resuming moves to the next frame at once.
 */
#include "skin/GifAnimator.h"

#include <numeric>

CGifAnimator::CGifAnimator(IThreadLoop& loop, FrameCallback onFrame) : m_loop(loop), m_onFrame(std::move(onFrame)) {}

CGifAnimator::~CGifAnimator()
{
    Stop();
}

bool CGifAnimator::Start(std::vector<std::uint32_t> delaysMs)
{
    Stop();
    if (delaysMs.size() < 2)
        return false;
    // If all delays are zero the frames would follow each other without a wait, so a fixed delay
    // replaces them; the 64-bit sum cannot wrap to zero by overflow.
    if (std::accumulate(delaysMs.begin(), delaysMs.end(), std::uint64_t{0}) == 0)
        delaysMs.assign(delaysMs.size(), kZeroCycleDelayMs);
    m_delays = std::move(delaysMs);
    m_running = true;
    m_paused = false;
    m_due = false;
    m_frame = 0;
    if (m_onFrame)
        m_onFrame(0);
    Schedule();
    return true;
}

void CGifAnimator::Stop()
{
    if (m_timer != 0)
        m_loop.KillTimer(m_timer);
    m_timer = 0;
    m_running = false;
    m_paused = false;
    m_due = false;
}

std::uint32_t CGifAnimator::DelayOf(int frame) const
{
    return frame >= 0 && frame < static_cast<int>(m_delays.size()) ? m_delays[static_cast<size_t>(frame)] : 0;
}

void CGifAnimator::Schedule()
{
    m_timer = m_loop.SetTimer(DelayOf(m_frame), [this] { OnTimer(); }, false);
}

void CGifAnimator::OnTimer()
{
    // This timer is spent. Clearing its ID first lets the check below see whether the callback
    // armed a new one.
    m_timer = 0;
    if (!m_running)
        return;
    if (m_paused) {
        m_due = true;
        return;
    }
    m_frame = (m_frame + 1) % static_cast<int>(m_delays.size());
    if (m_onFrame)
        m_onFrame(m_frame);
    // The callback may call Stop or Start; arming here after a new Start would leave two timers
    // running.
    if (m_running && m_timer == 0)
        Schedule();
}

void CGifAnimator::SetPause(bool pause)
{
    if (!m_running)
        return;
    m_paused = pause;
    if (!pause && m_due) {
        m_due = false;
        OnTimer();
    }
}
