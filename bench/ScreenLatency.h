#pragma once
// Picture-to-screen latency of the test pattern on an X server: a window is
// grabbed on every pass of the event loop, and each time a newer frame
// number shows, the time since that picture was made (or since another
// window showed it) is noted.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "ScreenPattern.h"
#include "ui/Screenshot.h"

namespace benchscreen {

using Clock = std::chrono::steady_clock;

inline int NumberOnScreen(const wxImage& shot)
{
    return videotest::PatternNumberOnScreen(shot, 0, 0, shot.GetWidth(), shot.GetHeight());
}

// Milliseconds from the making of each newly shown picture (made: when
// picture n was made, nullopt when unknown) to its sight in the width x
// height top left of window, sorted; last: the newest number seen (-1 for
// none). The first number seen is not counted: it may have waited for the
// first grab.
inline std::vector<double> ScreenLatencies(wxGUIEventLoop& loop, wxWindow* window, int width, int height, int seconds,
                                           const std::function<std::optional<Clock::time_point>(int)>& made, int& last)
{
    std::vector<double> latencies;
    last = -1;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        const wxPoint at = window->GetScreenPosition();
        const wxImage shot = GrabScreen(CRect(CPoint(at.x, at.y), CSize(width, height)));
        const auto seen = Clock::now();
        if (!shot.IsOk())
            continue;
        const int n = NumberOnScreen(shot);
        if (n > last && n < 60000) {
            const auto when = made(n);
            if (when && last >= 0)
                latencies.push_back(std::chrono::duration<double, std::milli>(seen - *when).count());
            last = n;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

// Milliseconds by which lower shows each frame number after upper first
// showed it (both windows grabbed whole on every pass of the event loop),
// sorted; lastUpper and lastLower: the newest numbers seen (-1 for none).
// Numbers lower shows that upper never did are not counted, nor lower's
// first.
inline std::vector<double> TrailingLatencies(wxGUIEventLoop& loop, wxWindow* upper, wxWindow* lower, int seconds,
                                             int& lastUpper, int& lastLower)
{
    std::vector<double> latencies;
    std::map<int, Clock::time_point> upperSeen;
    lastUpper = lastLower = -1;
    const auto grab = [](wxWindow* window) {
        const wxPoint at = window->GetScreenPosition();
        const wxSize size = window->GetSize();
        const wxImage shot = GrabScreen(CRect(CPoint(at.x, at.y), CSize(size.x, size.y)));
        return shot.IsOk() ? NumberOnScreen(shot) : -1;
    };
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        const int up = grab(upper);
        const auto upperAt = Clock::now();
        if (up > lastUpper && up < 60000) {
            upperSeen[up] = upperAt;
            lastUpper = up;
        }
        const int down = grab(lower);
        const auto lowerAt = Clock::now();
        if (down > lastLower && down < 60000) {
            const auto it = upperSeen.find(down);
            if (it != upperSeen.end() && lastLower >= 0)
                latencies.push_back(std::chrono::duration<double, std::milli>(lowerAt - it->second).count());
            lastLower = down;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

// The pct-th percentile of sorted latencies (not empty).
inline double Percentile(const std::vector<double>& sorted, std::size_t pct)
{
    return sorted[std::min(sorted.size() - 1, sorted.size() * pct / 100)];
}

// Prints p50 and p95 of sorted latencies (not empty) after what; the exit
// status: 1 when p50 is above limitMs.
inline int ReportLatencies(const char* what, const std::vector<double>& sorted, double limitMs)
{
    const double p50 = Percentile(sorted, 50), p95 = Percentile(sorted, 95);
    std::printf("%s over %zu pictures: p50 %.1f ms, p95 %.1f ms (limit p50 <= %.0f ms)%s\n", what, sorted.size(), p50,
                p95, limitMs, p50 > limitMs ? "  SHORT" : "");
    return p50 > limitMs ? 1 : 0;
}

}  // namespace benchscreen
