// The small controls' arithmetic without a display: colour lightening and
// darkening, the level meter, the slider's value mapping and channel, and
// the check box's toggling.
#include <gtest/gtest.h>

#include "skin/SkinCheckBox.h"
#include "skin/SkinSliderCtrl.h"

namespace {

TEST(SliderColours, LightenDarkenAndHalfway)
{
    // A channel that cannot take the whole step stays as it is instead of being clamped.
    // Lightening by 51 turns 204 into 255 but leaves 205 alone, since 256 does not fit. Darkening
    // turns 51 into 0 but leaves 50 alone.
    struct Row {
        COLORREF in;
        COLORREF lighter;
        COLORREF darker;
    } const rows[] = {
        {RGB(0, 0, 0), RGB(51, 51, 51), RGB(0, 0, 0)},
        {RGB(204, 205, 100), RGB(255, 205, 151), RGB(153, 154, 49)},
        {RGB(50, 51, 52), RGB(101, 102, 103), RGB(50, 0, 1)},
        {RGB(255, 255, 255), RGB(255, 255, 255), RGB(204, 204, 204)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LightenColour(row.in, 51), row.lighter);
        EXPECT_EQ(DarkenColour(row.in, 51), row.darker);
    }
    // Half the difference, rounded down, added to the first.
    EXPECT_EQ(HalfwayColour(RGB(236, 233, 216), RGB(172, 168, 153)), RGB(204, 200, 184));
    // 10 + 3/2 gives 11 and 0 + 255/2 gives 127, both with the fraction dropped.
    EXPECT_EQ(HalfwayColour(RGB(10, 11, 0), RGB(13, 14, 255)), RGB(11, 12, 127));
    // A negative half is rounded down too, not towards zero: 13 + (−1.5 taken as −2) is 11, where
    // cutting the fraction would give 12.
    EXPECT_EQ(HalfwayColour(RGB(13, 0, 0), RGB(10, 0, 0)), RGB(11, 0, 0));
}

TEST(LevelMeter, LitBlocksForATableOfLevels)
{
    // A block takes 5 pixels, so a width of 52 holds 10 and a width of 4 none. Three fifths of the
    // blocks are green and one fifth each yellow and red. The lit count is the level's share of
    // the scale, cut to a whole block and held between 0 and the number of blocks.
    struct Row {
        int width;
        int level;
        int blocks;
        int green;
        int yellow;
        int red;
        int lit;
    } const rows[] = {
        {100, 0, 20, 12, 4, 4, 0},
        {100, -50, 20, 12, 4, 4, 0},
        {100, 16385, 20, 12, 4, 4, 20},
        {100, 8192, 20, 12, 4, 4, 9},     // 100 × 0.49997 × 0.2 = 9.9994: cut
        {100, 8193, 20, 12, 4, 4, 10},
        {100, 40000, 20, 12, 4, 4, 20},   // above the scale: every block, no more
        {52, 16385, 10, 6, 2, 2, 10},
        {4, 16385, 0, 0, 0, 0, 0},
        {0, 100, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const CLevelMeter m = LevelMeterBlocks(row.width, row.level, CSkinSliderCtrl::kDefaultLevelScale);
        EXPECT_EQ(m.blocks, row.blocks) << row.width << "/" << row.level;
        EXPECT_EQ(m.green, row.green) << row.width << "/" << row.level;
        EXPECT_EQ(m.yellow, row.yellow) << row.width << "/" << row.level;
        EXPECT_EQ(m.red, row.red) << row.width << "/" << row.level;
        EXPECT_EQ(m.lit, row.lit) << row.width << "/" << row.level;
    }
    const CLevelMeter m = LevelMeterBlocks(100, 16385, 16385);
    // The colour follows from the block's position: 0 to 11 green, 12 to 15 yellow, 16 to 19 red.
    // Both ends of each zone are checked.
    EXPECT_EQ(LevelBlockColour(m, 0), RGB(0, 255, 0));
    EXPECT_EQ(LevelBlockColour(m, 11), RGB(0, 255, 0));
    EXPECT_EQ(LevelBlockColour(m, 12), RGB(255, 255, 0));
    EXPECT_EQ(LevelBlockColour(m, 15), RGB(255, 255, 0));
    EXPECT_EQ(LevelBlockColour(m, 16), RGB(255, 0, 0));
    EXPECT_EQ(LevelBlockColour(m, 19), RGB(255, 0, 0));
}

TEST(SliderGeometry, ValueMappingBothWays)
{
    CSliderGeometry g;
    // The width of 115 is picked so that the channel gets one pixel for each value from 0 to 100;
    // value and pixel then differ by just 7.
    g.client = CSize(115, 24);
    g.minimum = 0;
    g.maximum = 100;
    const CRect ch = g.Channel();
    EXPECT_EQ(ch.left, 7);
    EXPECT_EQ(ch.right, 108);  // 101 pixels for 101 values
    struct Row {
        int pos;
        int pixel;
    } const rows[] = {{0, 7}, {50, 57}, {100, 107}, {-20, 7}, {250, 107}};
    for (const Row& row : rows)
        EXPECT_EQ(g.PosToPixel(row.pos), row.pixel) << row.pos;
    // Pixels outside the channel give the nearest end of the range, as positions outside the range
    // do in the table above.
    EXPECT_EQ(g.PixelToPos(0), 0);
    EXPECT_EQ(g.PixelToPos(57), 50);
    EXPECT_EQ(g.PixelToPos(500), 100);
    for (int pos = 0; pos <= 100; ++pos)
        EXPECT_EQ(g.PixelToPos(g.PosToPixel(pos)), pos);

    // A coarse range rounds to the nearest value.
    g.minimum = -5;
    // Ten steps over 100 pixels make 10 pixels a value, so 4 pixels past 0 is still 0 and 6 pixels
    // past it is 1.
    g.maximum = 5;
    EXPECT_EQ(g.PixelToPos(g.PosToPixel(0) + 4), 0);
    EXPECT_EQ(g.PixelToPos(g.PosToPixel(0) + 6), 1);
    // An empty range maps everything to its one value.
    g.minimum = g.maximum = 3;
    // With minimum equal to maximum there is no span to divide by, so the mapping must handle this
    // case apart.
    EXPECT_EQ(g.PixelToPos(60), 3);
}

TEST(SliderGeometry, ChannelSelectionAndMeter)
{
    CSliderGeometry g;
    g.client = CSize(115, 24);
    g.minimum = 0;
    g.maximum = 0;
    const CRect ch = g.Channel();
    // Range 0 … 0: the painted channel keeps its thickness.
    EXPECT_EQ(g.PaintedChannel(), CRect(ch.left + 1, ch.top, ch.right - 1, ch.bottom + 1));
    // The selection is a share of the range, so an empty range must give an empty band before any
    // division.
    EXPECT_TRUE(g.SelectionBand(0, 0).IsRectEmpty());
    g.maximum = 100;
    EXPECT_EQ(g.PaintedChannel(), CRect(ch.left + 1, ch.top + 1, ch.right - 1, ch.bottom));
    EXPECT_TRUE(g.SelectionBand(40, 40).IsRectEmpty());
    // A start beyond the end counts as no selection, not as a rectangle with negative width.
    EXPECT_TRUE(g.SelectionBand(60, 40).IsRectEmpty());
    const CRect band = g.SelectionBand(0, 50);
    EXPECT_EQ(band.left, ch.left + 2);
    // 7 + 50 · 101 / 100 − 2 is 55 in whole numbers, and the band starts at 7 + 2 = 9.
    EXPECT_EQ(band.right, ch.left + 50 * ch.Width() / 100 - 2);
    const CRect meter = g.MeterRect();
    EXPECT_EQ(meter.left, g.PaintedChannel().left + 1);
    EXPECT_EQ(meter.right, g.PaintedChannel().right - 2);
    // Vertical sliders run top to bottom.
    g.vertical = true;
    g.client = CSize(24, 115);
    // The same 7 and 107 as in the horizontal slider are now y values, and the thumb is centred on
    // its pixel.
    EXPECT_EQ(g.PosToPixel(0), 7);
    EXPECT_EQ(g.Thumb(100).top, 107 - CSliderGeometry::kThumbLength / 2);
}

TEST(SkinCheckBoxState, ClickToggles)
{
    // Only a value of exactly 1 is unchecked by a click; anything else in the table, even 2 or −1,
    // becomes 1.
    struct Row {
        int before;
        int after;
    } const rows[] = {{0, 1}, {1, 0}, {2, 1}, {-1, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(CSkinCheckBox::NextCheck(row.before), row.after) << row.before;
    // The box is 13 pixels square and centred by whole numbers: (20 − 13) / 2 gives 3. The flag
    // moves it to the right edge, 100 − 13 = 87. In a row only 10 high it is cut to the row's
    // height.
    EXPECT_EQ(CSkinCheckBox::BoxRect(CRect(0, 0, 100, 20), false), CRect(0, 3, 13, 16));
    EXPECT_EQ(CSkinCheckBox::BoxRect(CRect(0, 0, 100, 20), true), CRect(87, 3, 100, 16));
    EXPECT_EQ(CSkinCheckBox::BoxRect(CRect(0, 0, 100, 10), false), CRect(0, 0, 13, 10));
}

}  // namespace
