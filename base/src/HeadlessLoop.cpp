/*
 * Runs posted calls and timers on whichever thread pumps the loop, without a window system. Other
 * threads add work under m_mutex, set m_changed and notify m_wakeup; Run and RunUntil alternate a
 * RunPending pass with a wait for that flag or the next timer. Callbacks run with the mutex
 * released, so they may post, set or kill timers and pump the loop again.
 */
#include "base/HeadlessLoop.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "ClockState.h"
#include "base/Clock.h"
#include "base/ClockWait.h"

namespace {

// How often RunUntil looks at a predicate that other threads may make true
// without posting anything to the loop.
constexpr std::uint32_t kPollMs = 2;

}  // namespace

CHeadlessLoop::CHeadlessLoop() = default;

CHeadlessLoop::~CHeadlessLoop() = default;

void CHeadlessLoop::Post(std::function<void()> fn)
{
    if (!fn)
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.push_back(std::move(fn));
        m_changed = true;
    }
    m_wakeup.notify_all();
}

IThreadLoop::TimerId CHeadlessLoop::SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat)
{
    if (!fn)
        return 0;
    TimerId id;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // 0 is skipped because it reports failure, and after the counter wraps an id may still
        // belong to a live timer.
        do {
            id = m_nextTimerId++;
        } while (id == 0 || m_timers.count(id) != 0);
        // An interval of 0 becomes 1, as a timer of 0 ms would be due on every check.
        m_timers[id] = Timer{std::max<std::uint32_t>(intervalMs, 1), GetTimestamp(), repeat,
                             std::make_shared<std::function<void()>>(std::move(fn))};
        m_changed = true;
    }
    m_wakeup.notify_all();
    return id;
}

void CHeadlessLoop::KillTimer(TimerId id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_timers.erase(id);
}

std::size_t CHeadlessLoop::RunPending()
{
    CScopedThreadLoop current(this);
    std::size_t ran = 0;
    std::size_t batch;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Only calls queued by now are counted, so one that keeps posting itself cannot hold up
        // the timers. The flag is cleared under the same lock; a later Post sets it again and cuts
        // the next wait short.
        batch = m_calls.size();
        m_changed = false;
    }
    // Taken one at a time from the front, so that a nested pump inside one of
    // the calls still runs the rest in posting order.
    for (; batch > 0; --batch) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // A nested pump may have emptied the queue already.
            if (m_calls.empty())
                break;
            fn = std::move(m_calls.front());
            m_calls.pop_front();
        }
        fn();
        ++ran;
    }
    return ran + RunDueTimers();
}

std::size_t CHeadlessLoop::RunDueTimers()
{
    CScopedThreadLoop current(this);
    const std::uint32_t now = GetTimestamp();
    std::vector<std::pair<std::uint32_t, TimerId>> due;  // (how late, id)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& [id, timer] : m_timers) {
            // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
            const std::uint32_t elapsed = now - timer.baseMs;
            if (elapsed >= timer.intervalMs)
                due.emplace_back(elapsed - timer.intervalMs, id);
        }
    }
    // The one due longest ago goes first; equal ones in the order they were set.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    std::size_t ran = 0;
    for (const auto& entry : due) {
        std::shared_ptr<std::function<void()>> fn;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto it = m_timers.find(entry.second);
            // Killed by an earlier callback of this pass.
            if (it == m_timers.end())
                continue;
            Timer& timer = it->second;
            // The shared copy keeps the function alive while it runs, even if it kills its own
            // timer.
            fn = timer.fn;
            if (!timer.repeat) {
                m_timers.erase(it);
            } else {
                // Advancing by the interval keeps the rhythm: base 100, interval 10, now 115 gives
                // base 110, so the next is due at 120. At 135 a whole further interval has passed;
                // the base becomes 135 and the missed ticks are dropped.
                timer.baseMs += timer.intervalMs;
                if (now - timer.baseMs >= timer.intervalMs)
                    timer.baseMs = now;
            }
        }
        (*fn)();
        ++ran;
    }
    return ran;
}

// The caller must hold m_mutex. An interval of 50 with 20 elapsed yields 30; without timers the
// wait is infinite.
std::uint32_t CHeadlessLoop::NextTimerDelayLocked(std::uint32_t now) const
{
    std::uint32_t delay = kInfiniteWait;
    for (const auto& entry : m_timers) {
        const Timer& timer = entry.second;
        const std::uint32_t elapsed = now - timer.baseMs;
        if (elapsed >= timer.intervalMs)
            return 0;
        delay = std::min(delay, timer.intervalMs - elapsed);
    }
    return delay;
}

bool CHeadlessLoop::RunUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs)
{
    // The timeout runs on the steady clock, while timers follow GetTimestamp. The predicate is
    // tested before the deadline, so even a timeout of 0 gives one pass and one test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        RunPending();
        if (pred())
            return true;
        const auto realNow = std::chrono::steady_clock::now();
        if (realNow >= deadline)
            return false;
        const auto pollUntil = std::min(deadline, realNow + std::chrono::milliseconds(kPollMs));
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::uint32_t delay = NextTimerDelayLocked(GetTimestamp());
        kvclock::WaitFor(m_wakeup, lock, delay, [this] { return m_changed; }, &pollUntil);
    }
}

void CHeadlessLoop::Run()
{
    CScopedThreadLoop current(this);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_quit)
                break;
        }
        RunPending();
        std::unique_lock<std::mutex> lock(m_mutex);
        // Checked again because a callback may have called Quit during the pass.
        if (m_quit)
            break;
        const std::uint32_t delay = NextTimerDelayLocked(GetTimestamp());
        ClockWaitFor(m_wakeup, lock, delay, [this] { return m_changed || m_quit; });
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    // Consumes the request, so the loop can be run again. A Quit made before Run is kept and ends
    // it at once.
    m_quit = false;
}

void CHeadlessLoop::Quit()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_quit = true;
        m_changed = true;
    }
    m_wakeup.notify_all();
}

std::size_t CHeadlessLoop::PendingCount() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls.size();
}
