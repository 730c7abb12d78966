#pragma once
// Tells the peer when the user types: the input stamps each key, and a
// 100 ms timer of the user-interface loop reports typing once when a key
// came within the last 2 seconds, and its end once when none has since.
// (A timer of the loop rather than a thread of its own: the report goes to
// the window, which lives on that thread.) The report is a call queued on
// the loop, as the input's message 1224 was.
//
// User-interface thread; times by the base library's clock.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/ThreadLoop.h"

class CTypingWatcher {
public:
    static constexpr std::uint32_t kPeriodMs = 100;
    static constexpr std::uint32_t kTypingMs = 2000;

    // report: 1 typing, 0 no more.
    CTypingWatcher(IThreadLoop& loop, std::function<void(std::uint8_t)> report);
    ~CTypingWatcher();
    CTypingWatcher(const CTypingWatcher&) = delete;
    CTypingWatcher& operator=(const CTypingWatcher&) = delete;

    // A key went down or up in the input.
    void OnKey();
    // No more reports.
    void Stop();
    bool IsReportedTyping() const { return m_reported; }

private:
    void OnTimer();

    std::function<void(std::uint8_t)> m_report;
    std::optional<std::uint32_t> m_lastKey;
    bool m_reported = false;
    IThreadLoop::TimerId m_timer = 0;
    CLoopToken m_token;
};
