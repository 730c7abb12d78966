// Skinned popup menus without a display: measurement and the text cut,
// placement at the drop anchor, and keyboard and mouse tracking.
#include <gtest/gtest.h>

#include "SkinTestEnv.h"
#include "skin/MenuTracker.h"
#include "skin/SkinMenuPainter.h"

namespace {

// Zero is left out on purpose: the tests below expect GetCommand() to be 0 when nothing was
// chosen, so an entry numbered 0 could not be told from no choice.
constexpr UINT kOpen = 10, kSave = 11, kGone = 12, kInner = 20, kOther = 21, kExit = 30;

// Open, Save (disabled), ---, Recent > (Inner, Other), Exit, &Gone... : a
// menu with every kind of entry.
std::unique_ptr<CMenu> SampleMenu()
{
    // The tests address entries by position, so the order of the appends matters: Open 0, Save 1,
    // separator 2, Recent 3, Exit 4, Gone 5. An entry put in between shifts the selected values
    // and the centre() calls below.
    auto menu = std::make_unique<CMenu>();
    menu->AppendString(kOpen, L"&Open\tCtrl+O");
    menu->AppendString(kSave, L"&Save", MF_GRAYED);
    menu->AppendSeparator();
    auto sub = std::make_unique<CMenu>();
    sub->AppendString(kInner, L"&Inner");
    sub->AppendString(kOther, L"O&ther");
    menu->AppendPopup(L"&Recent", std::move(sub));
    menu->AppendString(kExit, L"E&xit");
    menu->AppendString(kGone, L"&Gone");
    // Prepare comes after the last append and is given the top menu alone; it goes down into
    // Recent's submenu by itself. The tracker works on the bare pointer later, so the returned
    // unique_ptr has to outlive it.
    SkinMenuPainter().Install();
    SkinMenuPainter().Prepare(menu.get());
    return menu;
}

// The work area that placement keeps menus inside; its right edge 1024 and bottom edge 768 decide
// the last two placement rows.
const CRect kWork(0, 0, 1024, 768);

TEST(MenuMeasure, SizesAndTheTextCut)
{
    CMenu menu;
    menu.AppendString(5, std::wstring(200, L'x'));
    menu.AppendSeparator();
    menu.AppendString(6, L"short");
    SkinMenuPainter().Install();
    SkinMenuPainter().Prepare(&menu);
    std::vector<CRect> entries;
    // The entry rectangles are relative to the menu's content, without the frame: the first one
    // starts at y 0. The returned size does include the frame.
    const CSize size = CMenuTracker::MeasureMenu(menu, &entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Height(), 23);
    // A separator is 2 pixels high and as wide as the text entries, so it spans y 23 to 25 and the
    // next entry starts at 25.
    EXPECT_EQ(entries[1], CRect(0, 23, entries[0].right, 25));
    EXPECT_EQ(entries[2].top, 25);
    // One-pixel frame, one more pixel below.
    EXPECT_EQ(size, CSize(entries[0].Width() + 2, 23 + 2 + 23 + 3));
    // The long entry is measured cut to 126 characters: as wide as 126 x's.
    CMenu cut;
    // Comparing two measured widths instead of a pixel count keeps the test independent of the
    // font. The rectangles are not needed here, so null is passed for them.
    cut.AppendString(7, std::wstring(126, L'x'));
    SkinMenuPainter().Prepare(&cut);
    EXPECT_EQ(CMenuTracker::MeasureMenu(cut, nullptr).cx, size.cx);
    EXPECT_EQ(SkinMenuPainter().GetEntryText(CSkinMenuPainter::EntryKey(menu, 5))->size(), 126u);
}

// Popups are appended without a command ID, so their keys have to differ by something else. With
// one shared key both entries would look up the same text.
TEST(MenuMeasure, SubmenusOfOneMenuKeepTheirOwnTexts)
{
    CMenu menu;
    menu.AppendPopup(L"First", std::make_unique<CMenu>());
    menu.AppendPopup(L"Second", std::make_unique<CMenu>());
    SkinMenuPainter().Install();
    SkinMenuPainter().Prepare(&menu);
    ASSERT_NE(menu.GetItem(0)->itemData, menu.GetItem(1)->itemData);
    EXPECT_EQ(*SkinMenuPainter().GetEntryText(menu.GetItem(0)->itemData), L"First");
    EXPECT_EQ(*SkinMenuPainter().GetEntryText(menu.GetItem(1)->itemData), L"Second");
}

TEST(MenuPlacement, DropAnchorJoinsAndElsewhereShiftsOnePixel)
{
    const CSize size(120, 80);
    // The anchor is a line without height, 60 pixels wide, along the lower edge of the button that
    // the first row excludes.
    const CRect anchor(100, 50, 160, 50);
    struct Row {
        CPoint at;
        CRect exclude;
        CRect expected;
        const char* note;
    } const rows[] = {
        {{100, 50}, CRect(100, 28, 160, 50), CRect(100, 50, 220, 130), "at the anchor: no shift"},
        {{300, 50}, CRect(), CRect(301, 50, 421, 130), "elsewhere: one pixel right"},
        {{100, 700}, CRect(100, 680, 160, 700), CRect(101, 600, 221, 680), "no room below: above the button"},
        {{1000, 10}, CRect(), CRect(904, 10, 1024, 90), "no room at the right: moved left"},
    };
    // Third row: 700 + 80 passes 768, so the menu's bottom goes to the top of the excluded button,
    // 680, and its top to 600; its x still gets the one-pixel shift. Fourth row: 1001 + 120 passes
    // 1024, so the left edge becomes 1024 − 120 = 904.
    for (const Row& row : rows)
        EXPECT_EQ(CMenuTracker::PlaceMenu(size, row.at, row.exclude, anchor, kWork), row.expected) << row.note;

    auto menu = SampleMenu();
    CMenuTracker joined(menu.get(), kWork);
    joined.Open(CPoint(100, 50), CRect(100, 28, 160, 50), anchor);
    // The anchor is 60 pixels wide and the joined part is 2 less. It is nonzero here because the
    // menu opens exactly at the anchor's corner.
    EXPECT_EQ(joined.GetLevel(0).joinedWidth, 58);
    CMenuTracker plain(menu.get(), kWork);
    // With an empty anchor no point counts as joined, so the menu shifts from 100 to 101 and has
    // no joined part.
    plain.Open(CPoint(100, 50), CRect(), CRect());
    EXPECT_EQ(plain.GetLevel(0).joinedWidth, 0);
    EXPECT_EQ(plain.GetLevel(0).window.left, 101);
}

TEST(MenuTracking, KeyboardWrapsSkipsSeparatorsAndOpensSubmenus)
{
    auto menu = SampleMenu();
    CMenuTracker t(menu.get(), kWork);
    t.Open(CPoint(10, 10));
    // The level is the zero-based index of the deepest open menu and the selection is an entry
    // position in it. One tracker runs through all the rows, so each row starts where the one
    // before it ended and they cannot be reordered.
    struct Step {
        int key;
        int level;
        int selected;
    } const steps[] = {
        {VK_DOWN, 0, 0},   // Open
        {VK_DOWN, 0, 1},   // Save: disabled entries are reached by keys
        {VK_DOWN, 0, 3},   // the separator is skipped
        {VK_RIGHT, 1, 0},  // Recent opens with its first entry
        {VK_UP, 1, 1},     // wraps within the submenu
        {VK_LEFT, 0, 3},   // back to the parent level
        {VK_UP, 0, 1},
        {VK_END, 0, 5},
        {VK_DOWN, 0, 0},   // wraps to the top
        {VK_UP, 0, 5},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(t.KeyDown(s.key));
        // This has to stop the test on a mismatch, because the next lines index the levels with
        // the expected value.
        ASSERT_EQ(t.GetLevelCount() - 1, s.level);
        EXPECT_EQ(t.GetLevel(s.level).selected, s.selected);
        EXPECT_TRUE(t.GetLevel(s.level).keyboard);
    }
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Tracking);
    // Enter on a disabled entry does nothing.
    t.KeyDown(VK_HOME);
    // Home selects Open and Down moves to the disabled Save, so the Return that follows must leave
    // the menu tracking.
    t.KeyDown(VK_DOWN);
    t.KeyDown(VK_RETURN);
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Tracking);
    // Up returns to Open, where the same Return key now ends tracking with a command.
    t.KeyDown(VK_UP);
    t.KeyDown(VK_RETURN);
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Chosen);
    EXPECT_EQ(t.GetCommand(), kOpen);
}

