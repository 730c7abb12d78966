/*
 * Decides whether a page request leads to a navigation, and runs a callback after a delay once
 * navigation has begun.
 */
#include "shell/WebNavigator.h"

bool CWebNavigator::Request(const std::wstring& url)
{
    const bool differs = url != m_url;
    // Under the other rule the same address is accepted again, but only after its last load has
    // completed.
    const bool go = m_rule == RULE::ONLY_NEW ? differs : differs || m_completed;
    if (!go)
        return false;
    m_completed = false;
    m_url = url;
    return true;
}

CMiniPageSchedule::CMiniPageSchedule(IThreadLoop& loop, std::function<void()> show)
    : m_loop(loop), m_show(std::move(show))
{
}

CMiniPageSchedule::~CMiniPageSchedule()
{
    *m_alive = false;
    if (m_timer)
        m_loop.KillTimer(m_timer);
}

void CMiniPageSchedule::Navigated()
{
    // Restarting the delay makes several quick navigations end in one call.
    if (m_timer)
        m_loop.KillTimer(m_timer);
    std::weak_ptr<bool> alive = m_alive;
    m_timer = m_loop.SetTimer(
        kShowDelayMs,
        [this, alive] {
            if (auto a = alive.lock(); !a || !*a)
                return;
            // Cleared first, so a Navigated call made from m_show does not kill a timer that has
            // already fired.
            m_timer = 0;
            if (m_show)
                m_show();
        },
        false);
}
