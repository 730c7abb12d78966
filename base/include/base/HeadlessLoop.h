#pragma once
// A thread loop with no window behind it: tests pump it by hand, and a worker
// thread can make it its own loop with Run.
//
// Threads: Post, SetTimer, KillTimer, Quit and PendingCount may be called from
// any thread. RunPending, RunUntil and Run execute calls and timer callbacks
// on the calling thread, which is the loop's thread for that time; one thread
// pumps a loop at a time (nested pumping from inside a callback is allowed).
// The owner quits and joins a thread in Run before destroying the loop.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "base/ThreadLoop.h"

class KVBASE_API CHeadlessLoop : public IThreadLoop {
public:
    CHeadlessLoop();
    // Drops whatever is still queued; no callback runs.
    ~CHeadlessLoop() override;
    CHeadlessLoop(const CHeadlessLoop&) = delete;
    CHeadlessLoop& operator=(const CHeadlessLoop&) = delete;

    void Post(std::function<void()> fn) override;
    // An interval of 0 counts as 1 ms. A repeating timer that falls behind
    // fires once and then keeps its period from that moment, as window
    // timers do.
    TimerId SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat = true) override;
    void KillTimer(TimerId id) override;

    // Runs the calls queued when it is entered (in posting order), then every
    // timer due by GetTimestamp; calls posted meanwhile wait for the next
    // pass. Returns how many calls and timer callbacks ran.
    std::size_t RunPending();
    // Only the timers due by GetTimestamp, the queued calls left waiting: a
    // timer that fires before a call already posted, as a busy loop may
    // order them. Returns how many ran.
    std::size_t RunDueTimers();
    // Pumps until pred() holds, checking it after every pass and at least
    // every few milliseconds; gives up after timeoutMs of real time, so that
    // it ends even while a test clock stands still. Returns pred().
    bool RunUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs);
    // Pumps until Quit, sleeping while nothing is queued or due. A Quit that
    // comes before Run makes Run return at once; calls still queued stay.
    void Run();
    void Quit();

    std::size_t PendingCount() const;

private:
    struct Timer {
        std::uint32_t intervalMs;
        std::uint32_t baseMs;  // clock reading the interval counts from
        bool repeat;
        std::shared_ptr<std::function<void()>> fn;
    };

    // Milliseconds until the next timer is due (0 when one is due now,
    // kInfiniteWait when there is none). Caller holds m_mutex.
    std::uint32_t NextTimerDelayLocked(std::uint32_t now) const;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wakeup;
    std::deque<std::function<void()>> m_calls;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimerId = 1;
    bool m_changed = false;  // a call, timer or quit arrived since the last pass
    bool m_quit = false;
};
