#include "ui/WxThreadLoop.h"

#include <algorithm>
#include <vector>

#include <wx/event.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "base/Clock.h"

// A wx timer wakes the loop on wall time; under a test clock the loop's
// clock listener does, and the wx timer's ticks are ignored.
class CWxThreadLoop::Timer : public wxTimer {
public:
    Timer(CWxThreadLoop* loop, TimerId id, std::uint32_t intervalMs, std::uint32_t baseMs, std::function<void()> fn,
          bool repeat)
        : m_loop(loop),
          m_id(id),
          m_intervalMs(intervalMs == 0 ? 1 : intervalMs),
          m_baseMs(baseMs),
          m_fn(std::move(fn)),
          m_repeat(repeat)
    {
    }
    void Notify() override
    {
        if (!TestClockActive())
            Fire(GetTimestamp());
    }
    bool DueAt(std::uint32_t now) const { return now - m_baseMs >= m_intervalMs; }
    void Restart(std::uint32_t now) { m_baseMs = now; }
    void Fire(std::uint32_t now)
    {
        m_baseMs = now;
        // The callback may kill this very timer; keep what we need first.
        CWxThreadLoop* loop = m_loop;
        const TimerId id = m_id;
        const bool repeat = m_repeat;
        std::function<void()> fn = m_fn;
        fn();
        if (!repeat)
            loop->KillTimer(id);
    }
    std::uint32_t Interval() const { return m_intervalMs; }

private:
    CWxThreadLoop* m_loop;
    TimerId m_id;
    std::uint32_t m_intervalMs;
    std::uint32_t m_baseMs;  // clock reading the interval counts from
    std::function<void()> m_fn;
    bool m_repeat;
};

CWxThreadLoop::CWxThreadLoop()
    : m_handler(std::make_unique<wxEvtHandler>()), m_onTestClock(TestClockActive()), m_previous(GetCurrentThreadLoop())
{
    SetCurrentThreadLoop(this);
    // Runs on the thread that moves the clock: queues a look at the time as
    // it is now, so that a clock installed and advanced before the loop
    // gets to it still restarts the timers at the time it was installed.
    m_clockListener = AddClockListener([this] {
        m_handler->CallAfter(
            [this, onTestClock = TestClockActive(), now = GetTimestamp()] { OnClockMoved(onTestClock, now); });
    });
}

CWxThreadLoop::~CWxThreadLoop()
{
    RemoveClockListener(m_clockListener);
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    m_timers.clear();
    // Timers killed after the event loop ended (while the program shuts
    // down) never got their deferred delete; they are still ours to free.
    m_retired.clear();
    if (GetCurrentThreadLoop() == this)
        SetCurrentThreadLoop(m_previous);
}

void CWxThreadLoop::OnClockMoved(bool onTestClock, std::uint32_t now)
{
    if (onTestClock != m_onTestClock) {
        // A test clock came or went: every timer starts its time again on
        // the new clock.
        m_onTestClock = onTestClock;
        for (auto& [id, timer] : m_timers)
            timer->Restart(now);
        return;
    }
    if (!onTestClock)
        return;
    // Callbacks may add and kill timers: look up each due one again.
    std::vector<TimerId> due;
    for (const auto& [id, timer] : m_timers)
        if (timer->DueAt(now))
            due.push_back(id);
    for (TimerId id : due) {
        auto it = m_timers.find(id);
        if (it != m_timers.end())
            it->second->Fire(now);
    }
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
    // The interval counts from now, not from when the loop gets to it.
    const std::uint32_t baseMs = GetTimestamp();
    if (wxThread::IsMain())
        StartOnLoop(id, intervalMs, baseMs, std::move(fn), repeat);
    else
        Post([this, id, intervalMs, baseMs, fn = std::move(fn), repeat]() mutable {
            StartOnLoop(id, intervalMs, baseMs, std::move(fn), repeat);
        });
    return id;
}

void CWxThreadLoop::StartOnLoop(TimerId id, std::uint32_t intervalMs, std::uint32_t baseMs, std::function<void()> fn,
                                bool repeat)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_live.find(id) == m_live.end())
            return;  // killed before it could start
    }
    auto timer = std::make_unique<Timer>(this, id, intervalMs, baseMs, std::move(fn), repeat);
    // One-shot timers are stopped by KillTimer in Fire, so both kinds run
    // as continuous wx timers.
    timer->Start(static_cast<int>(timer->Interval()), wxTIMER_CONTINUOUS);
    // A move of the test clock after SetTimer is looked at after this: both
    // come through the same queue.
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
