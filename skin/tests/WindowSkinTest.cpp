/*
 * Checks a window skin from its XML description to the answers a window procedure needs: frame
 * sizes, caption placement, hit codes, button commands and the window region. The fixture parses
 * one skin over a scratch picture, and its tests pass sizes, points and mouse events to that skin,
 * with the changing button state held in a separate CWindowSkinState. The region and parse tests
 * build small skins of their own, and the last test covers snapping a dialog to the work area.
 */
#include <gtest/gtest.h>

#include "SkinTestEnv.h"
#include "skin/SkinDialog.h"
#include "skin/WindowSkin.h"
#include "skin/XMLElement.h"

namespace {

// A frame of 30-high corners, a 24-high caption middle, 4-wide edges and a
// 6-high bottom, with the four caption buttons.
const char* const kSkin =
    "<windowSkin><target window=\"T\"/><image path=\"f.bmp\"/>"
    "<parts><part name=\"TopLeft\" rect=\"0,0,10,30\"/><part name=\"top\" rect=\"10,0,10,24\"/>"
    "<part name=\"TopRight\" rect=\"20,0,10,30\"/><part name=\"Left\" rect=\"0,30,4,4\"/><part name=\"Right\" "
    "rect=\"4,30,4,4\"/>"
    "<part name=\"Bottom\" rect=\"0,40,4,6\"/><part name=\"Close\" point=\"0,50\"/><part name=\"Strange\" "
    "rect=\"0,0,1,1\"/></parts>"
    "<anchors><anchor name=\"System\" rect=\"2,2,16,16\"/><anchor name=\"Minimise\" rect=\"-60,4,18,18\"/>"
    "<anchor name=\"Maximise\" rect=\"-40,4,18,18\"/><anchor name=\"close\" rect=\"-20,4,18,18\"/><anchor "
    "name=\"Icon\"/></anchors>"
    "<caption rect=\"-100,0,50,30\" align=\"right\" color=\"FF0000\" colour=\"bad\" inactiveColour=\"00FF00\"/>"
    "<resizeBorder rect=\"5,3,5,7\"/>"
    "<region><shape type=\"rectangle\" rect=\"0,0,10,10\"/><shape type=\"ellipse\" rect=\"5,5,15,15\"/>"
    "<shape type=\"RoundRect\" rect=\"0,0,-1,-1\" size=\"4,4\" combine=\"and\"/></region>"
    "</windowSkin>";

class WindowSkinTest : public ::testing::Test {
protected:
    // The picture is written first because the skin's image path is relative to the folder given
    // to Parse. A failed ASSERT here makes googletest skip the test body, so the tests can rely on
    // a parsed skin.
    void SetUp() override
    {
        dir.WritePicture("f.bmp", 64, 64);
        auto el = CXMLElement::FromBytes(kSkin);
        ASSERT_TRUE(el);
        ASSERT_TRUE(skin.Parse(*el, dir.Path()));
    }
    ScratchFolder dir;
    CWindowSkin skin;
};

TEST_F(WindowSkinTest, PartsAnchorsAndFrameSizes)
{
    // Target window names are compared with case, unlike the part and anchor names, which kSkin
    // spells in mixed case.
    EXPECT_TRUE(skin.Serves(L"T"));
    EXPECT_FALSE(skin.Serves(L"t"));
    EXPECT_TRUE(skin.GetPart(CWindowSkin::Top).present);
    EXPECT_EQ(skin.GetPart(CWindowSkin::Close).source, CRect(0, 50, 1, 51));  // a point becomes 1×1
    // The caption band is as high as the highest top part.
    EXPECT_EQ(skin.GetFrameSizes(), CRect(4, 30, 4, 6));
    // The client rectangle grows by the frame sizes: 0 - 4, 0 - 30, 300 + 4 and 200 + 6. The next
    // check is the way back: 308 - 4 = 304 and 236 - 6 = 230, again a client area of 300 × 200.
    EXPECT_EQ(skin.ClientToWindow(CRect(0, 0, 300, 200)), CRect(-4, -30, 304, 206));
    EXPECT_EQ(skin.WindowToClient(CRect(0, 0, 308, 236)), CRect(4, 30, 304, 230));
    // A negative anchor position counts from the right edge: 300 - 20 = 280, and the width of 18
    // ends it at 298. An anchor without a rect, like Icon below, gives no value instead of an
    // empty rectangle.
    EXPECT_EQ(*skin.AnchorRect(CWindowSkin::AnchorClose, CSize(300, 200)), CRect(280, 4, 298, 22));
    EXPECT_FALSE(skin.AnchorRect(CWindowSkin::AnchorIcon, CSize(300, 200)).has_value());
    // The unreadable "colour" value must not displace the valid "color" one.
    EXPECT_EQ(skin.GetCaption().active, RGB(255, 0, 0));
    EXPECT_EQ(skin.GetCaption().inactive, RGB(0, 255, 0));
}

TEST_F(WindowSkinTest, CaptionPlacement)
{
    // The left edge is 300 - 100 = 200. The right edge is 290, not 200 + 50; that equals the
    // window width less the 10 of the TopRight part.
    const CRect area = skin.CaptionTextRect(CSize(300, 200));
    EXPECT_EQ(area, CRect(200, 0, 290, 30));
    // Right alignment keeps one pixel free at the right, so a text 40 wide starts at 249.
    EXPECT_EQ(skin.CaptionTextX(area, 40), 290 - 40 - 1);
    EXPECT_EQ(skin.CaptionTextX(area, 500), 201);  // too wide: starts at left + 1
}

// Points are in screen coordinates; take off (100, 50) for the place in the window. (341, 55)
// becomes (241, 5), inside the Minimise anchor that spans 240 to 258. The resize border is 5 left,
// 3 top, 5 right and 7 bottom, so (101, 245), which is (1, 195), lies past 200 - 7 = 193 and gives
// the bottom left corner. A window that is not sizable, or is maximised, reports HTBORDER on its
// edges, and its top edge counts as caption when not sizable.
TEST_F(WindowSkinTest, HitTestTable)
{
    const CRect w(100, 50, 400, 250);  // 300 × 200 on screen
    struct Case {
        CPoint p;
        bool sizable;
        bool maximised;
        int hit;
    } const cases[] = {
        {{105, 55}, true, false, HTSYSMENU},
        {{100 + 241, 55}, true, false, HTMINBUTTON},
        {{100 + 261, 55}, true, false, HTMAXBUTTON},
        {{100 + 281, 55}, true, false, HTCLOSE},
        {{399, 249}, true, false, HTBOTTOMRIGHT},
        {{100 + 300 - SM_CXSIZE, 250 - SM_CXSIZE}, true, false, HTBOTTOMRIGHT},
        {{101, 51}, true, false, HTTOPLEFT},
        {{101, 150}, true, false, HTLEFT},
        {{101, 245}, true, false, HTBOTTOMLEFT},
        {{398, 51}, true, false, HTTOPRIGHT},
        {{398, 150}, true, false, HTRIGHT},
        {{250, 51}, true, false, HTTOP},
        {{250, 245}, true, false, HTBOTTOM},
        {{250, 60}, true, false, HTCAPTION},
        {{250, 150}, true, false, HTCLIENT},
        {{101, 150}, false, false, HTBORDER},
        {{250, 51}, false, false, HTCAPTION},
        {{399, 249}, true, true, HTBORDER},
        {{250, 248}, true, true, HTBORDER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skin.HitTest(w, c.p, c.sizable, c.maximised), c.hit) << c.p.x << "," << c.p.y;
}

TEST_F(WindowSkinTest, CaptionButtonsClickAndDrag)
{
    // The state has two indices, hot and pressed, with -1 for none. The last argument of
    // NcMouseMove tells whether the left button is down, that of NcLButtonUp whether the window is
    // maximised.
    CWindowSkinState st;
    // Click on close.
    EXPECT_TRUE(skin.NcMouseMove(st, HTCLOSE, false));
    EXPECT_EQ(skin.NcLButtonDown(st, HTCLOSE), CWindowSkin::Press::Handled);
    EXPECT_EQ(skin.NcLButtonUp(st, false), SC_CLOSE);
    // The release clears the highlight too, though the pointer has not moved off the button.
    EXPECT_EQ(st.hot, -1);
    // Pressed on close, dragged to minimise: nothing lights, release sends nothing.
    skin.NcLButtonDown(st, HTCLOSE);
    skin.NcMouseMove(st, HTMINBUTTON, true);
    EXPECT_EQ(st.hot, -1);
    // The press survives the drag, which is what lets a return to the same button still count.
    EXPECT_EQ(st.pressed, CWindowSkin::AnchorClose);
    EXPECT_EQ(skin.NcLButtonUp(st, false), 0u);
    // Back onto the pressed button before releasing sends it.
    skin.NcLButtonDown(st, HTMAXBUTTON);
    skin.NcMouseMove(st, HTCAPTION, true);
    skin.NcMouseMove(st, HTMAXBUTTON, true);
    // The same button sends SC_RESTORE for a maximised window and SC_MAXIMIZE otherwise.
    EXPECT_EQ(skin.NcLButtonUp(st, true), SC_RESTORE);
    skin.NcLButtonDown(st, HTMAXBUTTON);
    EXPECT_EQ(skin.NcLButtonUp(st, false), SC_MAXIMIZE);
    skin.NcLButtonDown(st, HTMINBUTTON);
    EXPECT_EQ(skin.NcLButtonUp(st, false), SC_MINIMIZE);
    // Button released outside the window forgets the press on the next move.
    skin.NcLButtonDown(st, HTCLOSE);
    skin.NcMouseMove(st, HTCLIENT, false);
    EXPECT_EQ(st.pressed, -1);
    EXPECT_EQ(skin.NcLButtonDown(st, HTCAPTION), CWindowSkin::Press::NotHandled);
}

TEST_F(WindowSkinTest, SystemButton)
{
    CWindowSkinState st;
    EXPECT_EQ(skin.NcLButtonDown(st, HTSYSMENU), CWindowSkin::Press::TrackSystemMenu);
    // A menu closed without a choice (command 0) closes the window only if the time is short and
    // the last argument is true: 120 passes, 300 is too long, and 100 with false gives nothing. A
    // chosen command is passed on whatever the time.
    EXPECT_EQ(skin.SystemMenuClosed(st, 0, 120, true), SC_CLOSE);  // quick second click closes
    EXPECT_EQ(st.pressed, -1);
    // Closing the menu dropped the press, so each further case starts with a new one.
    skin.NcLButtonDown(st, HTSYSMENU);
    EXPECT_EQ(skin.SystemMenuClosed(st, 0, 300, true), 0u);
    skin.NcLButtonDown(st, HTSYSMENU);
    EXPECT_EQ(skin.SystemMenuClosed(st, 0, 100, false), 0u);
    skin.NcLButtonDown(st, HTSYSMENU);
    EXPECT_EQ(skin.SystemMenuClosed(st, SC_MINIMIZE, 50, true), SC_MINIMIZE);
    EXPECT_EQ(skin.NcLButtonDblClk(HTSYSMENU), SC_CLOSE);
    EXPECT_EQ(skin.NcLButtonDblClk(HTCAPTION), 0u);
}

// One skin object serves several windows, so a hover in one must leave the other's state alone.
TEST_F(WindowSkinTest, StateIsPerWindow)
{
    CWindowSkinState a, b;
    skin.NcMouseMove(a, HTCLOSE, false);
    EXPECT_EQ(a.hot, CWindowSkin::AnchorClose);
    EXPECT_EQ(b.hot, -1);
}

TEST_F(WindowSkinTest, RegionFromShapes)
{
    // Rectangle (0,0,10,10) then an ellipse without combine (dropped), then
    // a round rectangle over the whole window combined with "and".
    auto region = skin.BuildRegion(CSize(40, 30));
    ASSERT_TRUE(region);
    // The region is one larger than the window, 40 + 1, because a rect ending in -1,-1 reaches one
    // pixel past the window size.
    EXPECT_EQ(region->width, 41);
    EXPECT_TRUE(region->Contains(5, 5));
    // Right and bottom edges are exclusive: the 10 × 10 rectangle holds (9, 9) but not (10, 10).
    EXPECT_TRUE(region->Contains(9, 9));
    EXPECT_FALSE(region->Contains(10, 10));
    EXPECT_FALSE(region->Contains(12, 12));  // the ellipse was dropped
    EXPECT_FALSE(region->Contains(0, 0));    // cut by the rounded corner
}

// One list of shapes, with a point the finished region must hold and one it must not.
struct RegionCase {
    const char* note;
    const char* shapes;
    CPoint in;
    CPoint out;
};

TEST(WindowSkinRegion, CombineTable)
{
    ScratchFolder dir;
    dir.WritePicture("f.bmp", 8, 8);
    // The window is 100 × 50. In "xor", (15, 15) lies in both squares and drops out, while (25,
    // 25) lies in the second alone and stays. "copy" throws away what was built before. In the
    // last case the skipped star does not count as the first shape, so the rectangle after it is
    // kept without a combine attribute.
    const RegionCase cases[] = {
        {"whole window", "<shape type=\"rectangle\" rect=\"0,0,-1,-1\"/>", {100, 50}, {101, 51}},
        {"no geometry covers the window", "<shape type=\"rectangle\"/>", {100, 50}, {101, 51}},
        {"or",
         "<shape type=\"rectangle\" rect=\"0,0,10,10\"/><shape type=\"rectangle\" rect=\"20,0,30,10\" combine=\"or\"/>",
         {25, 5},
         {15, 5}},
        {"diff",
         "<shape type=\"rectangle\" rect=\"0,0,-1,-1\"/><shape type=\"rectangle\" rect=\"0,0,10,10\" "
         "combine=\"diff\"/>",
         {50, 5},
         {5, 5}},
        {"xor",
         "<shape type=\"rectangle\" rect=\"0,0,20,20\"/><shape type=\"rectangle\" rect=\"10,10,30,30\" "
         "combine=\"xor\"/>",
         {25, 25},
         {15, 15}},
        {"copy",
         "<shape type=\"rectangle\" rect=\"0,0,20,20\"/><shape type=\"rectangle\" rect=\"30,30,40,40\" "
         "combine=\"copy\"/>",
         {35, 35},
         {5, 5}},
        {"ellipse", "<shape type=\"ellipse\" rect=\"0,0,20,20\"/>", {10, 10}, {1, 1}},
        {"unknown type skipped",
         "<shape type=\"star\" rect=\"0,0,5,5\"/><shape type=\"rectangle\" rect=\"10,10,20,20\"/>",
         {15, 15},
         {2, 2}},
    };
    for (const auto& c : cases) {
        const std::string xml =
            std::string("<windowSkin><image path=\"f.bmp\"/><region>") + c.shapes + "</region></windowSkin>";
        CWindowSkin skin;
        ASSERT_TRUE(skin.Parse(*CXMLElement::FromBytes(xml), dir.Path())) << c.note;
        auto region = skin.BuildRegion(CSize(100, 50));
        ASSERT_TRUE(region) << c.note;
        EXPECT_TRUE(region->Contains(c.in.x, c.in.y)) << c.note;
        EXPECT_FALSE(region->Contains(c.out.x, c.out.y)) << c.note;
    }
}

TEST(WindowSkinParse, NoMainImageIsInvalid)
{
    ScratchFolder dir;
    dir.WritePicture("w.bmp", 8, 8);
    CWindowSkin a;
    // An image with a type such as "watermark" does not stand in for the main one, and an empty
    // path counts as no image.
    EXPECT_FALSE(a.Parse(*CXMLElement::FromBytes("<windowSkin><image type=\"watermark\" path=\"w.bmp\"/></windowSkin>"),
                         dir.Path()));
    CWindowSkin b;
    EXPECT_FALSE(b.Parse(*CXMLElement::FromBytes("<windowSkin><image path=\"\"/></windowSkin>"), dir.Path()));
    CWindowSkin c;
    EXPECT_TRUE(c.Parse(*CXMLElement::FromBytes("<windowSkin><image path=\"w.bmp\"/></windowSkin>"), dir.Path()));
    EXPECT_EQ(c.GetFrameSizes(), CRect());  // no parts: no caption band
    // Even the second row from the top is client area when there is no frame.
    EXPECT_EQ(c.HitTest(CRect(0, 0, 100, 100), CPoint(50, 1), false, false), HTCLIENT);
}

// The gap must be under six: a left edge at 5 moves to 0, one at 6 stays. On the far side 976 +
// 300 = 1276 leaves 4, so the window moves to 980, while 974 leaves 6 and stays. Each axis is
// decided alone, and edges slightly outside the work area are pulled in as well.
TEST(SkinDialogSnap, SnapsWithinSixPixels)
{
    const CRect work(0, 0, 1280, 1000);
    struct {
        CRect window;
        CPoint expected;
    } const cases[] = {
        {CRect(CPoint(5, 100), CSize(300, 200)), CPoint(0, 100)},
        {CRect(CPoint(6, 100), CSize(300, 200)), CPoint(6, 100)},
        {CRect(CPoint(-5, 3), CSize(300, 200)), CPoint(0, 0)},
        {CRect(CPoint(976, 795), CSize(300, 200)), CPoint(980, 800)},
        {CRect(CPoint(974, 794), CSize(300, 200)), CPoint(974, 794)},
        // As large as the work area with a window manager's frame round it:
        // its top and left edges hold, the title bar on the screen.
        {CRect(CPoint(-2, 0), CSize(1282, 1025)), CPoint(0, 0)},
        {CRect(CPoint(3, 40), CSize(1280, 1040)), CPoint(0, 40)},
        {CRect(CPoint(1, 2), CSize(1280, 1000)), CPoint(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapToWorkArea(c.window, work), c.expected) << c.window.left << "," << c.window.top;
}

}  // namespace
