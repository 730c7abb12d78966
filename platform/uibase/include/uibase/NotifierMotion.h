#pragma once
// The motion of the task-bar notifier without a window: from the time of a
// Show call and its timing values, how much of the pop-up is out at a given
// moment. The window asks it on every timer tick; tests drive the times.
#include <cstdint>

#include "uibase/KVUIBaseExport.h"

enum class NotifierPhase { Hidden, Waiting, Appearing, Staying, Disappearing };

// The timing values of CTaskbarNotifier::Show, in milliseconds.
struct CNotifierTiming {
    int appearTime = 0;    // wait before it starts to come out
    int appearStep = 500;  // how long coming out takes
    int timeToStay = 5000; // fully out; -1: until dismissed
    int disappearStep = 500;
    bool slide = true;     // false: it shows and hides at once, without motion
};

class KVUIBASE_API CNotifierMotion {
public:
    void Start(const CNotifierTiming& timing, std::int64_t nowMs, int fullHeight);
    void Advance(std::int64_t nowMs);
    // The pointer is over the pop-up: it stays out while hovered, and the
    // time to stay starts again when the pointer leaves. A pop-up on its way
    // back comes out again.
    void SetHover(bool hover, std::int64_t nowMs);
    // A click: it goes back at once (sliding when it slides).
    void Dismiss(std::int64_t nowMs);

    NotifierPhase Phase() const { return m_phase; }
    int VisibleHeight() const { return m_visible; }
    int FullHeight() const { return m_full; }
    bool IsActive() const { return m_phase != NotifierPhase::Hidden; }

private:
    void Enter(NotifierPhase phase, std::int64_t nowMs);

    CNotifierTiming m_timing;
    NotifierPhase m_phase = NotifierPhase::Hidden;
    std::int64_t m_phaseStart = 0;
    int m_full = 0;
    int m_visible = 0;
    int m_fromHeight = 0;  // height when the current slide began
    bool m_hover = false;
};
