/*
 * Decides whether a page request starts a navigation, and delays a show callback until navigations
 * pause: each Navigated() replaces the pending timer.
 */
#include "uibase/WebNavigator.h"

bool CWebNavigator::Request(const std::wstring& url)
{
    const bool differs = url != m_url;
    // ONLY_NEW looks at the address alone; the remaining case also repeats an address whose
    // navigation has completed.
    const bool go = m_rule == RULE::ALWAYS || (m_rule == RULE::ONLY_NEW ? differs : differs || m_completed);
    if (!go)
        return false;
    m_completed = false;
    m_url = url;
    return true;
}

CMiniPageSchedule::CMiniPageSchedule(IThreadLoop& loop, std::function<void()> show)
    : m_show(std::move(show)), m_posts(loop)
{
}

CMiniPageSchedule::~CMiniPageSchedule() = default;

void CMiniPageSchedule::Navigated()
{
    if (m_timer)
        m_posts.KillTimer(m_timer);
    m_timer = m_posts.SetTimer(
        kShowDelayMs,
        [this] {
            m_timer = 0;
            if (m_show)
                m_show();
        },
        false);
}
