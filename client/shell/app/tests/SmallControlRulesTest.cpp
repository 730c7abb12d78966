/*
 * Tests drawing and list rules as plain functions on values, so no window is needed. The image
 * tests cut button pictures from a strip whose pixels encode their own position, so each result
 * pixel can be traced to its source. The others check which picture a tab state selects, how log
 * lines are formatted and measured, and how tree members are searched and ordered.
 */
#include <gtest/gtest.h>

#include "shell/SmallControlRules.h"
#include "shell/TabButtonImage.h"

namespace {

// A strip whose every pixel tells where it came from: frame, x and y.
CTabPixels MakeStrip(int w, int h)
{
    CTabPixels s;
    s.width = w;
    s.height = h;
    // Pixels are stored row by row. The one at x 30 and y 3 becomes 30 * 4096 + 3 = 122883, so y
    // has to stay below 4096 for the two parts to be separable.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.pixels.push_back(static_cast<std::uint32_t>((x << 12) | y));
    return s;
}

TEST(TabButtonImage, FramesOfTheButtonsSizeAreCopiedUnscaled)
{
    // Five frames of 37 pixels make 185. Frame 2, for example, starts at x = 74.
    const CTabPixels strip = MakeStrip(185, 38);
    for (int frame = 0; frame < 5; ++frame) {
        CTabPixels image;
        ASSERT_TRUE(CutTabButtonImage(strip, frame, 5, 37, 38, CTabMargins{0, 0, 0, 0}, image));
        for (int y = 0; y < 38; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(image.At(x, y), strip.At(frame * 37 + x, y)) << frame << " " << x << "," << y;
    }
}

TEST(TabButtonImage, WiderButtonKeepsItsCornersAndStretchesTheMiddle)
{
    const CTabPixels strip = MakeStrip(60, 20);  // 2 frames of 30
    const CTabMargins m{4, 3, 5, 6};
    CTabPixels image;
    // Frame 1 covers x 30 to 59 of the strip and is enlarged to 90 by 40.
    ASSERT_TRUE(CutTabButtonImage(strip, 1, 2, 90, 40, m, image));
    // Corners come from the frame's corners, pixel for pixel.
    EXPECT_EQ(image.At(0, 0), strip.At(30, 0));
    EXPECT_EQ(image.At(4, 3), strip.At(34, 3));
    // Counted from the far side: column 89 is the last of the image and 59 the last of the frame.
    EXPECT_EQ(image.At(89, 0), strip.At(59, 0));
    EXPECT_EQ(image.At(84, 39), strip.At(54, 19));
    EXPECT_EQ(image.At(0, 39), strip.At(30, 19));
    // The centre and the edges stay inside the frame's own margins.
    for (int y = m.top; y < 40 - m.bottom; ++y) {
        // Undoes the encoding of MakeStrip to learn which strip pixel was used.
        const std::uint32_t p = image.At(45, y);
        const int sx = static_cast<int>(p >> 12);
        const int sy = static_cast<int>(p & 0xFFF);
        EXPECT_GE(sx, 30 + m.left);
        EXPECT_LT(sx, 60 - m.right);
        EXPECT_GE(sy, m.top);
        EXPECT_LT(sy, 20 - m.bottom);
    }
    // Four corners, four edges and the centre.
    EXPECT_EQ(TabButtonCutPlan(1, 2, 60, 20, 90, 40, m).size(), 9u);
}

TEST(TabButtonImage, UnusableStripsFail)
{
    const CTabPixels strip = MakeStrip(40, 10);
    CTabPixels image;
    // Frames count from 0, so the last of five is 4.
    EXPECT_FALSE(CutTabButtonImage(strip, 5, 5, 8, 10, CTabMargins{0, 0, 0, 0}, image)) << "no such frame";
    EXPECT_FALSE(CutTabButtonImage(strip, 0, 0, 8, 10, CTabMargins{0, 0, 0, 0}, image)) << "no frames";
    // CTabMargins{} is not the same as four zeros here: its defaults must not fit into a frame of
    // 40 / 4 = 10 pixels.
    EXPECT_FALSE(CutTabButtonImage(strip, 0, 4, 8, 10, CTabMargins{}, image)) << "margins wider than the frame";
}

TEST(TabButtonImage, PaintState)
{
    // Checked wins over focused and disabled. The overlay appears only while hovering without a
    // press, and not on a checked tab; it is added to the normal or focused picture.
    const struct {
        bool checked, focused, disabled, hovering, pressed;
        int image;
        bool overlay;
    } cases[] = {
        {true, false, false, true, false, TAB_CHECKED, false},
        {true, true, true, true, false, TAB_CHECKED, false},
        {false, true, false, false, false, TAB_FOCUSED, false},
        {false, false, true, false, false, TAB_DISABLED, false},
        {false, false, false, false, false, TAB_NORMAL, false},
        {false, false, false, true, false, TAB_NORMAL, true},
        {false, false, false, true, true, TAB_NORMAL, false},
        {false, true, false, true, false, TAB_FOCUSED, true},
    };
    for (const auto& c : cases) {
        const CTabPaint p = TabButtonPaint(c.checked, c.focused, c.disabled, c.hovering, c.pressed);
        EXPECT_EQ(p.image, c.image);
        EXPECT_EQ(p.hoverOverlay, c.overlay);
    }
}

TEST(SmallControls, LogLineFormat)
{
    std::tm t {};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(FormatLogLine(t, L"连接服务器"), L"(09:05:07):连接服务器");
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    EXPECT_EQ(FormatLogLine(t, L""), L"(23:59:59):");
}

TEST(SmallControls, LogListExtent)
{
    // The extent is the widest line plus 3 in these cases, so 100 gives 103 and adding 50 changes
    // nothing.
    CListExtent extent(1);
    EXPECT_EQ(extent.OnAdd(100), 103);
    EXPECT_EQ(extent.OnAdd(50), 103);
    EXPECT_EQ(extent.OnAdd(300), 303) << "a long line widens the range to its end";
    // The argument lists the widths that remain after the deletion, from which the new maximum is
    // taken.
    EXPECT_EQ(extent.OnDelete({100, 50}), 103) << "deleting it shrinks to the next widest";
    extent.OnReset();
    EXPECT_EQ(extent.Extent(), 103) << "emptying keeps the range";
    // The first line after a reset replaces the kept 103 even though it is narrower.
    EXPECT_EQ(extent.OnAdd(20), 23) << "until the next line sets it";
}

TEST(SmallControls, OrganisationTreeHelpers)
{
    EXPECT_TRUE(StrStrNoCase("ZHANG San", "zhang"));
    EXPECT_TRUE(StrStrNoCase("abc", ""));
    EXPECT_TRUE(StrStrNoCase("", ""));
    EXPECT_FALSE(StrStrNoCase("abc", "abcd"));
    // Only ASCII letters fold: GBK bytes compare as they are.
    EXPECT_TRUE(StrStrNoCase("\xD5\xC5" "Aa", "\xD5\xC5" "aA"));
    // These bytes differ by 0x20, just as upper and lower case ASCII letters do. Folding every
    // byte would make them equal and confuse different characters.
    EXPECT_FALSE(StrStrNoCase("\xD5\xC5", "\xF5\xE5"));

    // The order is online, then the key with 0, then offline. Members of the same group compare
    // equal even with different numbers, as 6 and 9 do below.
    const CTreeMemberKey online{5, false}, offline{6, true}, none{0, false};
    EXPECT_LT(CompareTreeMembers(online, none), 0);
    EXPECT_GT(CompareTreeMembers(none, offline), 0);
    EXPECT_EQ(CompareTreeMembers(none, none), 0);
    EXPECT_LT(CompareTreeMembers(online, offline), 0);
    EXPECT_EQ(CompareTreeMembers(offline, CTreeMemberKey{9, true}), 0);
}

}  // namespace
