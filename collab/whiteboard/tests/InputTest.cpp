// The canvas input without a window: tool sequences of presses, moves and
// releases against the shapes and command blocks they make, the keyboard,
// the context menu's rules, the pointer, scrolling and text entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "InputTestSupport.h"
#include "ShapeObj.h"
#include "base/TextConv.h"

namespace {

// MoveNoButton is a move that reports the left button as up, which is how a release that never
// reached the window shows itself.
enum Step { Down, Move, MoveNoButton, Up };
struct Event {
    Step step;
    int x, y;
    bool ctrl = false;
};

// One row of the tool table. With kind kShapeNone the rect and penWidth are not looked at, and
// commands must match the sent blocks exactly, in order and number.
struct ToolCase {
    const char* note;
    int tool;
    int width;
    std::vector<Event> events;
    // The one shape expected (kind, rect, pen width), or none.
    int kind;
    WBRect rect;
    int penWidth;
    std::vector<std::uint32_t> commands;
};

// Feeds the events straight to the input handlers, in order, the way a window would deliver them.
// The state stays in the board, so several calls on one board continue each other.
void Play(CInputBoard& b, const std::vector<Event>& events)
{
    for (const Event& e : events) {
        // The button flag starts true only for Move. Down sets it below, and Up leaves it false
        // because the button is already up when a release is reported.
        WBMouse m{{e.x, e.y}, e.step == Move, e.ctrl, false};
        switch (e.step) {
        case Down:
            m.leftButton = true;
            b.input.LButtonDown(m);
            break;
        case Move:
        case MoveNoButton:
            b.input.MouseMove(m);
            break;
        case Up:
            b.input.LButtonUp(m);
            break;
        }
    }
}

// Gives each test its own temporary directory, under which the boards keep their page folders.
class InputTest : public ::testing::Test {
protected:
    std::wstring Dir() const { return FSPath2WCS(dir.Path()); }
    CTempDir dir;
};

TEST_F(InputTest, ToolSequencesMakeTheirShapesAndBlocks)
{
    // The expected rect follows the last event that counts. With Ctrl held, a drag from (10,10) to
    // (70,25) is 60 wide, so the bottom becomes 10 + 60 = 70 and the 25 is ignored. In the lost
    // release row the shape ends at (50,60), where the button is first seen up; the later move and
    // release at (90,90) change nothing.
    const std::vector<ToolCase> cases = {
        {"pen click makes nothing", kToolPen, 1, {{Down, 10, 10}, {Up, 10, 10}}, kShapeNone, {}, 0, {}},
        {"pen stroke",
         kToolPen,
         2,
         {{Down, 10, 10}, {Move, 20, 15}, {Move, 30, 40}, {Up, 30, 40}},
         kShapePen,
         {10, 10, 30, 40},
         2,
         {kWBObjectAdded}},
        {"marker width 3 gives 6",
         kToolMarker,
         3,
         {{Down, 5, 5}, {Move, 50, 5}, {Up, 50, 5}},
         kShapeMarker,
         {5, 5, 50, 5},
         6,
         {kWBObjectAdded}},
        {"line keeps its direction",
         kToolLine,
         1,
         {{Down, 100, 100}, {Move, 60, 80}, {Up, 40, 70}},
         kShapeLine,
         {100, 100, 40, 70},
         1,
         {kWBObjectAdded}},
        {"rectangle normalised",
         kToolRect,
         1,
         {{Down, 100, 100}, {Move, 50, 150}, {Up, 40, 160}},
         kShapeRect,
         {40, 100, 100, 160},
         1,
         {kWBObjectAdded}},
        {"left Ctrl squares by the horizontal drag",
         kToolRect,
         1,
         {{Down, 10, 10}, {Move, 60, 20, true}, {Up, 70, 25, true}},
         kShapeRect,
         {10, 10, 70, 70},
         1,
         {kWBObjectAdded}},
        {"left Ctrl on a filled ellipse",
         kToolFilledEllipse,
         1,
         {{Down, 10, 10}, {Up, 40, 90, true}},
         kShapeFilledEllipse,
         {10, 10, 40, 40},
         1,
         {kWBObjectAdded}},
        {"left Ctrl leaves a line alone",
         kToolLine,
         1,
         {{Down, 10, 10}, {Up, 40, 90, true}},
         kShapeLine,
         {10, 10, 40, 90},
         1,
         {kWBObjectAdded}},
        {"lost release ends at the next move without the button",
         kToolEllipse,
         1,
         {{Down, 10, 10}, {Move, 30, 30}, {MoveNoButton, 50, 60}, {Move, 90, 90}, {Up, 90, 90}},
         kShapeEllipse,
         {10, 10, 50, 60},
         1,
         {kWBObjectAdded}},
        {"line click then moves draws nothing",
         kToolLine,
         1,
         {{Down, 10, 10}, {Up, 10, 10}, {Move, 40, 40}, {Move, 80, 20}, {MoveNoButton, 90, 90}},
         kShapeNone,
         {},
         0,
         {}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.note);
        // A new board for each row, so the command list and the page hold the result of that row
        // alone.
        CInputBoard b(Dir() + L"/pages");
        b.input.SetTool(c.tool);
        // Set before the drag starts. The exact command list checked below also shows that
        // changing the width sends nothing while no shape is selected.
        b.engine.SetPenWidth(c.width);
        Play(b, c.events);
        EXPECT_EQ(b.Commands(), c.commands);
        // Holds for every row, including those where the drag ends without a release or makes no
        // shape: the drag state and the mouse confinement must both be given up.
        EXPECT_FALSE(b.input.Dragging());
        EXPECT_FALSE(b.host.confined);
        if (c.kind == kShapeNone) {
            EXPECT_EQ(b.Page().Count(), 0u);
            continue;
        }
        // Must be an ASSERT, since the next line dereferences the first entry and an empty page
        // has none.
        ASSERT_EQ(b.Page().Count(), 1u);
        const CShapeObj& s = *b.Page().Shapes().begin()->second;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.rect, c.rect);
        EXPECT_EQ(s.penWidth, c.penWidth);
    }
}

