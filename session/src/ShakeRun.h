#pragma once
// The window shake: three passes of the window's top-left corner round
// (x0, y0) in steps of 5 pixels, 35 ms apart, each pass ending at once back
// at (x0, y0); then the end is reported. It runs on timers of the
// user-interface loop, where the toolkit lets windows move, and a stop ends
// it where it is, without moving back or reporting.
//
// User-interface thread; times by the base library's clock.
#include <functional>
#include <vector>

#include "base/ThreadLoop.h"
#include "ui/WinTypes.h"

class CShakeRun {
public:
    static constexpr int kStep = 5;
    static constexpr std::uint32_t kPauseMs = 35;
    static constexpr int kPasses = 3;

    struct Step {
        CPoint position;
        bool pauseAfter = true;
    };
    // The positions of a whole run from (x0, y0).
    static std::vector<Step> Steps(CPoint origin);

    // move: the window to a position; ended: the run is over.
    CShakeRun(IThreadLoop& loop, std::function<void(CPoint)> move, std::function<void()> ended);
    ~CShakeRun();
    CShakeRun(const CShakeRun&) = delete;
    CShakeRun& operator=(const CShakeRun&) = delete;

    void Start(CPoint origin);
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    void RunFrom(std::size_t index);

    std::function<void(CPoint)> m_move;
    std::function<void()> m_ended;
    std::vector<Step> m_steps;
    bool m_running = false;
    CLoopToken m_token;
};
