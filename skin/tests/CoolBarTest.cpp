// The tool bar and the menu bar without a display: layout, hit testing, the
// press-move-release rules, the painting decisions, tool tips, and the
// menu bar's keyboard and mouse switching between menus.
#include <gtest/gtest.h>

#include "SkinTestEnv.h"
#include "skin/CoolBarCtrl.h"
#include "skin/CoolMenuBarCtrl.h"
#include "skin/SkinApi.h"
#include "skin/SkinResources.h"
#include "skin/SkinStore.h"

namespace {

// A bar that keeps the commands it sends and the menus it drops.
class RecordingBar : public CCoolBarCtrl {
public:
    // Kept in the order sent, as id and notification code, so a test can check the sequence and
    // not only the final state.
    std::vector<std::pair<UINT, int>> commands;
    std::vector<CMenu*> dropped;
    std::vector<CRect> excluded;
    // What TrackDropMenu hands back as the chosen command; 0 stands for a menu closed without a
    // choice.
    UINT answer = 0;

protected:
    void PostBarCommand(UINT id, int code) override { commands.emplace_back(id, code); }
    UINT TrackDropMenu(CMenu* menu, CPoint, const CRect& exclude, wxWindow*, IMenuTrackHook*) override
    {
        dropped.push_back(menu);
        excluded.push_back(exclude);
        return answer;
    }
};

// The index counts every entry, including separators, hidden items and the right-align marker.
// EXPECT is used because ASSERT can't return from a function with a result; after a failed lookup
// the test carries on with whatever is in r.
CRect ItemRect(const CCoolBarCtrl& bar, int index)
{
    CRect r;
    EXPECT_TRUE(bar.GetItemRect(bar.GetIndex(index), &r));
    return r;
}

TEST(CoolBarLayout, RightAlignedItemsAndNarrowBars)
{
    // Items are 25 wide and start at x 2, so the first two end at 52. The right-aligned one starts
    // at width - 2 - 25: 273 for a bar of 300 and 52 for one of 79. At 70 that would give 43, on
    // top of the second item, so it stays at 52.
    struct Row {
        int barWidth;
        int thirdLeft;
        const char* note;
    } const rows[] = {
        {300, 273, "wide: the third ends 2 pixels before the right edge"},
        {77 + 2, 52, "exactly fits: still right-aligned at 52"},
        {70, 52, "too narrow: the third follows the second"},
    };
    for (const Row& row : rows) {
        CCoolBarCtrl bar;
        bar.Add(10);
        bar.Add(11);
        bar.Add(ID_RIGHTALIGN);
        bar.Add(12);
        bar.SetBarSize(CSize(row.barWidth, 24));
        EXPECT_EQ(ItemRect(bar, 0), CRect(2, 1, 27, 23)) << row.note;
        EXPECT_EQ(ItemRect(bar, 1), CRect(27, 1, 52, 23)) << row.note;
        // Index 3 and not 2, because the ID_RIGHTALIGN marker takes up an index of its own.
        EXPECT_EQ(ItemRect(bar, 3).left, row.thirdLeft) << row.note;
        EXPECT_EQ(ItemRect(bar, 3).Width(), 25) << row.note;
    }
}

TEST(CoolBarLayout, HiddenItemsTakeNoRoomAndAreNeverHit)
{
    RecordingBar bar;
    bar.Add(10);
    bar.Add(0);  // separator, 7 wide
    bar.Add(11)->Show(false);
    bar.Add(12);
    bar.SetBarSize(CSize(200, 24));
    CRect r;
    // GetID still finds the hidden item; it is GetItemRect that reports it has no place on the
    // bar.
    EXPECT_FALSE(bar.GetItemRect(bar.GetID(11), &r));
    // 2 + 25 for item 10 and 7 for the separator make 34. The hidden item adds nothing, so item 12
    // spans 34..59.
    EXPECT_EQ(ItemRect(bar, 3), CRect(34, 1, 59, 23));
    // Where the hidden one would be, the visible one after it is pressed.
    bar.OnLButtonDown(CPoint(40, 10));
    EXPECT_EQ(bar.GetPressedItem(), bar.GetID(12));
    bar.OnLButtonUp(CPoint(40, 10));
    ASSERT_EQ(bar.commands.size(), 1u);
    EXPECT_EQ(bar.commands[0].first, 12u);
    // A separator is never pressed.
    bar.OnLButtonDown(CPoint(30, 10));
    // x 30 falls inside the separator, which covers 27..34.
    EXPECT_EQ(bar.GetPressedItem(), nullptr);
}

TEST(CoolBarLayout, VerticalBarsAndBorders)
{
    // The margins stay 2 in x and 1 in y when the bar turns: a width of 30 leaves 2..28, and the
    // 25-high items stack from y 1 to 26 and from 26 to 51.
    CCoolBarCtrl bar;
    bar.SetAlignVert(true);
    bar.Add(10);
    bar.Add(11);
    bar.SetBarSize(CSize(30, 200));
    EXPECT_EQ(ItemRect(bar, 0), CRect(2, 1, 28, 26));
    EXPECT_EQ(ItemRect(bar, 1), CRect(2, 26, 28, 51));
}

TEST(CoolBarBehaviour, PressMoveReleaseCommandRules)
{
    // Item 10 at x 2..27, item 11 (disabled) at 27..52, item 12 at 52..77.
    struct Step {
        char what;  // d down, m move, u up, r right button
        int x;
    };
    // A command needs the press and the release on the same enabled item. Moving off in between
    // does no harm as long as the pointer is back before the release, while a right button press
    // drops the pending click for good. x 200 is past the last item, which ends at 77, so there is
    // no press for the later release to complete.
    struct Row {
        std::vector<Step> steps;
        std::vector<UINT> commands;
        const char* note;
    } const rows[] = {
        {{{'d', 10}, {'u', 12}}, {10}, "click"},
        {{{'d', 10}, {'m', 60}, {'u', 60}}, {}, "moved off and released elsewhere"},
        {{{'d', 10}, {'m', 60}, {'m', 12}, {'u', 12}}, {10}, "moved back before the release"},
        {{{'d', 30}, {'u', 30}}, {}, "disabled item"},
        {{{'d', 10}, {'r', 10}, {'u', 10}}, {}, "right button forgets the press"},
        {{{'d', 200}, {'u', 10}}, {}, "pressed on empty bar space"},
        {{{'d', 60}, {'u', 60}, {'d', 10}, {'u', 10}}, {12, 10}, "two clicks"},
    };
    for (const Row& row : rows) {
        // Each row gets its own bar, so a press left over from one script can't send a command in
        // the next.
        RecordingBar bar;
        bar.Add(10);
        bar.Add(11)->Enable(false);
        bar.Add(12);
        bar.SetBarSize(CSize(300, 24));
        for (const Step& s : row.steps) {
            const CPoint p(s.x, 10);
            switch (s.what) {
            case 'd': bar.OnLButtonDown(p); break;
            case 'm': bar.OnMouseMove(p); break;
            case 'u': bar.OnLButtonUp(p); break;
            case 'r': bar.OnRButtonDown(); break;
            }
        }
        std::vector<UINT> got;
        for (const auto& c : bar.commands)
            got.push_back(c.first);
        EXPECT_EQ(got, row.commands) << row.note;
        // Whatever the script did, the release must leave no item looking pressed, even when it
        // sent no command.
        EXPECT_EQ(bar.GetPressedItem(), nullptr) << row.note;
    }
}

TEST(CoolBarBehaviour, OnlyThePressedItemCanBeHot)
{
    RecordingBar bar;
    bar.Add(10);
    bar.Add(12);
    bar.SetBarSize(CSize(300, 24));
    // The second item covers 27..52, so x 30 is over item 12 and x 10 over item 10.
    bar.OnMouseMove(CPoint(30, 10));
    EXPECT_EQ(bar.GetHotItem(), bar.GetID(12));
    EXPECT_TRUE(bar.IsHoverTimerRunning());
    bar.OnLButtonDown(CPoint(10, 10));
    bar.OnMouseMove(CPoint(30, 10));
    // While item 10 holds the press, passing over item 12 lights up neither: 12 isn't the pressed
    // item and the pointer isn't on 10.
    EXPECT_EQ(bar.GetHotItem(), nullptr);
    bar.OnMouseMove(CPoint(10, 10));
    EXPECT_EQ(bar.GetHotItem(), bar.GetID(10));
    // The hover check: the cursor left the bar.
    bar.OnLButtonUp(CPoint(10, 10));
    // The point is outside every item, so this check both clears the hot item and stops the timer;
    // the next mouse move over an item has to start the hover again.
    bar.OnHoverTimer(CPoint(-5, -5), false, true);
    EXPECT_EQ(bar.GetHotItem(), nullptr);
    EXPECT_FALSE(bar.IsHoverTimerRunning());
    // A disabled top-level window takes the hover away too.
    bar.OnMouseMove(CPoint(10, 10));
    // The point is still over item 10, so it is the final false that takes the hover away.
    bar.OnHoverTimer(CPoint(10, 10), true, false);
    EXPECT_EQ(bar.GetHotItem(), nullptr);
}

TEST(CoolBarBehaviour, EnterAndEscapeSendTheBarsOwnCommand)
{
    // The bar has no items at all, so the commands can't come from a pressed or hot item. Return
    // and Escape differ only in the code they send, 0 against COOLBAR_ESCAPE. The left arrow is
    // reported as not handled, and the count of two shows that it sent nothing.
    RecordingBar bar;
    EXPECT_TRUE(bar.OnKeyDown(VK_RETURN));
    EXPECT_TRUE(bar.OnKeyDown(VK_ESCAPE));
    EXPECT_FALSE(bar.OnKeyDown(VK_LEFT));
    ASSERT_EQ(bar.commands.size(), 2u);
    EXPECT_EQ(bar.commands[0].second, 0);
    EXPECT_EQ(bar.commands[1].second, COOLBAR_ESCAPE);
}

TEST(CoolBarBehaviour, ThrowMenuDropsBelowTheItemAndReturnsTheChoice)
{
    RecordingBar bar;
    bar.Add(10);
    bar.Add(12);
    bar.SetBarSize(CSize(300, 24));
    CMenu menu;
    menu.AppendString(500, L"Five hundred");
    // An id that isn't on the bar and a null menu both give 0 before anything is dropped, which
    // the empty list below confirms.
    EXPECT_EQ(bar.ThrowMenu(99, &menu, nullptr, true), 0u);
    EXPECT_EQ(bar.ThrowMenu(12, nullptr, nullptr, true), 0u);
    EXPECT_TRUE(bar.dropped.empty());
    bar.answer = 500;
    EXPECT_EQ(bar.ThrowMenu(12, &menu, nullptr, true), 500u);
    // With the last argument true the choice comes back only as the return value. Sending it as a
    // command too would run it twice for a caller that acts on the result.
    EXPECT_TRUE(bar.commands.empty());
    ASSERT_EQ(bar.excluded.size(), 1u);
    // Item 12 covers 27..52 by 1..23. The area the menu must keep clear of is that rectangle drawn
    // in by 1 at the sides and by 2 at top and bottom.
    EXPECT_EQ(bar.excluded[0], CRect(28, 3, 51, 21));
    // The press and the menu look last only while the menu is open; both must be gone once
    // ThrowMenu returns.
    EXPECT_EQ(bar.GetPressedItem(), nullptr);
    EXPECT_FALSE(bar.HasMenuLook());
    bar.answer = 0;
    EXPECT_EQ(bar.ThrowMenu(12, &menu, nullptr, false), 0u);
}

TEST(CoolBarPainting, TextColourRules)
{
    CSkinResources& res = SkinResources();
    // The resources are shared by the whole process. Resetting here gives known defaults to read,
    // and resetting again at the end keeps the changed selection colour out of later tests.
    res.Reset();
    const COLORREF text = res.GetColour(L"system.text");
    // A value unlikely to match a default, so a hot item drawn in the wrong system colour shows up
    // as a failure.
    const COLORREF selected = RGB(1, 2, 3);
    res.SetColour(L"system.text.selected", selected);
    const COLORREF disabled = res.GetColour(L"system.disabled");
    // For the contrast and automatic settings, disabled wins over hot. A literal colour wins over
    // everything, even over disabled, as the last row checks.
    struct Row {
        COLORREF itemColour;
        bool enabled;
        bool checked;
        bool pressed;
        bool hot;
        COLORREF expected;
        const char* note;
    } const rows[] = {
        {COOLBAR_TEXT_CONTRAST, true, false, false, false, RGB(255, 255, 255), "contrast at rest: white"},
        {COOLBAR_TEXT_CONTRAST, true, false, false, true, RGB(0, 0, 0), "contrast hot: black"},
        {COOLBAR_TEXT_CONTRAST, true, true, false, false, RGB(0, 0, 0), "contrast checked: black"},
        {COOLBAR_TEXT_CONTRAST, false, false, false, true, disabled, "contrast disabled"},
        {COOLBAR_TEXT_AUTO, true, false, false, false, text, "automatic at rest"},
        {COOLBAR_TEXT_AUTO, true, false, false, true, selected, "automatic hot"},
        {COOLBAR_TEXT_AUTO, false, false, false, true, disabled, "automatic disabled"},
        {RGB(200, 0, 0), false, false, false, false, RGB(200, 0, 0), "own colour always"},
    };
    for (const Row& row : rows) {
        CCoolBarCtrl bar;
        CCoolBarItem* item = bar.Add(10, 16, L"Text");
        item->SetTextColour(row.itemColour);
        item->Enable(row.enabled);
        item->SetCheck(row.checked ? 1 : 0);
        EXPECT_EQ(bar.TextColour(*item, row.pressed, row.hot), row.expected) << row.note;
    }
    res.Reset();
}

TEST(CoolBarPainting, StateWatermarkNames)
{
    CCoolBarCtrl bar;
    CCoolBarItem* item = bar.Add(10, 32);
    // The image index picks the family: 0 and -1 give the CCoolMenuBar names, 3 gives the CCoolbar
    // ones. Within a family disabled beats checked, pressed and hot together, and pressed beats
    // hot.
    struct Row {
        int image;
        bool enabled;
        bool checked;
        bool pressed;
        bool hot;
        const wchar_t* expected;
    } const rows[] = {
        {0, true, false, false, false, L"CCoolMenuBar.Up"},
        {0, true, false, false, true, L"CCoolMenuBar.Hover"},
        {-1, true, false, true, true, L"CCoolMenuBar.Down"},
        {3, true, false, false, false, L"CCoolbar.Up"},
        {3, true, false, false, true, L"CCoolbar.Hover"},
        {3, true, false, true, true, L"CCoolbar.Down"},
        {3, true, true, false, false, L"CCoolbar.Checked"},
        {3, false, true, true, true, L"CCoolbar.Disabled"},
    };
    for (const Row& row : rows) {
        // One item serves every row, so each row has to set image, enabled and checked again or it
        // would inherit them from the row before.
        item->m_nImage = row.image;
        item->Enable(row.enabled);
        item->SetCheck(row.checked ? 1 : 0);
        EXPECT_STREQ(CCoolBarCtrl::StateWatermarkName(*item, row.pressed, row.hot), row.expected);
    }
}

class CoolBarSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinStore().SetBaseFolder(dir.Path());
        InitSkin();
    }
    void TearDown() override
    {
        // The skin is shut down before the base folder changes. The store outlives the test, so it
        // must not go on pointing at a scratch folder that belongs to this fixture.
        UnInitSkin();
        SkinStore().SetBaseFolder(L"");
    }
    void Load(const std::string& body)
    {
        // The same file is overwritten on every call, so a second Load in one test replaces the
        // skin of the first. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        dir.Write("a.xml", "<skin>" + body + "</skin>");
        ASSERT_TRUE(LoadSkin(L"a.xml", L""));
    }
    ScratchFolder dir;
};