// The mouse reports client points and the shape is kept in page points. With the view scrolled by
// (100,200), the press at (10,10) lands at (110,210) and the release at (30,30) at (130,230).
TEST_F(InputTest, DrawingIsInPageCoordinatesAndPreviewsWhileDragging)
{
    CInputBoard b(Dir() + L"/pages");
    b.canvas.scroll[0] = 100;
    b.canvas.scroll[1] = 200;
    b.input.SetTool(kToolRect);
    Play(b, {{Down, 10, 10}, {Move, 20, 20}, {Move, 30, 30}, {Up, 30, 30}});
    // One preview for each of the two moves; the press and the release add none.
    EXPECT_EQ(b.host.previews, 2);
    ASSERT_EQ(b.Page().Count(), 1u);
    EXPECT_EQ(b.Page().Shapes().begin()->second->rect, (WBRect{110, 210, 130, 230}));
    // The preview is the page at the scroll position with the figure on it.
    const CWBBitmap& frame = b.input.PreviewFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame.Width(), b.canvas.clientW);
    // The frame is in client pixels. The figure spans 10 to 30 there, so (10,20) lies on its left
    // edge and has the pen's black, while (15,25) is inside the unfilled figure and stays white.
    EXPECT_EQ(frame.PixelAt(10, 20), 0u);
    EXPECT_EQ(frame.PixelAt(15, 25), 0xFFFFFFu);
}