TEST(MenuTracking, EscapeClosesOneLevelThenTheMenu)
{
    auto menu = SampleMenu();
    CMenuTracker t(menu.get(), kWork);
    t.Open(CPoint(10, 10));
    // The mnemonic of Recent opens its submenu, which gives Escape two levels to close one after
    // the other.
    t.Char(L'r');
    ASSERT_EQ(t.GetLevelCount(), 2);
    t.KeyDown(VK_ESCAPE);
    EXPECT_EQ(t.GetLevelCount(), 1);
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Tracking);
    t.KeyDown(VK_ESCAPE);
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Cancelled);
    EXPECT_EQ(t.GetCommand(), 0u);
}

TEST(MenuTracking, MnemonicsAreCaseFolded)
{
    struct Row {
        std::vector<wchar_t> chars;
        CMenuTracker::State state;
        UINT command;
        const char* note;
    } const rows[] = {
        {{L'x'}, CMenuTracker::State::Chosen, kExit, "lower case finds the upper-case marker"},
        {{L'X'}, CMenuTracker::State::Chosen, kExit, "upper case"},
        {{L's'}, CMenuTracker::State::Tracking, 0, "a disabled entry is only selected"},
        {{L'r', L'T'}, CMenuTracker::State::Chosen, kOther, "into the submenu, then its mnemonic"},
        {{L'q'}, CMenuTracker::State::Tracking, 0, "no such mnemonic"},
    };
    // A chosen entry ends tracking, so each row gets a new menu and tracker.
    for (const Row& row : rows) {
        auto menu = SampleMenu();
        CMenuTracker t(menu.get(), kWork);
        t.Open(CPoint(10, 10));
        // Characters go to the deepest open level: after r has opened the submenu, T is matched
        // against Inner and Other.
        for (wchar_t ch : row.chars)
            t.Char(ch);
        EXPECT_EQ(t.GetState(), row.state) << row.note;
        EXPECT_EQ(t.GetCommand(), row.command) << row.note;
    }
    // Two entries with one mnemonic: the key moves between them.
    CMenu twins;
    // Both markers fold to the same letter, so a press only moves the selection and chooses
    // neither: a selects position 0, then A position 1.
    twins.AppendString(1, L"&Alpha");
    twins.AppendString(2, L"&again");
    SkinMenuPainter().Prepare(&twins);
    CMenuTracker t(&twins, kWork);
    t.Open(CPoint(10, 10));
    t.Char(L'a');
    EXPECT_EQ(t.GetLevel(0).selected, 0);
    t.Char(L'A');
    EXPECT_EQ(t.GetLevel(0).selected, 1);
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Tracking);
}