TEST_F(CoolBarSkinTest, ToolTipTexts)
{
    // The three entries cover three ways to a text: 501 has a tip that is preferred to its
    // message, 502 loses its closing full stop, and 503 is cut at the ellipsis, which is written
    // as its three UTF-8 bytes. 504 has no entry and gives an empty text.
    Load("<strings><tip id=\"501\" message=\"Open\" tip=\"Opens a file\"/>"
         "<string id=\"502\" value=\"Saves the file.\"/><string id=\"503\" value=\"Wait\xE2\x80\xA6 more\"/></strings>");
    CCoolBarCtrl bar;
    struct Row {
        UINT id;
        const wchar_t* ownTip;
        const wchar_t* expected;
    } const rows[] = {
        {501, nullptr, L"Opens a file"},
        {502, nullptr, L"Saves the file"},
        {503, nullptr, L"Wait"},
        {502, L"Own tip", L"Own tip"},
        {504, nullptr, L""},
    };
    for (const Row& row : rows) {
        CCoolBarItem* item = bar.Add(row.id);
        // A null ownTip leaves the item without one, so its id is looked up in the skin strings;
        // item 502 is added a second time with its own tip to show that this one wins.
        if (row.ownTip)
            item->SetTip(row.ownTip);
        EXPECT_EQ(CCoolBarCtrl::GetToolTipText(*item), row.expected);
    }
}