// Runs selection, moving and erasing on one board, each step relying on where the one before left
// the shapes. The rectangles lie far apart so that a band can take one without the other.
TEST_F(InputTest, SelectEraseAndRubberBands)
{
    CInputBoard b(Dir() + L"/pages");
    b.input.SetTool(kToolRect);
    Play(b, {{Down, 10, 10}, {Up, 50, 50}});
    Play(b, {{Down, 200, 200}, {Up, 260, 240}});
    ASSERT_EQ(b.Page().Count(), 2u);
    // Drops the two blocks from drawing, so the list checked after the drag covers the select tool
    // only.
    b.canvas.sent.clear();

    b.input.SetTool(kToolSelect);
    // A band over the first only.
    Play(b, {{Down, 5, 5}, {Move, 60, 60}, {Up, 60, 60}});
    EXPECT_EQ(b.Page().CountSelected(), 1);
    // A click on empty paper without a band deselects.
    Play(b, {{Down, 500, 500}, {Up, 500, 500}});
    EXPECT_EQ(b.Page().CountSelected(), 0);
    // A click on a shape selects it; a drag of its frame moves it (7).
    Play(b, {{Down, 30, 30}, {Up, 30, 30}});
    EXPECT_EQ(b.Page().CountSelected(), 1);
    Play(b, {{Down, 30, 30}, {Move, 40, 35}, {Up, 40, 35}});
    // The band and the three clicks before the drag left no block here either: selecting stays on
    // this board, and only the move is sent.
    EXPECT_EQ(b.Commands(), (std::vector<std::uint32_t>{kWBMoveObjects}));
    b.canvas.sent.clear();

    // The eraser: a click on the moved shape deletes it, a band the other.
    b.input.SetTool(kToolEraser);
    // The drag went from (30,30) to (40,35), so the first rectangle now spans (20,15) to (60,55)
    // and the click at (35,30) falls inside it.
    Play(b, {{Down, 35, 30}, {Up, 35, 30}});
    EXPECT_EQ(b.Page().Count(), 1u);
    Play(b, {{Down, 190, 190}, {Move, 300, 300}, {Up, 300, 300}});
    EXPECT_EQ(b.Page().Count(), 0u);
    // One delete block for the click and another for the band, because each erasing gesture sends
    // its own.
    EXPECT_EQ(b.Commands(), (std::vector<std::uint32_t>{kWBDeleteObjects, kWBDeleteObjects}));
}

TEST_F(InputTest, ToolCursorsAndTextCommitWhenTheToolChanges)
{
    // Some tools share a cursor: pen and marker have one, and the line and the three closed
    // figures another.
    const std::vector<std::pair<int, int>> cursors = {
        {kToolPen, 9003},           {kToolMarker, 9003}, {kToolLine, 9012},   {kToolRect, 9012},   {kToolEllipse, 9012},
        {kToolFilledEllipse, 9012}, {kToolText, 9009},   {kToolSelect, 9001}, {kToolEraser, 9005},
    };
    CInputBoard b(Dir() + L"/pages");
    for (auto [tool, cursor] : cursors) {
        b.input.SetTool(tool);
        EXPECT_EQ(b.host.cursor, cursor) << tool;
    }
    b.input.SetTool(kToolText);
    b.input.LButtonDown({{40, 50}, true});
    EXPECT_TRUE(b.host.box.visible);
    EXPECT_FALSE(b.host.confined);  // the text tool leaves the mouse free
    b.host.Type(L"hello");
    // Changing the tool commits the open box by itself: the typed text becomes a text shape and
    // the box is hidden, with no commit call from the test.
    b.input.SetTool(kToolPen);
    EXPECT_FALSE(b.host.box.visible);
    ASSERT_EQ(b.Page().Count(), 1u);
    EXPECT_EQ(b.Page().Shapes().begin()->second->kind, kShapeText);
}

// One row of the text table. newFont and newColor take effect only with reedit, where a first text
// "abc" is made and then opened again.
struct TextCase {
    const char* note;
    bool reedit;
    bool newFont;
    bool newColor;
    std::wstring typed;
    std::vector<std::uint32_t> commands;
};

