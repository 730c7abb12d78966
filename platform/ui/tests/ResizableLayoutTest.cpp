/*
 * Checks AnchoredRect, which computes a child's new place from its original rectangle and the
 * container's old and new sizes.
 */
#include <gtest/gtest.h>

#include "ui/ResizableLayout.h"

namespace {

TEST(AnchoredRect, AnchorTable)
{
    // A child at (10,10)-(60,30) in a 200 × 100 container that grows to 300 × 160.
    const CRect child(10, 10, 60, 30);
    const CSize from(200, 100), to(300, 160);
    // The container grows by 100 across and 60 down. Bottom centre therefore moves the child by 50
    // and 60, middle left by 0 and 30. With NOANCHOR as the second anchor the size stays.
    struct { const char* note; CSize tl, br; CRect expected; } const cases[] = {
        {"top left keeps place and size", TOP_LEFT, NOANCHOR, CRect(10, 10, 60, 30)},
        {"top left to top right stretches the width", TOP_LEFT, TOP_RIGHT, CRect(10, 10, 160, 30)},
        {"top left to bottom right stretches both", TOP_LEFT, BOTTOM_RIGHT, CRect(10, 10, 160, 90)},
        {"bottom right follows the corner", BOTTOM_RIGHT, NOANCHOR, CRect(110, 70, 160, 90)},
        {"bottom centre moves half the growth", BOTTOM_CENTER, NOANCHOR, CRect(60, 70, 110, 90)},
        {"middle left", MIDDLE_LEFT, NOANCHOR, CRect(10, 40, 60, 60)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnchoredRect(child, from, c.tl, c.br, to), c.expected) << c.note;
}

TEST(AnchoredRect, ShrinkingBackRestoresThePlace)
{
    const CRect child(150, 80, 190, 95);
    // Growth is 133 by 77, so left goes from 150 to 283 and top from 80 to 157.
    const CRect grown = AnchoredRect(child, CSize(200, 100), BOTTOM_RIGHT, NOANCHOR, CSize(333, 177));
    EXPECT_EQ(grown, CRect(283, 157, 323, 172));
    EXPECT_EQ(AnchoredRect(child, CSize(200, 100), BOTTOM_RIGHT, NOANCHOR, CSize(200, 100)), child);
}

}  // namespace
