// The static's own line breaking, with the spacings the session panes use.
#include <gtest/gtest.h>

#include "uibase/StaticTextLayout.h"

namespace {

const auto kWidth = [](wchar_t) { return 10; };

TEST(StaticTextLayout, BreaksLinesAndEndsWithEllipsis)
{
    // Box 0..45 wide: a character fits while x + 10 < 45, so 4 per line.
    const CStaticLayout fits = LayoutStaticText(L"abcdefgh", 0, 0, 45, 100, 20, kWidth);
    ASSERT_EQ(fits.chars.size(), 8u);
    EXPECT_FALSE(fits.ellipsis);
    EXPECT_EQ(fits.chars[4].ch, L'e') << "no character is skipped at a break";
    EXPECT_EQ(fits.chars[4].x, 0);
    EXPECT_EQ(fits.chars[4].y, 20);

    // Room for two lines: the third would pass the bottom.
    const CStaticLayout cut = LayoutStaticText(L"abcdefghijkl", 0, 0, 45, 50, 20, kWidth);
    ASSERT_EQ(cut.chars.size(), 8u);
    EXPECT_TRUE(cut.ellipsis);
    EXPECT_EQ(cut.ellipsisX, 40) << "the last visible line ends where ... begins";
    EXPECT_EQ(cut.ellipsisY, 20);

    EXPECT_TRUE(LayoutStaticText(L"abc", 0, 0, 45, 50, 0, kWidth).chars.empty()) << "unmeasurable font";
}

TEST(StaticTextLayout, MarginsAndSpacingsMoveTheCharacters)
{
    // Left margin 5, top margin 3 (the box given), 2 pixels between
    // characters, line height 20 + 4 of line spacing.
    const CStaticLayout spaced = LayoutStaticText(L"abcdef", 5, 3, 45, 100, 24, kWidth, 2);
    ASSERT_EQ(spaced.chars.size(), 6u);
    EXPECT_EQ(spaced.chars[0].x, 5);
    EXPECT_EQ(spaced.chars[0].y, 3);
    EXPECT_EQ(spaced.chars[1].x, 17);
    EXPECT_EQ(spaced.chars[2].x, 29);
    // 41 + 10 reaches 45: "d" starts the second line.
    EXPECT_EQ(spaced.chars[3].ch, L'd');
    EXPECT_EQ(spaced.chars[3].x, 5);
    EXPECT_EQ(spaced.chars[3].y, 27);
}

}  // namespace
