/*
 * Writes small skin files to a scratch folder, loads them through LoadSkin and reads the result
 * back through the getters, the resources and the menu painter. The store behind these calls is
 * shared by all the tests, so the fixture empties it before and after each one. LoadSkin is
 * expected to return true even for unreadable files, so the tests judge a load by its contents and
 * by the collected log. The tests without the fixture cover blending, buffer growth and menu
 * preparation, which need no skin file.
 */
#include <gtest/gtest.h>

#include "SkinTestEnv.h"
#include "skin/CoolBarCtrl.h"
#include "skin/SkinApi.h"
#include "skin/SkinMenuPainter.h"
#include "skin/SkinResources.h"
#include "skin/SkinStore.h"

namespace {

// Loads skin files written to a scratch folder through the exported API.
class SkinStoreTest : public ::testing::Test {
protected:
    // The folder and the log are set before InitSkin so that they are in place for everything that
    // follows. UnInitSkin comes first to drop whatever an earlier test left in the shared store.
    void SetUp() override
    {
        SkinStore().SetBaseFolder(dir.Path());
        SkinStore().SetLogSink([this](const std::wstring& line) { log += line + L"\n"; });
        UnInitSkin();
        InitSkin();
    }
    // The sink holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed. It goes after UnInitSkin, so that lines logged while unloading still find the
    // string alive.
    void TearDown() override
    {
        UnInitSkin();
        SkinStore().SetLogSink(nullptr);
        SkinStore().SetBaseFolder(L"");
    }
    // Wraps the sections in the root element and loads them. A second file is written and named
    // only if it has content. The true result does not show that the files were read, so the
    // caller has to check what arrived.
    void Load(const std::string& body, const std::string& second = std::string())
    {
        dir.Write("a.xml", "<skin>" + body + "</skin>");
        if (!second.empty())
            dir.Write("b.xml", "<skin>" + second + "</skin>");
        EXPECT_TRUE(LoadSkin(L"a.xml", second.empty() ? L"" : L"b.xml"));
    }
    static COLORREF Colour(const wchar_t* key) { return SkinResources().GetColour(key); }

