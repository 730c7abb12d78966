#include "ui/WxThreadLoop.h"

#include <algorithm>

#include <wx/event.h>
#include <wx/thread.h>
#include <wx/timer.h>

class CWxThreadLoop::Timer : public wxTimer {
public:
    Timer(CWxThreadLoop* loop, TimerId id, std::function<void()> fn, bool repeat)
        : m_loop(loop), m_id(id), m_fn(std::move(fn)), m_repeat(repeat)
    {
    }
    void Notify() override
    {
        // The callback may kill this very timer; keep what we need first.
        CWxThreadLoop* loop = m_loop;
        const TimerId id = m_id;
        const bool repeat = m_repeat;
        std::function<void()> fn = m_fn;
        fn();
        if (!repeat)
            loop->KillTimer(id);
    }

private:
    CWxThreadLoop* m_loop;
    TimerId m_id;
    std::function<void()> m_fn;
    bool m_repeat;
};

CWxThreadLoop::CWxThreadLoop() : m_handler(std::make_unique<wxEvtHandler>()), m_previous(GetCurrentThreadLoop())
{
    SetCurrentThreadLoop(this);
}

CWxThreadLoop::~CWxThreadLoop()
{
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    m_timers.clear();
    // Timers killed after the event loop ended (while the program shuts
    // down) never got their deferred delete; they are still ours to free.
    m_retired.clear();
    if (GetCurrentThreadLoop() == this)
        SetCurrentThreadLoop(m_previous);
}

void CWxThreadLoop::Post(std::function<void()> fn)
{
    // CallAfter queues an event, which wx allows from any thread.
    m_handler->CallAfter(std::move(fn));
}

IThreadLoop::TimerId CWxThreadLoop::SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat)
{
    TimerId id;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        id = m_nextId++;
        if (m_nextId == 0)
            m_nextId = 1;
        m_live[id] = true;
    }
    if (wxThread::IsMain())
        StartOnLoop(id, intervalMs, std::move(fn), repeat);
    else
        Post([this, id, intervalMs, fn = std::move(fn), repeat]() mutable { StartOnLoop(id, intervalMs, std::move(fn), repeat); });
    return id;
}

void CWxThreadLoop::StartOnLoop(TimerId id, std::uint32_t intervalMs, std::function<void()> fn, bool repeat)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_live.find(id) == m_live.end())
            return;  // killed before it could start
    }
    auto timer = std::make_unique<Timer>(this, id, std::move(fn), repeat);
    // One-shot timers are stopped by KillTimer in Notify, so both kinds run
    // as continuous wx timers.
    timer->Start(static_cast<int>(intervalMs == 0 ? 1 : intervalMs), wxTIMER_CONTINUOUS);
    m_timers[id] = std::move(timer);
}

void CWxThreadLoop::KillTimer(TimerId id)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_live.erase(id) == 0)
            return;
    }
    auto drop = [this, id] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->Stop();
        // Deleting a wx timer inside its own Notify is not allowed; let the
        // current event finish first. The loop keeps owning it meanwhile, as
        // that event never runs once the event loop has ended.
        Timer* raw = it->second.get();
        m_retired.push_back(std::move(it->second));
        m_timers.erase(it);
        m_handler->CallAfter([this, raw] {
            auto dead = std::find_if(m_retired.begin(), m_retired.end(),
                                     [raw](const std::unique_ptr<Timer>& t) { return t.get() == raw; });
            if (dead != m_retired.end())
                m_retired.erase(dead);
        });
    };
    if (wxThread::IsMain())
        drop();
    else
        Post(drop);
}
