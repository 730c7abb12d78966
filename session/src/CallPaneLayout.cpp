/*
 * Computes control rectangles, level-meter counts and status texts for the call panes from plain
 * values, with no window and no stored state. The call bar is laid out from left to right, each
 * control starting 2 pixels after the one before, so a change of one width moves all that follow.
 */
#include "CallPaneLayout.h"

tagCallBarRects CallBarLayout(const CRect& c)
{
    tagCallBarRects r;
    // The 80 is three buttons of 24 pixels plus four gaps of 2. A 280-pixel bar starting at 0 gets
    // sliders of 100: speaker 0 to 24, slider 26 to 126, microphone 128 to 152, slider 154 to 254,
    // camera 256 to 280.
    const int s = (c.Width() - 80) / 2;
    const int midTop = c.bottom / 2 - 9;
    const int midBottom = c.bottom / 2 + 9;
    r.speaker = CRect(c.left, c.top + 2, c.left + 24, c.bottom - 4);
    r.speakerSlider = CRect(c.left + 26, midTop, c.left + 26 + s, midBottom);
    r.mic = CRect(r.speakerSlider.right + 2, c.top + 2, r.speakerSlider.right + 26, c.bottom - 4);
    r.micSlider = CRect(r.mic.right + 2, midTop, r.mic.right + 2 + s, midBottom);
    r.camera = CRect(r.micSlider.right + 2, c.top + 2, r.micSlider.right + 26, c.bottom - 4);
    r.line = CRect(c.left, c.bottom - 3, c.right, c.bottom - 1);
    return r;
}

tagLocalCallRects LocalCallLayout(const CSize& c)
{
    return {CRect(0, 0, c.cx, c.cy - 30), CRect(0, c.cy - 30, c.cx, c.cy)};
}

tagCallLevelMeter CallLevelMeter(int width, int level)
{
    tagCallLevelMeter m;
    if (width <= 0)
        return m;
    // Counts are cut down to whole segments. A width of 180 gives 20 segments, 10 green and 4 red,
    // so 0 to 9 are green, 10 to 15 yellow and 16 to 19 red.
    m.segments = width / tagCallLevelMeter::kSegment;
    m.green = static_cast<int>(width * 0.52 / tagCallLevelMeter::kSegment);
    m.red = static_cast<int>(width * 0.22 / tagCallLevelMeter::kSegment);
    const double share = static_cast<double>(level < 0 ? 0 : level) / tagCallLevelMeter::kFullScale;
    m.lit = static_cast<int>(width * share / tagCallLevelMeter::kSegment);
    return m;
}

COLORREF tagCallLevelMeter::Colour(int i) const
{
    if (i < green)
        return 0x0000FF00;
    if (i < segments - red)
        return 0x0000FFFF;
    return 0x000000FF;
}

std::wstring CallStatusText(const std::wstring& name, int audioRate, std::uint32_t audio, int videoRate,
                            std::uint32_t video)
{
    return name + L" A:" + std::to_wstring(audioRate) + L"(" + std::to_wstring(audio) + L") V:" +
           std::to_wstring(videoRate) + L"(" + std::to_wstring(video) + L")";
}

std::wstring ConnectedNotice(bool video, bool direct, bool tcp)
{
    const std::wstring what = video ? L"连接上对方的视频通道" : L"连接上对方的音频通道";
    // A direct connection ignores tcp, which only words the relay prefix.
    if (direct)
        return what;
    return (tcp ? L"TCP中转" : L"UDP中转") + what;
}
