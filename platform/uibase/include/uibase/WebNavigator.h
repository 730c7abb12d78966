#pragma once
// When a web pane navigates. The mini home page and the tab pane navigate
// when the address differs from the current one or the last navigation has
// completed, so that asking again for a page still loading does not restart
// it while asking again after it finished reloads it. The office pane
// navigates only to a new address. The session window's pane navigates
// whenever it is asked to (its own rule decides before). The mini home page shows itself a while
// after its last navigation, once the page had time to draw.
//
// Threads: user-interface thread (the timer runs on the loop given).
#include <functional>
#include <memory>
#include <string>

#include "base/ThreadLoop.h"
#include "uibase/KVUIBaseExport.h"

class KVUIBASE_API CWebNavigator {
public:
    enum class RULE { UNLESS_LOADING, ONLY_NEW, ALWAYS };

    explicit CWebNavigator(RULE rule) : m_rule(rule) {}

    // True when the pane should navigate now; the address becomes current
    // and the navigation counts as not completed.
    bool Request(const std::wstring& url);
    // The browser reported the navigation done.
    void Completed() { m_completed = true; }

    const std::wstring& CurrentUrl() const { return m_url; }
    bool IsCompleted() const { return m_completed; }

private:
    RULE m_rule;
    std::wstring m_url;
    bool m_completed = false;
};

// The mini home page's timer: shown this long after the last navigation.
class KVUIBASE_API CMiniPageSchedule {
public:
    static constexpr std::uint32_t kShowDelayMs = 20000;

    // show: makes the window visible.
    CMiniPageSchedule(IThreadLoop& loop, std::function<void()> show);
    ~CMiniPageSchedule();
    CMiniPageSchedule(const CMiniPageSchedule&) = delete;
    CMiniPageSchedule& operator=(const CMiniPageSchedule&) = delete;

    // A navigation started: the timer starts again from now.
    void Navigated();
    bool IsPending() const { return m_timer != 0; }

private:
    std::function<void()> m_show;
    IThreadLoop::TimerId m_timer = 0;
    CLoopToken m_posts;
};
