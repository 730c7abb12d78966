// The arithmetic of the frame around the shared area: handle places, hits,
// cursors and how far a handle drag may go.
#include <gtest/gtest.h>

#include "MatchGeometry.h"

namespace {

using namespace matchwnd;

// With a 5 pixel square per handle, the far corner of a 111 x 61 window puts it at 111 - 5 = 106
// and 61 - 5 = 56, and the middles at (111 - 5) / 2 = 53 and (61 - 5) / 2 = 28. The index runs
// clockwise from the top left, and the other tables here rely on that order.
TEST(MatchGeometry, HandlesSitAtTheCornersAndMiddlesInOrder)
{
    const auto h = Handles(111, 61);
    const CPoint want[] = {{0, 0}, {53, 0}, {106, 0}, {106, 28}, {106, 56}, {53, 56}, {0, 56}, {0, 28}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h[i], want[i]) << "handle " << i;
}

TEST(MatchGeometry, AHandleIsHitThreePixelsAroundItsSquare)
{
    // The square of handle 0 covers 0 to 4; three pixels more on each side make -3 to 7 the hit
    // range, so 7 hits and 8 misses. For handle 2 the square starts at 106, so 113 is the last
    // hit.
    struct Case {
        CPoint p;
        int handle;
    } cases[] = {
        {{0, 0}, 0},    {{4, 4}, 0},   {{7, 7}, 0},   {{8, 8}, -1},   {{55, 2}, 1},   {{55, -3}, 1},
        {{55, -4}, -1}, {{108, 2}, 2}, {{113, 2}, 2}, {{114, 2}, -1}, {{108, 30}, 3}, {{108, 58}, 4},
        {{55, 58}, 5},  {{2, 58}, 6},  {{2, 30}, 7},  {{30, 2}, -1},  {{2, 20}, -1},  {{55, 30}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandleAt(c.p, 111, 61), c.handle) << c.p.x << "," << c.p.y;
}

TEST(MatchGeometry, EachHandleHasTheCursorOfItsDirection)
{
    const Cursor want[] = {Cursor::kSizeNWSE, Cursor::kSizeNS, Cursor::kSizeNESW, Cursor::kSizeWE,
                           Cursor::kSizeNWSE, Cursor::kSizeNS, Cursor::kSizeNESW, Cursor::kSizeWE};
    const int codes[] = {HTTOPLEFT, HTTOP, HTTOPRIGHT, HTRIGHT, HTBOTTOMRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTLEFT};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(CursorFor(i), want[i]) << i;
        EXPECT_EQ(HitCodeFor(i), codes[i]) << i;
    }
    // -1 is what HandleAt returns for a point on no handle, so both lookups have to take it.
    EXPECT_EQ(CursorFor(-1), Cursor::kArrow);
    EXPECT_EQ(HitCodeFor(-1), HTCAPTION);
}

TEST(MatchGeometry, ADraggedHandleStaysOnTheScreenAndFifteenPixelsFromTheOppositeEdges)
{
    const CRect screen(0, 0, 1280, 1024);
    const CRect w(100, 200, 400, 500);
    // The limits are for the pointer: a moving left edge stops at 400 - 15 = 385, a moving right
    // one at 100 + 15 = 115. A middle handle keeps the whole screen in the direction it does not
    // move.
    const CRect want[] = {
        {0, 0, 385, 485},       {0, 0, 1280, 485},    {115, 0, 1280, 485}, {115, 0, 1280, 1024},
        {115, 215, 1280, 1024}, {0, 215, 1280, 1024}, {0, 215, 385, 1024}, {0, 0, 385, 1024},
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DragBounds(i, w, screen), want[i]) << "handle " << i;

    struct Case {
        int handle;
        CPoint pointer;
        CRect after;
    } cases[] = {
        {0, {900, 900}, {385, 485, 400, 500}},  // past the far corner: 15 x 15 left
        {0, {-50, -50}, {0, 0, 400, 500}},      // off the screen: at its edge
        {1, {250, 180}, {100, 180, 400, 500}},  // top edge only
        {3, {50, 300}, {100, 200, 115, 500}},   // right edge past the left one
        {4, {2000, 2000}, {100, 200, 1280, 1024}}, {5, {250, 100}, {100, 200, 400, 215}},
        {6, {90, 510}, {90, 200, 400, 510}},       {7, {399, 300}, {385, 200, 400, 500}},
    };
    for (const auto& c : cases) {
        const CRect r = Drag(c.handle, w, c.pointer, screen);
        EXPECT_EQ(r, c.after) << "handle " << c.handle;
        // Checked for each drag, since a smaller window could not hold its frame of 5 pixels a
        // side and an inside.
        EXPECT_GE(r.Width(), kMinWindow);
        EXPECT_GE(r.Height(), kMinWindow);
    }
}

TEST(MatchGeometry, TheFramedAreaIsTheWindowLessFivePixels)
{
    // The two calls are inverses and use the same numbers, so a change of the frame's width has to
    // reach both.
    EXPECT_EQ(Framed(CRect(10, 20, 110, 220)), CRect(15, 25, 105, 215));
    EXPECT_EQ(WindowFor(CRect(15, 25, 105, 215)), CRect(10, 20, 110, 220));
}

}  // namespace
