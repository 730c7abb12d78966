// The folder tab strip's geometry, hit test, notifications and flashing,
// without its window. Text is measured as 6 pixels per character.
#include <gtest/gtest.h>

#include "FolderTabModel.h"

namespace {

// Gives the tabs kinds 0, 1, 2 and so on in the order of the texts, and the address of one array
// element each as data. Sixteen texts are the limit.
CFolderTabModel MakeStrip(std::uint32_t style, std::initializer_list<const wchar_t*> texts)
{
    CFolderTabModel m(style);
    m.SetMeasure([](const std::wstring& t) { return CSize(static_cast<int>(t.size()) * 6, 13); });
    int kind = 0;
    // Static, because the tabs keep these addresses after the function returns. Strips from
    // different calls therefore share the same data pointers.
    static int items[16];
    for (const wchar_t* t : texts) {
        m.AddTab(&items[kind], kind, t);
        ++kind;
    }
    return m;
}

TEST(FolderTabModel, TabsOverlapByEightPixels)
{
    CFolderTabModel m = MakeStrip(0, {L"abcd", L"ab", L""});
    ASSERT_EQ(m.GetItemCount(), 3);
    // A tab is its text plus 22 pixels wide, and the next one starts 8 pixels before its right
    // edge. So "abcd" spans 0 to 46, "ab" 38 to 72, and the empty text still gets 22 pixels, 64 to
    // 86.
    EXPECT_EQ(m.GetTab(0)->rect, CRect(0, 0, 24 + 22, kFolderScrollMetric));
    EXPECT_EQ(m.GetTab(1)->rect, CRect(46 - 8, 0, 38 + 12 + 22, kFolderScrollMetric));
    EXPECT_EQ(m.GetTab(2)->rect, CRect(72 - 8, 0, 64 + 22, kFolderScrollMetric));
    EXPECT_EQ(m.GetTotalExtent(), 86);
    CFolderTabModel b = MakeStrip(FTS_BUTTONS, {L"abcd"});
    // The scroll buttons take four squares of 17 pixels, 68 in all, and count towards the total
    // extent but not in the tabs' own rectangles.
    EXPECT_EQ(b.GetReservedWidth(), 4 * kFolderScrollMetric);
    EXPECT_EQ(b.GetTotalExtent(), 68 + 46);
}

TEST(FolderTabModel, HitTest)
{
    CFolderTabModel m = MakeStrip(FTS_BUTTONS, {L"abcd", L"abcd", L"abcd"});
    // Tabs at 0-46, 38-84, 76-122, drawn 68 pixels right of the buttons.
    struct Row {
        CPoint p;
        int tab;
        const char* note;
    };
    // Points are in strip coordinates; taking 68 off x gives the place among the tabs. 68 + 40
    // lies in both 0-46 and 38-84, and the lower index gets the click.
    const Row rows[] = {
        {{10, 5}, -1, "on the buttons"},
        {{67, 0}, -1, "last pixel of the buttons"},
        {{68, 0}, 0, "top-left corner of the first tab"},
        {{68, 16}, -1, "the first tab's slanted left edge at the bottom"},
        {{68 + 8, 16}, 0, "bottom-left corner"},
        {{68 + 40, 8}, 0, "overlap: the earlier tab wins"},
        {{68 + 50, 8}, 1, "second tab"},
        {{68 + 120, 1}, 2, "right end of the last tab"},
        {{68 + 121, 1}, -1, "past the last tab's right edge"},
        {{68 + 20, 17}, -1, "below the tabs"},
        {{68 + 200, 5}, -1, "empty strip"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(m.HitTest(r.p), r.tab) << r.note;
    // Scrolled by one tab: the second tab starts right after the buttons.
    m.OnScrollCommand(FTC_NEXT);
    // The offset is what gets added to a tab's left edge when it is drawn: 68 unscrolled, and now
    // 30, which puts the second tab's 38 at 68.
    EXPECT_EQ(m.GetScrollOffset(), 68 - 38);
    // The part of the hidden first tab that lay under it takes no click.
    EXPECT_EQ(m.HitTest({68 + 1, 1}), 1);
}

TEST(FolderTabModel, ClickNotifications)
{
    CFolderTabModel m = MakeStrip(0, {L"abcd", L"abcd"});
    ASSERT_EQ(m.GetCurSel(), 0);
    EXPECT_EQ(m.OnLButtonDown({10, 5}).code, 0) << "the selected tab sends nothing";
    // With no buttons x needs no shift, and 60 lies only in the second tab, 38 to 84.
    const CFolderTabNotify other = m.OnLButtonDown({60, 5});
    EXPECT_EQ(other.code, FTN_TABCHANGED);
    EXPECT_EQ(other.item, 1);
    EXPECT_EQ(m.GetCurSel(), 0) << "the strip never selects by itself";
    EXPECT_EQ(m.OnLButtonDown({200, 5}).code, 0);
    const CFolderTabNotify right = m.OnRButtonDown({10, 5});
    EXPECT_EQ(right.code, FTN_RBUTTON);
    EXPECT_EQ(right.item, 0);
    EXPECT_EQ(m.OnRButtonDown({200, 5}).code, 0);
    // A double click is given no point, so it is reported for the selected tab.
    EXPECT_EQ(m.OnLButtonDblClk().code, FTN_DBLCLK);
    EXPECT_EQ(m.OnLButtonDblClk().item, 0);
    struct Row {
        std::uint32_t cmd;
        int code;
    };
    // Menu commands also act on the selected tab. A command the strip does not know gives code 0,
    // and then the item is not checked.
    for (const Row r : {Row{FTC_RBUTTON, FTN_RBUTTON}, Row{FTC_NOTIFY4, FTN_CMD_34071}, Row{FTC_NOTIFY5, FTN_CMD_34072},
                        Row{12345, 0}}) {
        const CFolderTabNotify n = m.OnNotifyCommand(r.cmd);
        EXPECT_EQ(n.code, r.code) << r.cmd;
        if (r.code) {
            EXPECT_EQ(n.item, 0);
        }
    }
    // Clicks while scrolled land on the tab drawn there.
    CFolderTabModel b = MakeStrip(FTS_BUTTONS, {L"abcd", L"abcd"});
    EXPECT_EQ(b.OnLButtonDown({5, 5}).code, 0) << "the buttons' area sends nothing";
}

TEST(FolderTabModel, ScrollCommands)
{
    CFolderTabModel m = MakeStrip(FTS_BUTTONS, {L"a", L"b", L"c"});
    // The steps run on one strip, each from where the last one ended. Moving back from the first
    // tab or on from the last changes nothing, yet the command still counts as handled.
    const std::pair<std::uint32_t, int> steps[] = {{FTC_PREV, 0}, {FTC_NEXT, 1}, {FTC_NEXT, 2}, {FTC_NEXT, 2},
                                                   {FTC_FIRST, 0}, {FTC_LAST, 2}, {FTC_PREV, 1}};
    for (auto [cmd, first] : steps) {
        EXPECT_TRUE(m.OnScrollCommand(cmd));
        EXPECT_EQ(m.GetFirstVisible(), first) << cmd;
    }
    EXPECT_FALSE(m.OnScrollCommand(FTC_RENAME));
}

TEST(FolderTabModel, TabsByDataAndKindAndRemoval)
{
    CFolderTabModel m = MakeStrip(0, {L"a", L"b", L"c"});
    int kind = -1;
    void* second = m.GetTabData(1, kind);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(m.FindTabByData(second), 1);
    EXPECT_EQ(m.FindTabByKind(2), 2);
    EXPECT_EQ(m.FindTabByKind(7), -1);
    EXPECT_EQ(m.GetTabData(3, kind), nullptr);
    EXPECT_FALSE(m.SetTab(5, nullptr, 0, L"x"));
    EXPECT_EQ(m.SetCurSel(2), 2);
    // A bad index returns -1 and keeps the old selection, here 2.
    EXPECT_EQ(m.SetCurSel(3), -1);
    EXPECT_EQ(m.SetCurSel(-1), -1);
    EXPECT_EQ(m.GetCurSel(), 2);
    // Removing leaves the selection past the end until it is set again.
    EXPECT_TRUE(m.RemoveTab(m.GetTabData(2, kind)));
    // Callers must expect a null tab for the current selection after a removal: index 2 no longer
    // exists once two tabs are left.
    EXPECT_EQ(m.GetCurSel(), 2);
    EXPECT_EQ(m.GetTab(m.GetCurSel()), nullptr);
    EXPECT_EQ(m.SetCurSel(1), 1);
    EXPECT_FALSE(m.RemoveTab(&kind));

    CFolderTabModel lines(0);
    lines.AddTabsFromLines(L"一\n二\r\n三");
    ASSERT_EQ(lines.GetItemCount(), 3);
    EXPECT_EQ(lines.GetTab(1)->text, L"二");
    // Tabs made from lines carry null data and kind 0. The variable held 2 from the removal above,
    // so the 0 checked next was written by this call.
    EXPECT_EQ(lines.GetTabData(2, kind), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST(FolderTabModel, Flashing)
{
    CFolderTabModel m = MakeStrip(FTS_BUTTONS, {L"a", L"b", L"c"});
    EXPECT_FALSE(m.FlashTab(3, true));
    EXPECT_FALSE(m.OnFlashTimer(1)) << "not flashing";
    ASSERT_TRUE(m.FlashTab(1, true));
    // The first tick after a start gives yellow, then the colours alternate.
    const COLORREF expect[] = {kFlashYellow, kFlashRed, kFlashYellow};
    for (COLORREF c : expect) {
        EXPECT_TRUE(m.OnFlashTimer(1));
        EXPECT_EQ(m.GetTab(1)->flashColour, c);
    }
    // Scrolled out to the left: the timer keeps toggling but nothing is drawn.
    m.OnScrollCommand(FTC_LAST);
    // With the last tab as the first visible one, tab 1 is hidden, so the tick reports nothing to
    // draw while the flash goes on.
    EXPECT_FALSE(m.OnFlashTimer(1));
    EXPECT_TRUE(m.IsFlashing(1));
    m.OnScrollCommand(FTC_FIRST);
    EXPECT_TRUE(m.OnFlashTimer(1));
    m.FlashTab(1, false);
    EXPECT_FALSE(m.IsFlashing(1));
    EXPECT_EQ(m.GetTab(1)->flashColour, 0u);
    // Restarting begins with yellow again.
    m.FlashTab(1, true);
    m.OnFlashTimer(1);
    EXPECT_EQ(m.GetTab(1)->flashColour, kFlashYellow);
    // A tab removed before a flashing one: the flash stays with its tab.
    const std::uint32_t uid = m.GetTab(1)->uid;
    int kind;
    m.RemoveTab(m.GetTabData(0, kind));
    EXPECT_EQ(m.FindTabByUid(uid), 0);
    EXPECT_TRUE(m.IsFlashing(0));
}

TEST(FolderTabModel, Rename)
{
    CFolderTabModel m = MakeStrip(FTS_BUTTONS, {L"abcd", L"ab"});
    CRect r;
    ASSERT_TRUE(m.GetRenameRect(r));
    // The edit box is the selected tab's drawn rectangle, 10 pixels in at each side and 1 at top
    // and bottom: 78 to 104 across.
    EXPECT_EQ(r, CRect(68 + 10, 1, 68 + 46 - 10, kFolderScrollMetric - 1));
    const CFolderTabNotify n = m.FinishRename(std::wstring(50, L'x'));
    EXPECT_EQ(n.code, FTN_DBLCLK);
    EXPECT_EQ(n.item, 0);
    // The new text is cut to 39 characters, which makes the tab 234 + 22 = 256 pixels wide.
    EXPECT_EQ(n.text.size(), 39u);
    EXPECT_EQ(m.GetTab(0)->rect.right, 39 * 6 + 22) << "geometry follows the new text";
    m.EnableRename(false);
    EXPECT_FALSE(m.GetRenameRect(r));
}

}  // namespace