TEST(MenuTracking, MouseHoverClickAndOutsideClick)
{
    auto menu = SampleMenu();
    CMenuTracker t(menu.get(), kWork);
    t.Open(CPoint(10, 10));
    // The rectangle is read at the time of the call, so the level asked for must already be open.
    // That is why the submenu's centre is taken after the hover that opens it.
    auto centre = [&t](int level, int entry) {
        const CRect r = t.EntryScreenRect(level, entry);
        return CPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
    };
    // Resting on Recent opens its submenu within this call; no timer has to run and no click is
    // needed.
    t.MouseMove(centre(0, 3));
    ASSERT_EQ(t.GetLevelCount(), 2);
    EXPECT_FALSE(t.GetLevel(0).keyboard);
    t.MouseMove(centre(1, 1));
    EXPECT_EQ(t.GetLevel(1).selected, 1);
    // Back on another entry of the first level: the submenu closes.
    t.MouseMove(centre(0, 0));
    EXPECT_EQ(t.GetLevelCount(), 1);
    // A release on the disabled entry chooses nothing.
    t.LButtonDown(centre(0, 1));
    t.LButtonUp(centre(0, 1));
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Tracking);
    // There was no press on Exit: the release alone chooses the entry under the pointer.
    t.LButtonUp(centre(0, 4));
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Chosen);
    EXPECT_EQ(t.GetCommand(), kExit);

    CMenuTracker outside(menu.get(), kWork);
    outside.Open(CPoint(10, 10));
    // The press is far from a small menu opened near the corner, and it cancels without waiting
    // for the release.
    outside.LButtonDown(CPoint(900, 700));
    EXPECT_EQ(outside.GetState(), CMenuTracker::State::Cancelled);
}

TEST(MenuTracking, HookSeesMessagesFirst)
{
    struct Hook : IMenuTrackHook {
        int keys = 0;
        // True means the key is dealt with; false lets the tracker go on with its own handling.
        // The hook cancels the tracker from inside the callback, so KeyDown must cope with its
        // state changing during the call.
        bool OnMenuKeyDown(CMenuTracker& t, int key) override
        {
            ++keys;
            if (key == VK_RIGHT) {
                t.Cancel();
                return true;
            }
            return false;
        }
        bool OnMenuMouseMove(CMenuTracker&, CPoint) override { return false; }
        bool OnMenuLButtonDown(CMenuTracker&, CPoint, bool) override { return false; }
    } hook;
    auto menu = SampleMenu();
    CMenuTracker t(menu.get(), kWork, &hook);
    t.Open(CPoint(10, 10));
    t.Char(L'r');  // Recent's submenu is open: Left belongs to the menu
    // Left closes the open submenu without asking the hook, which is why its count is still 0.
    // Recent stays selected on the first level.
    t.KeyDown(VK_LEFT);
    EXPECT_EQ(hook.keys, 0);
    EXPECT_EQ(t.GetLevelCount(), 1);
    // With no submenu open the key reaches the hook, which declines it, and the selection moves
    // from Recent to Exit.
    t.KeyDown(VK_DOWN);
    EXPECT_EQ(hook.keys, 1);
    t.KeyDown(VK_RIGHT);  // Exit has no submenu: the hook takes Right
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Cancelled);
}

// Open itself ends the tracking, so a caller has to look at the state right after it. There is no
// level 0 to ask for.
TEST(MenuTracking, EmptyMenuEndsAtOnce)
{
    CMenu empty;
    CMenuTracker t(&empty, kWork);
    t.Open(CPoint(10, 10));
    EXPECT_EQ(t.GetState(), CMenuTracker::State::Cancelled);
    EXPECT_EQ(t.GetLevelCount(), 0);
}

}  // namespace