TEST_F(CoolBarSkinTest, BarsForgetWatermarksOfAnUnloadedSkin)
{
    dir.WritePicture("w.bmp", 4, 4);
    Load("<watermarks><watermark target=\"CCoolToolBar\" path=\"w.bmp\"/></watermarks>");
    wxWindow* none = nullptr;
    (void)none;
    CCoolBarCtrl bar;
    // A bar without a window is a template: only bars with windows listen,
    // so this one is told by hand as a window's bar would be.
    bar.SetWatermark(GetSkinWatermark(L"CCoolToolBar"), true);
    // Without this check the test could pass for nothing, since a watermark that was never set is
    // null at the end as well.
    ASSERT_NE(bar.GetWatermark(), nullptr);
    EXPECT_TRUE(SkinStore().OwnsBitmap(bar.GetWatermark()));
    SkinStore().AddListener(&bar);
    // The second skin has no watermarks. Loading it drops the bitmaps of the first, so a bar that
    // kept its pointer would paint with a bitmap that is gone.
    Load("<strings/>");
    EXPECT_EQ(bar.GetWatermark(), nullptr);
    // The store holds the bar's address and lives longer than the bar, so the bar must be taken
    // off the list before it goes out of scope.
    SkinStore().RemoveListener(&bar);
}

