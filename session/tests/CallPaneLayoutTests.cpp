// The call panes' arithmetic: the call bar, the microphone's level meter,
// the local stack and the texts of status lines and notices.
#include <gtest/gtest.h>

#include "CallPaneLayout.h"

namespace {

TEST(CallPanes, CallBarAt280GivesTwo100PixelSliders)
{
    // Three 24-pixel buttons and four 2-pixel gaps leave 280 - 72 - 8 = 200 pixels, which the two
    // sliders halve.
    const tagCallBarRects r = CallBarLayout(CRect(0, 0, 280, 30));
    EXPECT_EQ(r.speaker, CRect(0, 2, 24, 26));
    EXPECT_EQ(r.speakerSlider, CRect(26, 6, 126, 24));
    EXPECT_EQ(r.mic, CRect(128, 2, 152, 26));
    EXPECT_EQ(r.micSlider, CRect(154, 6, 254, 24));
    EXPECT_EQ(r.camera, CRect(256, 2, 280, 26));
    EXPECT_EQ(r.line, CRect(0, 27, 280, 29));
}

TEST(CallPanes, LevelMeterRows)
{
    struct {
        int width, level;
        int lit, green, yellow, red;  // lit segments of each colour
    } rows[] = {
        {90, 16385, 10, 5, 3, 2}, {90, 0, 0, 0, 0, 0},
        {90, 8192, 4, 4, 0, 0},   {90, 40000, 24, 5, 3, 16},  // past the width: clipped by the window
        {0, 16385, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        // Width and level packed into one number name the failing row: 90 and 8192 trace as
        // 9008192.
        SCOPED_TRACE(row.width * 100000 + row.level);
        const tagCallLevelMeter m = CallLevelMeter(row.width, row.level);
        EXPECT_EQ(m.lit, row.lit);
        int count[3] = {};
        // COLORREF keeps red in the low byte, so 0x0000FFFF is yellow; any third colour counts as
        // red. In these rows green stops at 5 and yellow at 3: 24 lit give 5 + 3 + 16.
        for (int i = 0; i < m.lit; ++i)
            ++count[m.Colour(i) == 0x0000FF00 ? 0 : m.Colour(i) == 0x0000FFFF ? 1 : 2];
        EXPECT_EQ(count[0], row.green);
        EXPECT_EQ(count[1], row.yellow);
        EXPECT_EQ(count[2], row.red);
    }
}

TEST(CallPanes, LocalStackAndTexts)
{
    // The bar keeps 30 pixels at the bottom; the video gets the rest, 179 - 30 = 149.
    const tagLocalCallRects r = LocalCallLayout(CSize(180, 179));
    EXPECT_EQ(r.video, CRect(0, 0, 180, 149));
    EXPECT_EQ(r.bar, CRect(0, 149, 180, 179));
    EXPECT_EQ(CallStatusText(L"demo", 0, 0, 0, 0), L"demo A:0(0) V:0(0)");
    EXPECT_EQ(CallStatusText(L"甲", 24, 3, 310, 7), L"甲 A:24(3) V:310(7)");
    // The first flag picks video over audio. The second drops the relay prefix; without it the
    // third picks TCP over UDP.
    EXPECT_EQ(ConnectedNotice(false, true, false), L"连接上对方的音频通道");
    EXPECT_EQ(ConnectedNotice(false, false, true), L"TCP中转连接上对方的音频通道");
    EXPECT_EQ(ConnectedNotice(true, false, false), L"UDP中转连接上对方的视频通道");
}

}  // namespace