    ScratchFolder dir;
    // Everything the store reports during the test, one line each; it stays empty when a load has
    // nothing to complain about.
    std::wstring log;
};

TEST(SkinColours, BlendFormula)
{
    // Each product is divided by 255 on its own: 200·55/255 + 100·200/255 = 43 + 78.
    EXPECT_EQ(SkinBlend(RGB(200, 0, 255), RGB(100, 255, 0), 200), RGB(121, 200, 55));
    // The last argument is the weight of the second colour: 0 gives the first colour unchanged and
    // 255 the second.
    EXPECT_EQ(SkinBlend(RGB(10, 20, 30), RGB(250, 250, 250), 0), RGB(10, 20, 30));
    EXPECT_EQ(SkinBlend(RGB(10, 20, 30), RGB(250, 250, 250), 255), RGB(250, 250, 250));
}

TEST_F(SkinStoreTest, DerivedColoursOfKnownBaseSet)
{
    // The third key is written in mixed case and still has to count as the highlight base colour:
    // colour keys ignore case, unlike menu and window names.
    Load("<colourScheme>"
         "<colour name=\"system.base.window\" value=\"FFFFFF\"/>"
         "<colour name=\"system.base.midtone\" value=\"808080\"/>"
         "<colour name=\"System.Base.Highlight\" value=\"0000FF\"/>"
         "</colourScheme>");
    const COLORREF window = RGB(255, 255, 255), mid = RGB(128, 128, 128), hi = RGB(0, 0, 255);
    EXPECT_TRUE(SkinResources().IsCustomColours());
    // Worked out for one channel: 128 · 40 / 255 is 20 and 255 · 215 / 255 is 215, so the normal
    // background is 235 in each channel.
    EXPECT_EQ(Colour(L"system.back.normal"), SkinBlend(mid, window, 215));
    EXPECT_EQ(Colour(L"system.back.selected"), SkinBlend(hi, window, 178));
    EXPECT_EQ(Colour(L"system.back.checked"), SkinBlend(hi, window, 200));
    EXPECT_EQ(Colour(L"system.back.checked.selected"), SkinBlend(hi, window, 127));
    EXPECT_EQ(Colour(L"system.margin"), SkinBlend(mid, window, 39));
    EXPECT_EQ(Colour(L"system.border"), hi);
    // The shadow and the tooltip border also mix in system colours, so the expected values are
    // computed from those and not written as numbers.
    EXPECT_EQ(Colour(L"system.shadow"), SkinBlend(hi, GetSysColour(SysColour::ButtonShadow), 200));
    EXPECT_EQ(Colour(L"tooltip.border"), SkinBlend(GetSysColour(SysColour::InfoBack), RGB(0, 0, 0), 100));
    EXPECT_EQ(Colour(L"tooltip.warnings"), RGB(64, 64, 64));
    EXPECT_EQ(GetNormalBkColor(), SkinBlend(mid, window, 215));
}

TEST_F(SkinStoreTest, ColourSchemeOrderRules)
{
    const COLORREF red = RGB(255, 0, 0);
    // Each case shows what becomes of one key after a base key has been seen or not. The system
    // background keeps the file's value whether it stands before or after the base key, while a
    // tooltip colour standing before a base key is overwritten by the derivation. The last case
    // also covers the other spelling of the colour element.
    struct Case {
        const char* note;
        std::string scheme;
        const wchar_t* key;
        COLORREF expected;
    } const cases[] = {
        {"midtone only: derived at the end", "<colour name=\"system.base.midtone\" value=\"102030\"/>", L"system.back.normal",
         SkinBlend(RGB(16, 32, 48), GetSysColour(SysColour::Window), 215)},
        {"derived key first keeps its value", "<colour name=\"system.back.normal\" value=\"FF0000\"/><colour name=\"system.base.midtone\" value=\"102030\"/>",
         L"system.back.normal", red},
        {"tooltip before a base key is recomputed", "<colour name=\"tooltip.back\" value=\"FF0000\"/><colour name=\"system.base.window\" value=\"000000\"/>",
         L"tooltip.back", GetSysColour(SysColour::InfoBack)},
        {"derived key after a base key keeps red", "<colour name=\"system.base.window\" value=\"000000\"/><colour name=\"system.back.normal\" value=\"FF0000\"/>",
         L"system.back.normal", red},
        {"tooltip alone survives", "<colour name=\"tooltip.back\" value=\"FF0000\"/>", L"tooltip.back", red},
        {"empty value is no colour", "<colour name=\"tooltip.text\" value=\"\"/>", L"tooltip.text", CLR_NONE},
        {"three digits ignored", "<colour name=\"tooltip.text\" value=\"F00\"/>", L"tooltip.text", GetSysColour(SysColour::InfoText)},
        {"dialog.back sets the dialog colour", "<color name=\"dialog.back\" value=\"0A0B0C\"/>", L"dialog.back", RGB(10, 11, 12)},
    };
    // The cases share one store, so each load must also clear the colours of the one before: the
    // three-digit case expects the system's text colour although the case before it left CLR_NONE.
    for (const auto& c : cases) {
        Load("<colorScheme>" + c.scheme + "</colorScheme>");
        EXPECT_EQ(Colour(c.key), c.expected) << c.note;
    }
    // This reads the skin that the last case left loaded, so the dialog.back case has to stay at
    // the end of the table.
    EXPECT_EQ(GetDialogBkColor(), RGB(10, 11, 12));
}

TEST_F(SkinStoreTest, NoColoursGiveTheSystemDerivation)
{
    // An empty section is loaded because a root without children would count as unreadable.
    Load("<strings/>");
    EXPECT_EQ(GetNormalBkColor(), SkinBlend(GetSysColour(SysColour::ButtonFace), GetSysColour(SysColour::Window), 215));
    EXPECT_EQ(GetDialogBkColor(), GetSysColour(SysColour::ButtonFace));
}

TEST_F(SkinStoreTest, NameToID)
{
    // ID_OPEN is defined twice and the later code, 40000, wins. The element named other is not one
    // of the known kinds, so its ID_NO resolves to 0.
    Load("<resourceMap><command id=\"ID_OPEN\" code=\"32771\"/><control id=\"IDC_X\" code=\"1001\"/>"
         "<resource id=\"ID_OPEN\" code=\"40000\"/><other id=\"ID_NO\" code=\"5\"/></resourceMap>");
    // Names are matched with case. Text that is no known name is read as a number: leading blanks
    // are skipped and reading stops at the first other character, so 12abc gives 12 and abc gives
    // 0.
    struct { const wchar_t* text; UINT id; } const cases[] = {
        {L"ID_OPEN", 40000}, {L"IDC_X", 1001}, {L"id_open", 0}, {L"ID_NO", 0},
        {L"123", 123}, {L"  77", 77}, {L"12abc", 12}, {L"abc", 0}, {L"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinStore().NameToID(c.text), c.id) << wxString(c.text).utf8_string();
}

TEST_F(SkinStoreTest, StringsAndTips)
{
    // The file holds a backslash followed by n, which the loader turns into a line break. The
    // entry with ID 0 is dropped.
    Load("<strings><string id=\"5\" value=\"one\\ntwo\"/><tip id=\"6\" message=\"Open\" tip=\"Opens it\"/>"
         "<tip id=\"7\" message=\"Plain\" tip=\"\"/><string id=\"0\" value=\"skipped\"/></strings>");
    EXPECT_EQ(GetSkinString(5), L"one\ntwo");
    // A tip is joined to its message by a line break; with an empty tip the message stands alone,
    // without a trailing break.
    EXPECT_EQ(GetSkinString(6), L"Open\nOpens it");
    EXPECT_EQ(GetSkinString(7), L"Plain");
    EXPECT_EQ(GetSkinString(99), L"");
}

TEST_F(SkinStoreTest, MenusWithMnemonicsShortcutsAndSubmenus)
{
    // Only the first underscore becomes the mnemonic marker, so _File_Name turns into &File_Name,
    // and the shortcut follows after a tab. The item with ID 0 is left out, which is why three
    // entries remain: item, separator and submenu.
    Load("<menus><menu name=\"M\"><item id=\"10\" text=\"_File_Name\" shortcut=\"Ctrl+O\"/><separator/>"
         "<menu text=\"_More\"><item id=\"11\" text=\"Inner\"/></menu><item id=\"0\" text=\"none\"/></menu>"
         "<menu name=\"Bar\" type=\"bar\"/></menus>");
    CMenu* m = GetSkinMenu(L"M");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetMenuItemCount(), 3);
    EXPECT_EQ(m->GetItem(0)->text, L"&File_Name\tCtrl+O");
    EXPECT_EQ(m->GetMenuItemID(1), 0u);
    ASSERT_NE(m->GetSubMenu(2), nullptr);
    EXPECT_EQ(m->GetItem(2)->text, L"&More");
    EXPECT_EQ(m->GetSubMenu(2)->GetMenuItemID(0), 11u);
    EXPECT_TRUE(GetSkinMenu(L"Bar")->IsBar());
    // Menu names are matched with case.
    EXPECT_EQ(GetSkinMenu(L"m"), nullptr);
    // An unknown name returns 0, the same value as no choice, so no window is needed as owner
    // here.
    EXPECT_EQ(TrackSkinPopupMenu(L"Unknown", CPoint(0, 0), 0, TPM_RETURNCMD, nullptr), 0u);
}

TEST_F(SkinStoreTest, FailingSectionEndsTheFile)
{
    // The code abc is not a number and fails its section. Sections read before it stay loaded,
    // those after it are skipped, and the log names the section that failed.
    Load("<menus><menu name=\"Before\"><item id=\"1\" text=\"x\"/></menu></menus>"
         "<resourceMap><command id=\"ID_BAD\" code=\"abc\"/></resourceMap>"
         "<strings><string id=\"1\" value=\"after\"/></strings>");
    EXPECT_NE(GetSkinMenu(L"Before"), nullptr);
    EXPECT_EQ(GetSkinString(1), L"");
    EXPECT_NE(log.find(L"resourceMap"), std::wstring::npos);

    // A menu without a name is a failure of the same kind: the strings behind it are not read.
    Load("<menus><menu name=\"\"/></menus><strings><string id=\"1\" value=\"after\"/></strings>");
    EXPECT_EQ(GetSkinString(1), L"");
}

TEST_F(SkinStoreTest, FirstFileOverridesSecond)
{
    // Where both files define the same menu or string ID, the first file's entry is used. What
    // only the second file defines is still added.
    Load("<menus><menu name=\"M\"><item id=\"1\" text=\"first\"/></menu></menus><strings><string id=\"1\" value=\"first\"/></strings>",
         "<menus><menu name=\"M\"><item id=\"1\" text=\"second\"/></menu></menus><strings><string id=\"1\" value=\"second\"/><string id=\"2\" value=\"only second\"/></strings>");
    EXPECT_EQ(GetSkinMenu(L"M")->GetItem(0)->text, L"first");
    EXPECT_EQ(GetSkinString(1), L"first");
    EXPECT_EQ(GetSkinString(2), L"only second");
}

TEST_F(SkinStoreTest, BrokenFileKeepsThePreviousSkinWhole)
{
    Load("<strings><string id=\"1\" value=\"good\"/></strings><colourScheme><colour name=\"dialog.back\" value=\"010203\"/></colourScheme>");
    ASSERT_EQ(GetSkinString(1), L"good");
    // The closing quote of the value is missing, so the whole file is malformed XML, unlike a
    // well-formed file with one bad section, which is used up to that section.
    dir.Write("broken.xml", "<skin><strings><string id=\"1\" value=\"bad/></strings></skin>");
    // The result is still true, so a caller cannot learn from it that the old skin is still in
    // use; only the log tells, with the file and the element.
    EXPECT_TRUE(LoadSkin(L"broken.xml", L""));
    EXPECT_EQ(GetSkinString(1), L"good");
    EXPECT_EQ(GetDialogBkColor(), RGB(1, 2, 3));
    EXPECT_NE(log.find(L"broken.xml"), std::wstring::npos);
    EXPECT_NE(log.find(L"<string>"), std::wstring::npos) << wxString(log).utf8_string();
    // The good file paired with a missing one keeps the old skin too.
    EXPECT_TRUE(LoadSkin(L"a.xml", L"missing.xml"));
    EXPECT_EQ(GetSkinString(1), L"good");
    // Wrong root or an empty root count as unreadable.
    dir.Write("root.xml", "<notskin><strings/></notskin>");
    // Neither of these files offers a section to load, so the earlier skin has to remain.
    dir.Write("empty.xml", "<skin/>");
    EXPECT_TRUE(LoadSkin(L"root.xml", L"empty.xml"));
    EXPECT_EQ(GetSkinString(1), L"good");
}

TEST_F(SkinStoreTest, BrokenFileWithoutPreviousSkinLoadsTheOther)
{
    // The fixture has just emptied the store, so there is no earlier skin to keep. In this case
    // the readable file is used without its partner, even though it is the second one.
    dir.Write("good.xml", "<skin><strings><string id=\"3\" value=\"lang\"/></strings></skin>");
    dir.Write("bad.xml", "<skin>");
    EXPECT_TRUE(LoadSkin(L"bad.xml", L"good.xml"));
    EXPECT_EQ(GetSkinString(3), L"lang");
}

TEST_F(SkinStoreTest, WatermarksAndCommandImages)
{
    dir.WritePicture("pics/mark.bmp", 8, 8);
    // The strip is 80 pixels wide, which makes five images of 16 pixels.
    dir.WritePicture("pics/strip.bmp", 80, 16);
    // The paths use backslashes and must still find the files in the pics folder. An image without
    // an index takes the next place in the strip, and one with an index sets the place from which
    // counting goes on. A bitmap with a five-digit mask or with type 24 adds nothing to the
    // 16-pixel list.
    Load("<watermarks><watermark target=\"CCoolMenu\" path=\"pics\\mark.bmp\"/><watermark target=\"Gone\" path=\"pics\\none.bmp\"/></watermarks>"
         "<commandImages><bitmap path=\"pics\\strip.bmp\" types=\"16\">"
         "<image id=\"201\" id1=\"202\" id3=\"204\"/><image id=\"203\"/><image index=\"3\" id=\"205\"/><image id=\"206\"/>"
         "<image index=\"x\" id=\"207\"/></bitmap>"
         "<bitmap path=\"pics\\strip.bmp\" mask=\"00FF0\"><image id=\"300\"/></bitmap>"
         "<bitmap path=\"pics\\strip.bmp\" types=\"24\"><image id=\"301\"/></bitmap></commandImages>");
    ASSERT_NE(GetSkinWatermark(L"CCoolMenu"), nullptr);
    EXPECT_EQ(GetSkinWatermark(L"CCoolMenu")->Width(), 8);
    EXPECT_EQ(GetSkinWatermark(L"Gone"), nullptr);
    // The painter uses the same bitmap as the watermark, not one of its own, so the pointer is
    // valid only as long as the loaded skin keeps it.
    EXPECT_EQ(SkinMenuPainter().GetBackground(), GetSkinWatermark(L"CCoolMenu"));
    CSkinResources& res = SkinResources();
    // Index 0 of the 16-pixel list is the check mark, so the strip starts at 1.
    EXPECT_EQ(res.ImageForID(ID_SKIN_CHECKMARK, 16), 0);
    EXPECT_EQ(res.ImageForID(201, 16), 1);
    // The numbered attributes give further commands the same image, so 202 shares image 1 with
    // 201.
    EXPECT_EQ(res.ImageForID(202, 16), 1);
    EXPECT_EQ(res.ImageForID(204, 16), -1);  // id2 missing stops the reading
    EXPECT_EQ(res.ImageForID(203, 16), 2);
    // Index 3 of the strip comes to 4 in the list, after the check mark, and the image without an
    // index behind it follows at 5.
    EXPECT_EQ(res.ImageForID(205, 16), 4);
    EXPECT_EQ(res.ImageForID(206, 16), 5);
    EXPECT_EQ(res.ImageForID(207, 16), -1);
    EXPECT_EQ(res.ImageForID(300, 16), -1);
    EXPECT_EQ(res.ImageForID(301, 16), -1);
    // The check mark's picture comes without any entry for it in the skin file.
    EXPECT_TRUE(res.GetIcon(ID_SKIN_CHECKMARK, 16).has_value());
}

TEST_F(SkinStoreTest, ToolBarTemplates)
{
    // The button with ID 0 is skipped, and the separator and the right-align mark count as entries
    // of their own. That leaves five: button, separator, mark and the two buttons 11 and 12.
    Load("<toolbars><toolbar name=\"T\" align=\"true\" types=\"32\">"
         "<button id=\"10\" text=\"A\" colour=\"FF0000\" tip=\"tip a\"/><separator/><rightalign/>"
         "<button id=\"11\" text=\"B\" visible=\"false\"/><button id=\"12\" text=\"C\" visible=\"false \"/>"
         "<button id=\"0\" text=\"skipped\"/></toolbar></toolbars>");
    CCoolBarCtrl bar;
    EXPECT_TRUE(CreateSkinToolBar(L"T", &bar));
    ASSERT_EQ(bar.GetCount(), 5);
    EXPECT_TRUE(bar.IsVertical());
    EXPECT_EQ(bar.GetIndex(0)->m_crText, RGB(255, 0, 0));
    EXPECT_EQ(bar.GetIndex(0)->m_sTip, L"tip a");
    EXPECT_EQ(bar.GetIndex(0)->m_nImageSize, 32);
    EXPECT_EQ(bar.GetIndex(1)->m_nID, 0u);
    EXPECT_EQ(bar.GetIndex(2)->m_nID, ID_RIGHTALIGN);
    // A hidden button keeps its place in the bar, so button 12 behind it is still at index 4.
    EXPECT_FALSE(bar.GetID(11)->m_bVisible);
    EXPECT_TRUE(bar.GetID(12)->m_bVisible);  // "false " is not the keyword
    EXPECT_EQ(bar.GetIndexForID(12), 4);
    bar.SetCheck(11);
    EXPECT_TRUE(bar.GetID(11)->m_bChecked);
    EXPECT_FALSE(bar.GetID(10)->m_bChecked);
    // An unknown name also returns true, but it empties the bar: the buttons of the earlier
    // template do not stay.
    EXPECT_TRUE(CreateSkinToolBar(L"Unknown", &bar));
    EXPECT_EQ(bar.GetCount(), 0);
}

TEST_F(SkinStoreTest, WindowSkinsMostRecentFirstAndInvalidDiscarded)
{
    dir.WritePicture("f.bmp", 64, 64);
    // W is claimed by two skins and the later one must win, which shows in W and Second giving the
    // same skin. The last two have no usable picture and are discarded, so two of four remain.
    Load("<windowSkins><windowSkin><target window=\"W\"/><image path=\"f.bmp\"/></windowSkin>"
         "<windowSkin><target window=\"W\"/><target window=\"Second\"/><image path=\"f.bmp\"/></windowSkin>"
         "<windowSkin><target window=\"NoImage\"/></windowSkin>"
         "<windowSkin><target window=\"BadImage\"/><image path=\"missing.bmp\"/></windowSkin></windowSkins>");
    EXPECT_EQ(SkinStore().GetWindowSkinCount(), 2u);
    EXPECT_EQ(SkinStore().FindWindowSkin(L"W"), SkinStore().FindWindowSkin(L"Second"));
    // Window names are matched with case, as menu names are.
    EXPECT_EQ(SkinStore().FindWindowSkin(L"w"), nullptr);
    EXPECT_EQ(SkinStore().FindWindowSkin(L"NoImage"), nullptr);
    EXPECT_EQ(SkinStore().FindWindowSkin(L"BadImage"), nullptr);
}

TEST_F(SkinStoreTest, ReloadTellsListeners)
{
    struct Listener : ISkinReloadListener {
        int unloading = 0, reloaded = 0;
        void OnSkinUnloading() override { ++unloading; }
        void OnSkinReloaded() override { ++reloaded; }
    } l;
    // The listener is added after the fixture's own reset and removed before it goes out of scope,
    // since the store holds just its address. The counts therefore belong to the one load in
    // between.
    SkinStore().AddListener(&l);
    Load("<strings/>");
    SkinStore().RemoveListener(&l);
    EXPECT_EQ(l.unloading, 1);
    EXPECT_EQ(l.reloaded, 1);
}

TEST_F(SkinStoreTest, DefaultSkinLoads)
{
    // This test leaves the scratch folder for the skin that comes with the program; the folder is
    // a macro set by the build. TearDown sets the base folder back.
    SkinStore().SetBaseFolder(wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring());
    EXPECT_TRUE(LoadSkin(L"BlueStreak.xml", L""));
    // An empty log means that no section was refused and no picture was missing enough to be
    // reported.
    EXPECT_EQ(log, L"");
    CWindowSkin* ws = SkinStore().FindWindowSkin(L"CMainWnd");
    ASSERT_NE(ws, nullptr);
    // The rectangle is used as four border widths, not as a position: left 4, top 28, right 4,
    // bottom 6.
    EXPECT_EQ(ws->GetFrameSizes(), CRect(4, 28, 4, 6));
    EXPECT_NE(GetSkinMenu(L"CTrayMenu"), nullptr);
    EXPECT_EQ(GetSkinString(2071), L"KVSuite");
    // A missing image would give −1; the exact index depends on the skin's strips and is not fixed
    // here.
    EXPECT_GE(SkinResources().ImageForID(SkinStore().NameToID(L"ID_CHAT"), 32), 0);
}

TEST(SkinResourcesBuffer, GrowsNeverShrinks)
{
    // Width and height grow separately: the second request is wider but lower, so the width goes
    // to 300 and the height stays at 40.
    CSize s = CSkinResources::GrowBuffer(CSize(), 100, 40);
    s = CSkinResources::GrowBuffer(s, 300, 20);
    EXPECT_EQ(s, CSize(300, 40));
}

TEST(SkinMenuPainterTest, PrepareKeysTextsAndMeasures)
{
    CSkinMenuPainter painter;
    painter.Install();
    CMenu menu;
    menu.AppendString(5, std::wstring(200, L'x'));
    menu.AppendSeparator();
    auto sub = std::make_unique<CMenu>();
    sub->AppendString(6, L"inner");
    // The menu takes over the submenu here; the returned pointer is a plain one and is valid as
    // long as the menu is.
    CMenu* inner = menu.AppendPopup(L"sub", std::move(sub));
    painter.Prepare(&menu);
    const std::uint32_t key = CSkinMenuPainter::EntryKey(menu, 5);
    EXPECT_EQ(menu.GetItem(0)->itemData, key);
    ASSERT_NE(painter.GetEntryText(key), nullptr);
    EXPECT_EQ(painter.GetEntryText(key)->size(), 126u);
    // Separators get no text key, so their item data stays 0.
    EXPECT_EQ(menu.GetItem(1)->itemData, 0u);
    // The flag on the inner entry shows that preparing a menu reaches its submenus too.
    EXPECT_TRUE(inner->GetItem(0)->flags & MF_OWNERDRAW);
    MEASUREITEMSTRUCT sep;
    // Item ID 0 stands for a separator when measuring, and no item data is needed to find its
    // size.
    sep.itemID = 0;
    ASSERT_TRUE(painter.Measure(&sep));
    EXPECT_EQ(sep.itemWidth, 16u);
    EXPECT_EQ(sep.itemHeight, 2u);
    MEASUREITEMSTRUCT item;
    item.itemID = 5;
    item.itemData = key;
    ASSERT_TRUE(painter.Measure(&item));
    EXPECT_EQ(item.itemHeight, 23u);
    // The exact width depends on the font, so only a lower limit is checked, while the height is
    // fixed at 23.
    EXPECT_GT(item.itemWidth, 32u);
}

}  // namespace
