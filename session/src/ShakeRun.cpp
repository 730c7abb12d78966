/*
 * Moves a window through a precomputed list of positions, one timer tick at a time. Start builds
 * the list and RunFrom walks it, re-arming the timer with the next index until the list ends or
 * m_running is cleared. Timer and end report both go through m_token, so cancelling it drops
 * whatever is pending.
 */
#include "ShakeRun.h"

std::vector<CShakeRun::Step> CShakeRun::Steps(CPoint o)
{
    const int d = kStep;
    std::vector<Step> steps;
    for (int pass = 0; pass < kPasses; ++pass) {
        // From (100, 100) a pass visits (95, 105), (95, 100), (95, 90), (100, 90), (110, 90),
        // (110, 95), (110, 105) and (100, 100).
        steps.push_back({CPoint(o.x - d, o.y + d)});
        steps.push_back({CPoint(o.x - d, o.y)});
        steps.push_back({CPoint(o.x - d, o.y - 2 * d)});
        steps.push_back({CPoint(o.x, o.y - 2 * d)});
        steps.push_back({CPoint(o.x + 2 * d, o.y - 2 * d)});
        steps.push_back({CPoint(o.x + 2 * d, o.y - d)});
        steps.push_back({CPoint(o.x + 2 * d, o.y + d), false});
        steps.push_back({o});
    }
    return steps;
}

CShakeRun::CShakeRun(IThreadLoop& loop, std::function<void(CPoint)> move, std::function<void()> ended)
    : m_move(std::move(move)), m_ended(std::move(ended)), m_token(loop)
{
}

CShakeRun::~CShakeRun()
{
    // The pending callbacks capture this, so they must not outlive the run.
    m_token.Cancel();
}

void CShakeRun::Start(CPoint origin)
{
    if (m_running)
        return;
    m_running = true;
    m_steps = Steps(origin);
    RunFrom(0);
}

void CShakeRun::Stop()
{
    m_running = false;
    m_token.Cancel();
}

void CShakeRun::RunFrom(std::size_t index)
{
    while (m_running && index < m_steps.size()) {
        const Step step = m_steps[index++];
        if (m_move)
            m_move(step.position);
        // The final step sets no timer, which leaves 20 pauses in 24 steps, 700 ms in all.
        if (step.pauseAfter && index < m_steps.size()) {
            m_token.SetTimer(
                kPauseMs, [this, index] { RunFrom(index); }, false);
            return;
        }
    }
    if (!m_running)
        return;
    // Cleared before the report, so the owner can start a new run from it.
    m_running = false;
    // The end goes as a call of its own, as the worker's message did: the
    // owner may delete the run from it.
    m_token.Post([this] {
        if (m_ended)
            m_ended();
    });
}
