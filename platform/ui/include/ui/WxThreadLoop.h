#pragma once
// The user-interface thread's loop of the thread-loop dispatcher, on top of
// the wx event loop: posted calls run from the event queue, timers are wx
// timers of the user-interface thread.
//
// Threads: construct and destroy on the user-interface thread after the wx
// application exists; construction registers the loop as that thread's
// current loop. Post, SetTimer and KillTimer may be called from any thread.
// Timers measure the base library's clock, as those of every loop do: under
// a test clock they fire when it is advanced past them (a timer that falls
// behind fires once and keeps its period from then), never on wall time.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ThreadLoop.h"

class wxEvtHandler;
class wxTimer;

class CWxThreadLoop : public IThreadLoop {
public:
    CWxThreadLoop();
    ~CWxThreadLoop() override;
    CWxThreadLoop(const CWxThreadLoop&) = delete;
    CWxThreadLoop& operator=(const CWxThreadLoop&) = delete;

    void Post(std::function<void()> fn) override;
    TimerId SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat = true) override;
    void KillTimer(TimerId id) override;

private:
    class Timer;
    void StartOnLoop(TimerId id, std::uint32_t intervalMs, std::uint32_t baseMs, std::function<void()> fn, bool repeat);
    // User-interface thread, after the test clock moved, came or went; now
    // is the time right after.
    void OnClockMoved(bool onTestClock, std::uint32_t now);

    std::unique_ptr<wxEvtHandler> m_handler;
    std::mutex m_lock;
    TimerId m_nextId = 1;
    std::map<TimerId, std::unique_ptr<Timer>> m_timers;  // user-interface thread only
    std::vector<std::unique_ptr<Timer>> m_retired;       // user-interface thread only: killed, freed after the event
    std::map<TimerId, bool> m_live;                      // under m_lock: ids not killed yet
    bool m_onTestClock;                                  // user-interface thread only
    std::uint32_t m_clockListener = 0;
    IThreadLoop* m_previous;
};
