#pragma once
// The arithmetic of the call panes, without a window: the call bar's
// controls, the level meter of its microphone slider, the local pane's
// stack, and the texts of the status lines and connection notices.
#include <cstdint>
#include <string>

#include "ui/WinTypes.h"

struct tagCallBarRects {
    CRect speaker, speakerSlider, mic, micSlider, camera, line;
};
// Within the bar's client rectangle: three 24-pixel buttons and two sliders
// sharing what is left, (width - 80) / 2 each.
tagCallBarRects CallBarLayout(const CRect& client);

// The call pane of the own side: the camera (or media-file) pane above a
// 30-pixel call bar.
struct tagLocalCallRects {
    CRect video, bar;
};
tagLocalCallRects LocalCallLayout(const CSize& client);

// The meter in the microphone slider's channel: 9-pixel segments, the first
// 52 % green, the last 22 % red, yellow between; a level of 16385 fills the
// width (louder lights segments past it, which the window clips).
struct tagCallLevelMeter {
    static constexpr int kSegment = 9;
    static constexpr int kFullScale = 16385;
    int segments = 0;  // n
    int green = 0;
    int red = 0;
    int lit = 0;
    // 0x00BBGGRR of segment i.
    COLORREF Colour(int i) const;
};
tagCallLevelMeter CallLevelMeter(int width, int level);

// "%s A:%d(%d) V:%d(%d)": name, audio kbit/s and its second figure (the
// sender id on the own side, lost packets on the peer's), video likewise.
std::wstring CallStatusText(const std::wstring& name, int audioRate, std::uint32_t audio, int videoRate,
                            std::uint32_t video);

// The system text when a medium of the peer's call connects: direct, or
// through a relay over UDP or TCP.
std::wstring ConnectedNotice(bool video, bool direct, bool tcp);
