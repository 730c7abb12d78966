#pragma once
// The frame clock of an animated picture: frames in order 0, 1, …, n−1, 0, …
// each shown for its own delay, with pause and resume. It sets one-shot
// timers on the thread loop it is given and calls the frame callback there;
// the picture control gives it the user-interface thread's timers, because
// GTK allows painting only on that thread, and tests give it a loop on a
// test clock.
//
// A pause holds the next frame: the frame whose delay ran out while paused
// is shown at once on resume, the others after their delays.
//
// Threads: all calls and callbacks on the loop's thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/ThreadLoop.h"
#include "skin/KVSkinExport.h"

class KVSKIN_API CGifAnimator {
public:
    // A whole cycle of zero delays would spin the user-interface thread:
    // such pictures get this delay per frame.
    static constexpr std::uint32_t kZeroCycleDelayMs = 100;

    using FrameCallback = std::function<void(int frame)>;

    CGifAnimator(IThreadLoop& loop, FrameCallback onFrame);
    ~CGifAnimator();
    CGifAnimator(const CGifAnimator&) = delete;
    CGifAnimator& operator=(const CGifAnimator&) = delete;

    // Delays in milliseconds, one per frame. Start shows frame 0 and runs
    // when there are two frames or more; false (nothing started) otherwise.
    bool Start(std::vector<std::uint32_t> delaysMs);
    void Stop();
    void SetPause(bool pause);
    bool IsPaused() const { return m_paused; }
    bool IsRunning() const { return m_running; }
    int GetFrame() const { return m_frame; }
    // Delay that frame is shown for.
    std::uint32_t DelayOf(int frame) const;

private:
    void Schedule();
    void OnTimer();

    IThreadLoop& m_loop;
    FrameCallback m_onFrame;
    std::vector<std::uint32_t> m_delays;
    IThreadLoop::TimerId m_timer = 0;
    int m_frame = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_due = false;  // the delay ran out while paused
};