TEST_F(InputTest, TextCommitsSendWhatChanged)
{
    // New text goes out as one added block. A re-edit sends its changes one by one in a fixed
    // order: font, colour, text, rectangle, with font and colour left out when they did not
    // change. The last row shows that emptying the box throws away the new font and colour as
    // well.
    const std::vector<TextCase> cases = {
        {"new text", false, false, false, L"abc", {kWBObjectAdded}},
        {"empty new text makes nothing", false, false, false, L"", {}},
        {"re-edit of the text only", true, false, false, L"xyz", {kWBObjectText, kWBObjectRect}},
        {"re-edit with a new font", true, true, false, L"xyz", {kWBObjectsFont, kWBObjectText, kWBObjectRect}},
        {"re-edit with a new colour", true, false, true, L"xyz", {kWBObjectsColor, kWBObjectText, kWBObjectRect}},
        {"re-edit with both",
         true,
         true,
         true,
         L"xyz",
         {kWBObjectsFont, kWBObjectsColor, kWBObjectText, kWBObjectRect}},
        {"re-edit emptied changes nothing", true, true, true, L"", {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.note);
        CInputBoard b(Dir() + L"/pages");
        b.input.SetTool(kToolText);
        if (c.reedit) {
            b.input.LButtonDown({{40, 50}, true});
            b.host.Type(L"abc");
            b.input.CommitText();
            // Closes the box by hand so that the second press starts with none open. Clearing the
            // sent list after it removes the added block of the first text.
            b.host.HideTextBox();
            b.canvas.sent.clear();
            WBLogFont f = b.engine.Font();
            if (c.newFont)
                f.height = -20;
            // The colour comes first, and the current one is passed when the row keeps it. The
            // style is changed before the text is opened again, and the row that empties the text
            // shows that this call sends nothing itself.
            b.engine.SetFont(c.newColor ? 0x0000FF : b.engine.Color(), f);
            // Two pixels right of and below the point where the first text was opened, so the
            // press finds that shape instead of starting a new one.
            b.input.LButtonDown({{42, 52}, true});  // on the text: re-edit
            // Holds the id of the shape under edit. 0 means none, which is also what it must
            // return to after the commit.
            ASSERT_NE(b.input.EditedText(), 0u);
            EXPECT_EQ(b.host.box.text, L"abc");
        } else {
            b.input.LButtonDown({{40, 50}, true});
        }
        b.host.Type(c.typed);
        b.input.CommitText();
        EXPECT_EQ(b.Commands(), c.commands);
        EXPECT_EQ(b.input.EditedText(), 0u);
        // Reads as (reedit or something typed) ? 1 : 0. A re-edit that empties the text keeps the
        // old shape, so the count is 1 there too.
        EXPECT_EQ(b.Page().Count(), c.reedit || !c.typed.empty() ? 1u : 0u);
        if (c.reedit && !c.typed.empty()) {
            // The cast is unchecked; it holds because the only shape on the page came from the
            // text tool.
            const auto& t = static_cast<const CTextObj&>(*b.Page().Shapes().begin()->second);
            EXPECT_EQ(t.text, c.typed);
            EXPECT_EQ(t.font, b.engine.Font());
            EXPECT_EQ(t.color, b.engine.Color());
        }
    }
}

TEST_F(InputTest, ReEditedFontAndColourReachTheOtherBoard)
{
    CInputBoard a(Dir() + L"/a");
    // The peer runs on the same loop, as two boards of one test do.
    CFakeCanvas pc;
    CWBImpl peer(pc, WBEngineOptions{5000, Dir() + L"/b"});
    ASSERT_TRUE(peer.Create(1920, 2784));
    pc.sent.clear();
    // Passes blocks both ways until neither side has any left and the loop has nothing pending.
    // Fifty rounds bound it, so two boards that answer each other forever become a failure, not a
    // hang.
    auto settle = [&] {
        for (int round = 0; round < 50; ++round) {
            // Both queues are taken out before anything is delivered. Blocks sent in reply then
            // land in fresh lists for the next round, and the vectors being walked do not change.
            auto fromA = std::exchange(a.canvas.sent, {});
            auto fromB = std::exchange(pc.sent, {});
            if (fromA.empty() && fromB.empty() && a.loop.PendingCount() == 0)
                return;
            for (auto& blk : fromA)
                peer.OnWBData(blk.data(), blk.size());
            for (auto& blk : fromB)
                a.engine.OnWBData(blk.data(), blk.size());
            a.loop.RunPending();
        }
        FAIL() << "the boards kept talking";
    };
    a.input.SetTool(kToolText);
    a.input.LButtonDown({{40, 50}, true});
    a.host.Type(L"abc");
    a.input.CommitText();
    a.host.HideTextBox();
    // The first text must have reached the peer before the re-edit, because the blocks of a
    // re-edit change a shape the peer already has.
    settle();
    WBLogFont f = a.engine.Font();
    f.height = -24;
    a.engine.SetFont(0x00FF00, f);
    a.input.LButtonDown({{42, 52}, true});
    a.host.Type(L"abcd");
    a.input.CommitText();
    settle();
    ASSERT_EQ(peer.CurrentPage()->Count(), 1u);
    const auto& t = static_cast<const CTextObj&>(*peer.CurrentPage()->Shapes().begin()->second);
    EXPECT_EQ(t.text, L"abcd");
    EXPECT_EQ(t.font.height, -24);
    EXPECT_EQ(t.color, 0x00FF00u);
    // Compares the whole saved boards, so a difference outside the three fields checked above,
    // such as the text's rectangle, shows up too.
    EXPECT_EQ(a.engine.SaveBoardBytes(), peer.SaveBoardBytes());
}

// One row of the key table. handled is the value KeyDown must return, and a scrollAfter of 0
// stands for "unchanged", not for the top of the page.
struct KeyCase {
    const char* note;
    int key;
    bool leftCtrl;
    bool leftShift;
    bool handled;
    int selectedAfter;
    int scrollAfter;
};

TEST_F(InputTest, KeyboardTable)
{
    // Each row starts with three unselected shapes and the vertical scroll at 200. Space moves it
    // by 100, to 300 or with Shift to 100. Delete counts as handled even when there is nothing to
    // delete, while keys without a meaning are returned as not handled.
    const std::vector<KeyCase> cases = {
        {"left Ctrl + A selects all", 'A', true, false, true, 3, 0},
        {"right Ctrl + A (no left Ctrl) does nothing", 'A', false, false, false, 0, 0},
        {"Tab selects the next", kKeyTab, false, false, true, 1, 0},
        {"left Ctrl + I inverts", 'I', true, false, true, 3, 0},
        {"Space scrolls down", kKeySpace, false, false, true, 0, 300},
        {"left Shift + Space scrolls up", kKeySpace, false, true, true, 0, 100},
        {"Delete with nothing selected", kKeyDelete, false, false, true, 0, 0},
        {"a plain letter", 'Q', false, false, false, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.note);
        CInputBoard b(Dir() + L"/pages");
        b.input.SetTool(kToolRect);
        for (int i = 0; i < 3; ++i)
            Play(b, {{Down, 10 + 100 * i, 10}, {Up, 50 + 100 * i, 50}});
        // Brings every row to an empty selection, so that selectedAfter does not depend on what
        // drawing leaves selected.
        b.Page().DeselectAll();
        b.canvas.scroll[1] = 200;
        EXPECT_EQ(b.input.KeyDown(c.key, c.leftCtrl, c.leftShift), c.handled);
        EXPECT_EQ(b.Page().CountSelected(), c.selectedAfter);
        // The 0 in the table is turned back into the starting 200 here.
        EXPECT_EQ(b.canvas.scroll[1], c.scrollAfter == 0 ? 200 : c.scrollAfter);
    }
}

TEST_F(InputTest, KeysCopyPasteAndDelete)
{
    CInputBoard b(Dir() + L"/pages");
    b.input.SetTool(kToolRect);
    Play(b, {{Down, 10, 10}, {Up, 50, 50}});
    b.canvas.sent.clear();
    EXPECT_TRUE(b.input.KeyDown('C', true, false));
    EXPECT_TRUE(b.input.KeyDown('V', true, false));
    EXPECT_EQ(b.Page().Count(), 2u);
    EXPECT_TRUE(b.input.KeyDown('A', true, false));
    EXPECT_TRUE(b.input.KeyDown(kKeyDelete, false, false));
    EXPECT_EQ(b.Page().Count(), 0u);
    // Copying and selecting all send nothing, the paste sends one added block, and deleting both
    // shapes takes a single block.
    EXPECT_EQ(b.Commands(), (std::vector<std::uint32_t>{kWBObjectAdded, kWBDeleteObjects}));
}

// One row of the menu table: the state of the board before the right click, and the ids of the
// entries that must be greyed, in whatever order.
struct MenuCase {
    const char* note;
    int shapes;
    int selected;
    bool clipboard;
    bool canDraw;
    std::vector<int> disabled;
};

TEST_F(InputTest, ContextMenuEnableRules)
{
    // Read together, the rows give the rules. 1717 is off with no shape or two selected and on
    // with exactly one; 1714 is off without a selection; 1718 is off when the clipboard holds
    // nothing to paste. The first row, with no shape and no lead, greys many more.
    const std::vector<MenuCase> cases = {
        {"empty page, nothing to paste, no lead",
         0,
         0,
         false,
         false,
         {1719, 1708, 1710, 1717, 1718, 1714, 1715, 1724, 1712, 1713, 32772}},
        {"one shape selected, clipboard, lead", 1, 1, true, true, {}},
        {"two shapes, none selected", 2, 0, true, true, {1717, 1714}},
        {"two shapes, both selected", 2, 2, false, true, {1717, 1718}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.note);
        CInputBoard b(Dir() + L"/pages");
        b.canvas.canDraw = c.canDraw;
        b.input.SetTool(kToolRect);
        for (int i = 0; i < c.shapes; ++i)
            Play(b, {{Down, 10 + 100 * i, 10}, {Up, 50 + 100 * i, 50}});
        b.Page().DeselectAll();
        int n = 0;
        // Marks the first c.selected shapes in the page's own order; n counts on past the limit,
        // which leaves the rest unselected.
        for (auto& [id, s] : b.Page().Shapes())
            s->selected = n++ < c.selected;
        if (c.clipboard)
            b.canvas.clipboard.emplace_back(kClipText, WBClipData{"x", {}, {}});
        // The host answers with its default 0 here, so the menu is built and recorded but no
        // command runs.
        b.input.RButtonUp({{5, 5}});
        std::vector<int> disabled;
        int separators = 0;
        // An id of 0 marks a separator. Separators are counted apart, so they never get into the
        // list of greyed ids.
        for (const WBMenuItem& it : b.host.menu) {
            if (it.id == 0)
                ++separators;
            else if (!it.enabled)
                disabled.push_back(it.id);
        }
        std::sort(disabled.begin(), disabled.end());
        std::vector<int> want = c.disabled;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(disabled, want);
        EXPECT_EQ(separators, 5);
        // The 19 entries include the 5 separators, which leaves 14 commands. Adding an entry to
        // the menu means changing this number.
        EXPECT_EQ(b.host.menu.size(), 19u);
    }
}

TEST_F(InputTest, MenuCommandsReachTheBoard)
{
    CInputBoard b(Dir() + L"/pages");
    b.host.menuAnswer = kMenuToolBar;
    b.input.RButtonUp({{5, 5}});
    EXPECT_FALSE(b.host.toolBarShown);
    const auto checked = std::find_if(b.host.menu.begin(), b.host.menu.end(),
                                      [](const WBMenuItem& it) { return it.id == kMenuToolBar; });
    ASSERT_NE(checked, b.host.menu.end());
    // The entries were recorded before the command ran, so the tool bar is still ticked here
    // although it is hidden by now.
    EXPECT_TRUE(checked->checked);
    b.host.menuAnswer = kMenuDeleteAll;
    b.input.RButtonUp({{5, 5}});
    // The only block over both commands: switching the tool bar is local, and clearing an empty
    // page is still sent.
    EXPECT_EQ(b.Commands(), (std::vector<std::uint32_t>{kWBClearPage}));
}

TEST_F(InputTest, PointerDragSendsItsMoves)
{
    CInputBoard b(Dir() + L"/pages");
    b.engine.SetPointerBitmap(CWBBitmap(24, 24));
    b.input.ShowPointer(true);
    b.input.SetTool(kToolPen);
    Play(b, {{Down, 5, 5}, {Move, 25, 15}, {Up, 25, 15}});
    EXPECT_EQ(b.Page().Count(), 0u);  // the press took the pointer, not the pen
    // The drag from (5,5) to (25,15) shifts the pointer by (20,10), starting from the origin. The
    // press point inside the bitmap does not count.
    EXPECT_EQ(b.engine.Pointer(), (WBPoint{20, 10}));
    // One block for showing the pointer, with a leading 1, and one for the single move, with a
    // leading 2 and the new position. Neither press nor release adds another.
    ASSERT_EQ(b.canvas.sent.size(), 2u);
    EXPECT_EQ(b.canvas.sent[0], CBlock::Head(kWBPointer, 0, 0).U8(1).I32(1).I32(0).bytes);
    EXPECT_EQ(b.canvas.sent[1], CBlock::Head(kWBPointer, 0, 0).U8(2).I32(20).I32(10).bytes);
}

// The same scrolling is run with and without the lead. The view must move in both cases, and only
// the sending may differ.
TEST_F(InputTest, ScrollingSendsOnlyWhenLeadingAndKeepsTheTextBoxOverItsPoint)
{
    for (bool canDraw : {true, false}) {
        SCOPED_TRACE(canDraw);
        CInputBoard b(Dir() + L"/pages");
        b.canvas.canDraw = canDraw;
        b.input.SetTool(kToolText);
        b.input.LButtonDown({{40, 300}, true});
        b.input.ScrollRequest(1, 3, 0);    // page down
        b.input.ScrollRequest(1, 5, 250);  // thumb track
        b.input.ScrollRequest(0, 1, 0);    // line right
        b.input.ScrollRequest(1, 9, 0);    // unknown code
        // Code 5 sets the position it is given, so 250 replaces whatever the page down before it
        // reached.
        EXPECT_EQ(b.canvas.scroll[1], 250);
        EXPECT_EQ(b.canvas.scroll[0], 1);
        // The box was opened at client (40,300). It moves against the scroll, by 250 up and 1
        // left, and so stays over the same page point at (39,50).
        EXPECT_EQ(b.host.box.client.top, 300 - 250);
        EXPECT_EQ(b.host.box.client.left, 39);
        // Without the lead the list is empty, and back() on an empty vector is undefined, so the
        // check needs this guard.
        if (canDraw) {
            EXPECT_EQ(b.canvas.sent.back(), CBlock::Head(kWBScroll, 0, 0).I32(0).I32(1).bytes);
        }
        // Three of the four requests send. The one with the unknown code moves nothing and sends
        // nothing.
        EXPECT_EQ(b.canvas.sent.size(), canDraw ? 3u : 0u);
    }
}

TEST_F(InputTest, ScrollPositionsStayWithinRange)
{
    CInputBoard b(Dir() + L"/pages");
    b.input.ScrollTo(1, -50);
    EXPECT_EQ(b.canvas.scroll[1], 0);
    b.input.ScrollTo(1, 1 << 30);
    // The furthest position is the page size less the client size: 2784 - 600 = 2184 down and 1920
    // - 800 = 1120 across. The huge request must end there without overflowing on the way.
    EXPECT_EQ(b.canvas.scroll[1], 2784 - b.canvas.clientH);
    b.input.ScrollTo(0, 5000);
    EXPECT_EQ(b.canvas.scroll[0], 1920 - b.canvas.clientW);
}

TEST_F(InputTest, PicturesFromFiles)
{
    CInputBoard b(Dir() + L"/pages");
    // A picture that decodes, one that does not, a wrong extension and one
    // too large on a side (a BMP header claiming 20000 x 2).
    const std::wstring good = Dir() + L"/good.bmp";
    CWBBitmap pic(3, 2);
    const std::vector<std::uint8_t> dib = BitmapToDib(pic);
    std::FILE* f = std::fopen(WCS2FSPath(good).c_str(), "wb");
    std::fwrite(dib.data(), 1, dib.size(), f);
    std::fclose(f);
    const std::wstring bad = Dir() + L"/bad.jpg";
    f = std::fopen(WCS2FSPath(bad).c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    const std::wstring huge = Dir() + L"/huge.bmp";
    std::vector<std::uint8_t> big = dib;
    // In a BMP file the little-endian width starts at byte 18. The picture is 3 wide, so the upper
    // two bytes are 0 already and these two alone make it 20000, while the pixel data stays that
    // of the small picture.
    big[18] = 0x20;  // width 20000 (0x4E20)
    big[19] = 0x4E;
    f = std::fopen(WCS2FSPath(huge).c_str(), "wb");
    std::fwrite(big.data(), 1, big.size(), f);
    std::fclose(f);

    b.host.pathAnswer = bad;
    b.input.InsertPictureFile(0, 0);
    EXPECT_EQ(b.Page().Count(), 0u);
    // A file with an accepted extension that does not decode is dropped silently. The messages
    // checked further down come from x.png and huge.bmp.
    EXPECT_TRUE(b.host.messages.empty());
    b.host.pathAnswer = Dir() + L"/x.png";
    b.input.InsertPictureFile(0, 0);
    b.host.pathAnswer = huge;
    b.input.InsertPictureFile(0, 0);
    EXPECT_EQ(b.host.messages, (std::vector<std::wstring>{L"不支持此格式的文件", L"不支持此格式的文件"}));
    EXPECT_EQ(b.Page().Count(), 0u);
    b.host.pathAnswer = good;
    b.input.OnMenuCommand(kMenuInsertPicture, {30, 40});
    ASSERT_EQ(b.Page().Count(), 1u);
    // The menu's point becomes the top left corner, and the size is that of the picture: 30 + 3
    // and 40 + 2.
    EXPECT_EQ(b.Page().Shapes().begin()->second->rect, (WBRect{30, 40, 33, 42}));
    EXPECT_EQ(b.Commands(), (std::vector<std::uint32_t>{kWBObjectAdded}));
}

TEST_F(InputTest, CaptureInsertsUnlessCancelled)
{
    CInputBoard b(Dir() + L"/pages");
    b.input.StartCapture();
    EXPECT_EQ(b.host.captures, 1);
    // The first argument is the cancelled flag. A cancelled capture adds no shape even if a bitmap
    // comes with it, but the capture is hidden either way, hence two hides at the end.
    b.input.OnCaptureDone(true, CWBBitmap(4, 4));
    EXPECT_EQ(b.Page().Count(), 0u);
    b.input.OnCaptureDone(false, CWBBitmap(4, 4));
    EXPECT_EQ(b.Page().Count(), 1u);
    EXPECT_EQ(b.host.captureHides, 2);
}

TEST_F(InputTest, BoardFilesThroughTheMenu)
{
    CInputBoard b(Dir() + L"/pages");
    b.input.SetTool(kToolRect);
    Play(b, {{Down, 10, 10}, {Up, 50, 50}});
    b.host.pathAnswer = Dir() + L"/board.wtb";
    b.input.KeyDown('S', true, false);
    b.canvas.sent.clear();
    b.host.pathAnswer = Dir() + L"/board.txt";
    b.input.OnMenuCommand(kMenuOpen, {});
    EXPECT_EQ(b.host.messages, (std::vector<std::wstring>{L"文件格式错误，请重新选择"}));
    // The upper-case name shows that the extension is matched without regard to case.
    std::rename(WCS2FSPath(Dir() + L"/board.wtb").c_str(), WCS2FSPath(Dir() + L"/BOARD.WTB").c_str());
    b.host.pathAnswer = Dir() + L"/BOARD.WTB";
    b.input.KeyDown('O', true, false);
    EXPECT_EQ(b.Commands(), (std::vector<std::uint32_t>{kWBBoardFile}));
    EXPECT_EQ(b.Page().Count(), 1u);
    // The wait cursor over the save and over the load.
    EXPECT_EQ(b.host.busyChanges, (std::vector<bool>{true, false, true, false}));

    // Not a board, a file past 256 MiB (sparse), a folder that cannot be
    // written: a message each, the board as it was, nothing sent.
    struct Case {
        const char* name;
        std::uintmax_t size;
        const wchar_t* message;
    };
    // A size of 0 keeps the file at its short text. The other is one byte more than 256 MiB, the
    // smallest size that must be refused as too large.
    for (const Case& c : {Case{"noise.wtb", 0, L"文件格式错误，请重新选择"},
                          Case{"huge.wtb", (256u << 20) + 1, CWBInput::kBoardTooLarge}}) {
        SCOPED_TRACE(c.name);
        const std::string path = WCS2FSPath(Dir()) + "/" + c.name;
        // The temporary stream is destroyed at the end of this statement, so the text is on disk
        // and the file closed before it is resized.
        std::ofstream(path) << "WTB1199 no board";
        if (c.size)
            std::filesystem::resize_file(path, c.size);
        b.canvas.sent.clear();
        b.host.messages.clear();
        b.host.pathAnswer = FSPath2WCS(path);
        b.input.OnMenuCommand(kMenuOpen, {});
        EXPECT_EQ(b.host.messages, std::vector<std::wstring>{c.message});
        EXPECT_TRUE(b.canvas.sent.empty());
        EXPECT_EQ(b.Page().Count(), 1u);
    }
    b.host.messages.clear();
    b.host.pathAnswer = Dir() + L"/no such folder/board.wtb";
    b.input.KeyDown('S', true, false);
    EXPECT_EQ(b.host.messages, std::vector<std::wstring>{L"白板文件保存失败：" + b.host.pathAnswer});
}

// The paste key takes the text through the canvas to the input, which commits it at once. No box
// may stay open, and with no scrolling the shape starts at (0,0).
TEST_F(InputTest, PastedTextBecomesATextShapeAtTheOrigin)
{
    CInputBoard b(Dir() + L"/pages");
    b.canvas.clipboard.emplace_back(kClipText, WBClipData{"pasted", {}, {}});
    b.input.KeyDown('V', true, false);
    ASSERT_EQ(b.Page().Count(), 1u);
    const auto& t = static_cast<const CTextObj&>(*b.Page().Shapes().begin()->second);
    EXPECT_EQ(t.text, L"pasted");
    EXPECT_EQ(t.rect.left, 0);
    EXPECT_EQ(t.rect.top, 0);
    EXPECT_FALSE(b.host.box.visible);
}

}  // namespace
