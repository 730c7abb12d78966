// The level meter's segments, without a display.
#include "avwizard/LevelSliderCtrl.h"

#include <gtest/gtest.h>

TEST(LevelMeter, SegmentsOfAChannel)
{
    struct Row {
        const char* note;
        CRect channel;
        bool vertical;
        int level;
        int width, green, yellow, lit;
    };
    // The strip loses 5 pixels of a horizontal channel's width: 90 gives 85, 300 gives 295 and 4
    // gives 0, not -1. A segment takes 9 pixels, so 85 holds nine (four green, three yellow, two
    // red) and 295 holds 32. Upright, the width of 10 keeps 7 pixels, too few for one segment.
    const Row rows[] = {
        {"90-pixel channel, level 0: none lit", CRect(10, 5, 100, 15), false, 0, 85, 4, 3, 0},
        {"level 5", CRect(10, 5, 100, 15), false, 5, 85, 4, 3, 5},
        {"level 9: w div 9", CRect(10, 5, 100, 15), false, 9, 85, 4, 3, 9},
        {"above full scale drawn as 9", CRect(10, 5, 100, 15), false, 40, 85, 4, 3, 9},
        {"below 0 drawn as 0", CRect(10, 5, 100, 15), false, -3, 85, 4, 3, 0},
        {"vertical: one pixel less in from each end", CRect(5, 10, 15, 100), true, 9, 7, 0, 0, 0},
        {"300-pixel channel", CRect(7, 8, 307, 16), false, 9, 295, 17, 8, 32},
        {"no room", CRect(0, 0, 4, 8), false, 9, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const CLevelSegments m = LevelMeterSegments(row.channel, row.vertical, row.level);
        EXPECT_EQ(m.width, row.width);
        EXPECT_EQ(m.green, row.green);
        EXPECT_EQ(m.yellow, row.yellow);
        EXPECT_EQ(m.lit, row.lit);
    }
    const CLevelSegments m = LevelMeterSegments(CRect(10, 5, 100, 15), false, 9);
    // The strip starts 2 pixels in and ends 3 pixels before the channel's right edge. Segment 8
    // starts at 12 + 8 * 9 = 84 and ends at 93, leaving 4 pixels unused.
    EXPECT_EQ(m.strip, CRect(12, 6, 97, 14));
    EXPECT_EQ(m.Segment(0), CRect(12, 6, 21, 14));
    EXPECT_EQ(m.Segment(8), CRect(84, 6, 93, 14));
    const COLORREF expected[] = {RGB(0, 255, 0),   RGB(0, 255, 0),   RGB(0, 255, 0), RGB(0, 255, 0), RGB(255, 255, 0),
                                 RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 0, 0), RGB(255, 0, 0)};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.Colour(i), expected[i]) << "segment " << i;
}

// The strip lies inside the channel the track bar paints; a range of 0 … 0
// keeps the channel's full height.
TEST(LevelMeter, StripFollowsThePaintedChannel)
{
    CSliderGeometry g;
    g.client = CSize(106, 24);
    g.minimum = 0;
    g.maximum = 100;
    const CLevelSegments ranged = LevelMeterSegments(g.PaintedChannel(), false, 9);
    EXPECT_EQ(g.PaintedChannel().Width(), 90);
    EXPECT_EQ(ranged.width, 85);
    // With both ends of the range at 0 the strip becomes 2 pixels taller, while its width stays
    // 85.
    g.maximum = 0;
    const CLevelSegments empty = LevelMeterSegments(g.PaintedChannel(), false, 9);
    EXPECT_EQ(empty.strip.Height(), ranged.strip.Height() + 2);
    EXPECT_EQ(empty.width, 85);
}