// A menu bar whose dropped menus are scripted: each drop records the menu
// and runs the next action against the hook, as the user would while the
// menu is open.
class ScriptedMenuBar : public CCoolMenuBarCtrl {
public:
    std::vector<CMenu*> opened;
    // One step per dropped menu, taken from the front. It gets the open tracker and returns the
    // command the user picked, or 0.
    std::vector<std::function<UINT(CMenuTracker&, IMenuTrackHook&)>> script;
    std::vector<UINT> commands;

protected:
    UINT TrackDropMenu(CMenu* menu, CPoint, const CRect&, wxWindow*, IMenuTrackHook* hook) override
    {
        opened.push_back(menu);
        // A real tracker runs with the hook the bar passed in, so keys and mouse moves in a step
        // reach the bar's own switching code just as they would from an open menu.
        CMenuTracker tracker(menu, CRect(0, 0, 2000, 2000), hook);
        tracker.Open(CPoint(0, 30));
        if (script.empty())
            return 0;
        // Copied out before the erase, which destroys the stored function while the step still has
        // to run.
        auto step = script.front();
        script.erase(script.begin());
        return step(tracker, *hook);
    }
    void PostBarCommand(UINT id, int) override { commands.push_back(id); }
};

std::unique_ptr<CMenu> ThreeMenus()
{
    auto bar = std::make_unique<CMenu>(true);
    for (const wchar_t* name : {L"&File", L"&Edit", L"&View"}) {
        auto sub = std::make_unique<CMenu>();
        // The count is read before the popup is appended, so it equals the new position: File's
        // item gets 100, Edit's 101 and View's 102. The bars are given only a raw pointer, so the
        // caller must keep the returned menu alive.
        sub->AppendString(100 + static_cast<UINT>(bar->GetMenuItemCount()), std::wstring(name) + L" item");
        bar->AppendPopup(name, std::move(sub));
    }
    bar->AppendString(900, L"&Plain");  // no submenu: opens nothing
    return bar;
}

TEST(CoolMenuBar, SetMenuMakesOneItemPerEntry)
{
    auto menu = ThreeMenus();
    ScriptedMenuBar bar;
    bar.SetMenu(menu.get(), RGB(9, 9, 9));
    ASSERT_EQ(bar.GetCount(), 4);
    // Item ids are the menu position plus 1, so the first entry is 1 and the plain one 4.
    EXPECT_EQ(bar.GetIndex(0)->m_nID, 1u);
    // The ampersand is taken out and a space added on each side.
    EXPECT_EQ(bar.GetIndex(0)->m_sText, L" File ");
    EXPECT_EQ(bar.GetIndex(3)->m_nID, 4u);
    EXPECT_EQ(bar.GetIndex(2)->m_crText, RGB(9, 9, 9));
    EXPECT_TRUE(bar.HasMenuLook());
    bar.SetMenu(nullptr);
    EXPECT_EQ(bar.GetCount(), 0);
}

TEST(CoolMenuBar, ArrowsWrapAroundTheBar)
{
    auto menu = ThreeMenus();
    struct Row {
        int start;
        std::vector<int> keys;
        std::vector<int> opened;  // positions of the menus opened, in order
    } const rows[] = {
        {0, {VK_RIGHT}, {0, 1}},
        {2, {VK_RIGHT}, {2, 3}},  // the plain entry gets its turn and opens nothing
        {0, {VK_LEFT}, {0, 3}},
        {1, {VK_RIGHT, VK_RIGHT}, {1, 2, 3}},
        {0, {VK_ESCAPE}, {0}},
    };
    for (const Row& row : rows) {
        ScriptedMenuBar bar;
        bar.SetMenu(menu.get());
        bar.SetBarSize(CSize(400, 24));
        // Each key becomes one step, used up by the menu that is open at that moment. The key is
        // captured by value because the steps run after this loop has ended.
        for (int key : row.keys) {
            bar.script.push_back([key](CMenuTracker& t, IMenuTrackHook&) {
                EXPECT_TRUE(t.KeyDown(key));
                EXPECT_EQ(t.GetState(), CMenuTracker::State::Cancelled);
                return 0u;
            });
        }
        // Open the start menu the way a mnemonic does.
        ASSERT_TRUE(bar.OpenMenuChar(MnemonicOf(menu->GetItem(row.start)->text)));
        // Opening a menu and moving on to its neighbour go through posted calls, so each menu
        // needs another round. Six rounds are enough for the longest row, which visits three
        // positions.
        for (int i = 0; i < 6; ++i)
            bar.RunPostedCalls();
        std::vector<int> got;
        for (CMenu* m : bar.opened) {
            // Turns the recorded pointers back into positions. For start 1 with two right arrows,
            // got is {1, 2}: the second key moves on to position 3, which has no submenu to drop.
            for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
                if (menu->GetSubMenu(pos) == m)
                    got.push_back(pos);
            }
        }
        // The plain entry has no submenu: it is never dropped.
        std::vector<int> expected;
        for (int pos : row.opened) {
            if (pos != 3)
                expected.push_back(pos);
        }
        EXPECT_EQ(got, expected) << "start " << row.start;
        EXPECT_EQ(bar.GetPressedItem(), nullptr);
    }
}

TEST(CoolMenuBar, MnemonicsAreCaseFolded)
{
    auto menu = ThreeMenus();
    struct Row {
        wchar_t ch;
        bool found;
        int position;
    } const rows[] = {
        {L'e', true, 1}, {L'E', true, 1}, {L'v', true, 2}, {L'x', false, -1}, {L'p', true, 3},
    };
    for (const Row& row : rows) {
        ScriptedMenuBar bar;
        bar.SetMenu(menu.get());
        // The cast is for the failure message only: a narrow stream doesn't print a wchar_t as a
        // character.
        EXPECT_EQ(bar.OpenMenuChar(row.ch), row.found) << static_cast<char>(row.ch);
        if (row.found) {
            // No posted calls have run yet, so the entry is only pending. The plain one is found
            // by its letter too, although it has nothing to open.
            EXPECT_EQ(bar.GetPendingItem(), bar.GetIndex(row.position));
        }
    }
}

TEST(CoolMenuBar, MouseSwitchesMenusAndAChoiceIsPosted)
{
    auto menu = ThreeMenus();
    ScriptedMenuBar bar;
    bar.SetMenu(menu.get());
    bar.SetBarSize(CSize(400, 24));
    CRect second;
    // Item widths depend on the text, so the second item's place is asked for and not written down
    // as a number.
    ASSERT_TRUE(bar.GetItemRect(bar.GetIndex(1), &second));
    bar.script.push_back([&](CMenuTracker& t, IMenuTrackHook&) {
        // The same point twice switches once; the open item's own rectangle
        // does not switch.
        t.MouseMove(CPoint(5, 10));
        EXPECT_EQ(t.GetState(), CMenuTracker::State::Tracking);
        t.MouseMove(CPoint(second.left + 2, 10));
        // Reaching the next item cancels the open menu with no command; the bar then opens the
        // other one from a posted call, which is why two steps are scripted.
        EXPECT_EQ(t.GetState(), CMenuTracker::State::Cancelled);
        return 0u;
    });
    // Down selects the only entry of the second menu and Return picks it, so the step returns 101,
    // which the bar must send on exactly once.
    bar.script.push_back([&](CMenuTracker& t, IMenuTrackHook&) {
        EXPECT_TRUE(t.KeyDown(VK_DOWN));
        EXPECT_TRUE(t.KeyDown(VK_RETURN));
        return t.GetCommand();
    });
    bar.OnMouseMove(CPoint(5, 10));
    bar.OnLButtonDown(CPoint(5, 10));
    for (int i = 0; i < 4; ++i)
        bar.RunPostedCalls();
    ASSERT_EQ(bar.opened.size(), 2u);
    EXPECT_EQ(bar.opened[0], menu->GetSubMenu(0));
    EXPECT_EQ(bar.opened[1], menu->GetSubMenu(1));
    ASSERT_EQ(bar.commands.size(), 1u);
    EXPECT_EQ(bar.commands[0], 101u);
}

TEST(CoolMenuBar, ClickOnTheOpenItemClosesTheMenuForGood)
{
    auto menu = ThreeMenus();
    ScriptedMenuBar bar;
    bar.SetMenu(menu.get());
    bar.SetBarSize(CSize(400, 24));
    bar.script.push_back([](CMenuTracker& t, IMenuTrackHook&) {
        t.LButtonDown(CPoint(5, 10));
        EXPECT_EQ(t.GetState(), CMenuTracker::State::Cancelled);
        return 0u;
    });
    bar.OnMouseMove(CPoint(5, 10));
    bar.OnLButtonDown(CPoint(5, 10));
    for (int i = 0; i < 4; ++i)
        bar.RunPostedCalls();
    // A menu opened again would be recorded here even with the script used up, so a count of 1
    // shows that the click which closed the menu didn't drop it anew.
    EXPECT_EQ(bar.opened.size(), 1u);
    EXPECT_EQ(bar.GetPressedItem(), nullptr);
}

}  // namespace
