// The main window's frame against the stand-in servers on a real X server:
// the title panel's presence request and the server's confirmation, the tab
// bar's panel switching, the skin and language commands, the column's real
// geometry at several sizes, the wide mode and back, and the bottom strip
// with and without its picture.
#include "MainWindowFixture.h"

#include <wx/display.h>

#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "frame/MainLayout.h"
#include "frame/MainWindowPaint.h"
#include "frame/PresenceMenu.h"
#include "frame/SkinCommands.h"
#include "im/DlgUser.h"
#include "shell/DialogIEMini.h"
#include "shell/DlgIE1.h"
#include "shell/DlgTabIE.h"
#include "shell/TabButton.h"
#include "ui/Menu.h"
#include "ui/Screenshot.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

using MainWindowFrame = MainWindowTest;

TEST_F(MainWindowFrame, PresenceIsSentAndTheTitleChangesWhenTheServerConfirms)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    CDlgMainTop& top = *Wnd().GetTitlePanel();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return top.GetUserLine().find(L"[在线↓]") != std::wstring::npos; }))
        << std::string(wxString(top.GetUserLine()).utf8_str());

    struct Step {
        UINT choice;
        const wchar_t* status;
    };
    const Step steps[] = {
        {ID_PRESENCE_BUSY, L"[忙碌↓]"},
        {ID_PRESENCE_NO_REPLY, L"[离开↓]"},
        {ID_PRESENCE_INVISIBLE, L"[隐身↓]"},
        {ID_PRESENCE_ONLINE, L"[在线↓]"},
    };
    for (const Step& st : steps) {
        const std::wstring before = top.GetUserLine();
        top.OnPresenceChosen(st.choice);
        // Only sent: the server has not answered on this turn of the loop.
        EXPECT_EQ(top.GetUserLine(), before);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return top.GetUserLine().find(st.status) != std::wstring::npos; }))
            << std::string(wxString(top.GetUserLine()).utf8_str());
    }
    EXPECT_EQ(Wnd().GetAutoReplyIndex(), -1);
}

TEST_F(MainWindowFrame, TabBarShowsExactlyOnePanel)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn(); }));
    CDlgMainTab& tab = *Wnd().GetTabBar();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Wnd().GetUserPanel()->IsShown(); }));
    // After login the friends tab is the selected one.
    EXPECT_EQ(tab.Model().GetSelected(), static_cast<unsigned>(IDC_TAB_USER));
    // Without TabConfig only the four fixed tabs show.
    for (const CTabButtonDef& d : TabButtonDefs())
        EXPECT_EQ(tab.Model().IsVisible(d.id), d.slot == 0) << d.id;
    tab.OnTabClicked(IDC_TAB_GROUP);
    EXPECT_FALSE(Wnd().GetUserPanel()->IsShown());
    tab.OnTabClicked(IDC_TAB_USER);
    EXPECT_TRUE(Wnd().GetUserPanel()->IsShown());
    EXPECT_EQ(tab.Model().GetSelected(), static_cast<unsigned>(IDC_TAB_USER));
    // Without a service site there is no mini home page to show.
    ASSERT_NE(Wnd().GetMiniHomePage(), nullptr);
    EXPECT_EQ(Wnd().GetMiniHomePage()->Pane(), nullptr);
}

TEST_F(MainWindowFrame, AWebTabShowsTheTabBrowserAloneAtItsPageAndTheMiniPageFollowsTheSignIn)
{
    WriteIni({.extra = "[TabConfig]\nitem3=在线客服,service\n[Url]\nService=http://127.0.0.1:9/\n"});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().GetUserPanel()->IsShown(); }));
    CDlgMainTab& tab = *Wnd().GetTabBar();
    CDlgTabIE* browser = Wnd().GetTabBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->IsShown());
    // Nothing is loaded before the tab is chosen.
    EXPECT_EQ(browser->Pane().Browser(), nullptr);

    ASSERT_TRUE(tab.Model().IsVisible(IDC_TAB_SERVICE));
    tab.OnTabClicked(IDC_TAB_SERVICE);
    EXPECT_TRUE(browser->IsShown());
    EXPECT_FALSE(Wnd().GetUserPanel()->IsShown());
    EXPECT_EQ(browser->Pane().Navigator().CurrentUrl(), L"http://127.0.0.1:9/dzsw.htm");
    // It takes the column's panel place.
    EXPECT_EQ(browser->GetRect(), Wnd().GetUserPanel()->GetRect());
    tab.OnTabClicked(IDC_TAB_USER);
    EXPECT_FALSE(browser->IsShown());
    EXPECT_TRUE(Wnd().GetUserPanel()->IsShown());

    // The mini home page of the service site navigates at the sign-in and
    // waits its time before it shows.
    CDialogIEMini* mini = Wnd().GetMiniHomePage();
    ASSERT_NE(mini, nullptr);
    ASSERT_NE(mini->Pane(), nullptr);
    EXPECT_EQ(mini->Pane()->Navigator().CurrentUrl(), L"http://127.0.0.1:9/mmmini-qov.htm");
    EXPECT_TRUE(mini->IsShowPending());
    EXPECT_FALSE(mini->IsShown());
}

TEST_F(MainWindowFrame, SkinAndLanguageCommandsStoreTheirKeyAndCheckTheirItem)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    const CSkinCommands* cmds = Wnd().SkinCommands();
    ASSERT_NE(cmds, nullptr);
    EXPECT_TRUE(cmds->IsChecked(ID_SKIN_BLUESTREAK));
    EXPECT_TRUE(cmds->IsChecked(ID_LANG_CHS));

    wxCommandEvent none(wxEVT_MENU, ID_SKIN_NONE);
    Wnd().GetClientPanel()->GetEventHandler()->ProcessEvent(none);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_NE(IniText().find("Skin=\n"), std::string::npos) << IniText();
    EXPECT_TRUE(cmds->IsChecked(ID_SKIN_NONE));
    EXPECT_FALSE(cmds->IsChecked(ID_SKIN_BLUESTREAK));
    // Without a skin the window has no window skin; the language's bars stay.
    EXPECT_EQ(Wnd().GetWindowSkin(), nullptr);
    EXPECT_NE(Wnd().GetTitlePanel()->TitleBar().GetID(CDlgMainTop::ID_USER_BUTTON), nullptr);

    wxCommandEvent en(wxEVT_MENU, ID_LANG_EN);
    Wnd().GetClientPanel()->GetEventHandler()->ProcessEvent(en);
    wxCommandEvent blue(wxEVT_MENU, ID_SKIN_BLUESTREAK);
    Wnd().GetClientPanel()->GetEventHandler()->ProcessEvent(blue);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    const std::string ini = IniText();
    EXPECT_NE(ini.find("Lang=Languages\\default-en.xml"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Skin=Skins\\BlueStreak.xml"), std::string::npos) << ini;
    EXPECT_NE(Wnd().GetWindowSkin(), nullptr);
    const CCoolBarItem* wide = Wnd().GetTitlePanel()->TitleBar().GetID(CDlgMainTop::ID_WIDE_BUTTON);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->m_sText, L"Wide");
}

// The rectangle of a child of the client panel, in client coordinates.
CRect RectOf(const wxWindow* w)
{
    return w ? FromWx(w->GetRect()) : CRect();
}

std::string Text(const CRect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height()) + ")";
}

CSize ClientSize(CTelvoraDlg& wnd)
{
    const wxSize s = wnd.GetClientPanel()->GetSize();
    return CSize(s.x, s.y);
}

// Every child of the column against the geometry table for the present
// client size. The two bottom bars follow their narrow anchor (bottom left
// to bottom right): they grow with the width the window gained since the
// column was arranged at start-up width startWidth.
void ExpectColumn(CTelvoraDlg& wnd, int startWidth)
{
    const CSize client = ClientSize(wnd);
    const CMainColumn c = ArrangePanelRects(CRect(CPoint(0, 0), client));
    const int grown = client.cx - startWidth;
    const CRect second(c.secondToolBar.TopLeft(), CSize(c.secondToolBar.Width() + grown, c.secondToolBar.Height()));
    const CRect bottom(c.bottomBar.TopLeft(), CSize(c.bottomBar.Width() + grown, c.bottomBar.Height()));
    struct Row {
        const char* child;
        const wxWindow* window;
        CRect expected;
    };
    const Row rows[] = {
        {"menu bar", wnd.MenuBar().GetBarWindow(), c.menuBar},
        {"title panel", wnd.GetTitlePanel(), c.titlePanel},
        {"main tool bar", wnd.MainToolBar().GetBarWindow(), c.mainToolBar},
        {"tab bar", wnd.GetTabBar(), c.tabBar},
        {"friends panel", wnd.GetUserPanel(), c.panel},
        {"second tool bar", wnd.SecondToolBar().GetBarWindow(), second},
        {"bottom bar", wnd.BottomBar().GetBarWindow(), bottom},
        {"home button", wnd.GetHomeButton(), c.homeButton},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.window, nullptr) << r.child;
        EXPECT_EQ(RectOf(r.window), r.expected) << r.child << " at client " << client.cx << "x" << client.cy << ": "
                                                << Text(RectOf(r.window)) << " instead of " << Text(r.expected);
    }
    EXPECT_TRUE(wnd.GetTabBar()->IsShown());
    EXPECT_TRUE(wnd.MenuBar().GetBarWindow()->IsShown());
    EXPECT_TRUE(wnd.BottomBar().GetBarWindow()->IsShown());
}

bool ResizeClient(CTelvoraDlg& wnd, CSize size)
{
    wnd.SetClientAreaSize(size);
    return kvtest::WaitUntil([&] { return ClientSize(wnd) == size; }, 3000);
}

TEST_F(MainWindowFrame, SignedOutColumnFollowsTheGeometryTableAtEverySize)
{
    WriteIni({.autoLogin = false});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    CTelvoraDlg& wnd = Wnd();
    EXPECT_FALSE(wnd.IsShown());
    // The bars carry the control ids of the classic bars.
    EXPECT_EQ(wnd.MenuBar().GetDlgCtrlID(), static_cast<UINT>(CTelvoraDlg::ID_MENU_BAR));
    for (CCoolBarCtrl* bar : {&wnd.MainToolBar(), &wnd.SecondToolBar(), &wnd.BottomBar(), &wnd.PluginBar()})
        EXPECT_EQ(bar->GetDlgCtrlID(), static_cast<UINT>(CTelvoraDlg::ID_TOOL_BAR));
    // Their buttons and menus come from the shipped skin.
    ASSERT_NE(wnd.MenuBar().GetMenu(), nullptr);
    EXPECT_EQ(wnd.MenuBar().GetCount(), 5);
    EXPECT_NE(wnd.MainToolBar().GetID(32847), nullptr);
    EXPECT_NE(wnd.SecondToolBar().GetID(2011), nullptr);
    EXPECT_NE(wnd.BottomBar().GetID(2081), nullptr);
    EXPECT_NE(wnd.PluginBar().GetID(2082), nullptr);
    for (CCoolBarCtrl* bar :
         {static_cast<CCoolBarCtrl*>(&wnd.MenuBar()), &wnd.MainToolBar(), &wnd.SecondToolBar(), &wnd.BottomBar()})
        EXPECT_NE(bar->GetWatermark(), nullptr) << bar->GetBarWindow()->GetId();
    // The plug-in area belongs to the wide window.
    EXPECT_FALSE(wnd.PluginBar().GetBarWindow()->IsShown());
    ASSERT_NE(wnd.GetOfficePane(), nullptr);
    EXPECT_FALSE(wnd.GetOfficePane()->IsShown());

    const int startWidth = ClientSize(wnd).cx;
    {
        SCOPED_TRACE("start-up size");
        ExpectColumn(wnd, startWidth);
    }
    for (const CSize size : {CSize(300, 600), CSize(420, 740)}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        ASSERT_TRUE(ResizeClient(wnd, size));
        ExpectColumn(wnd, startWidth);
    }
    // The example of the table: a 300 x 600 client.
    ASSERT_TRUE(ResizeClient(wnd, CSize(300, 600)));
    EXPECT_EQ(RectOf(wnd.GetUserPanel()), CRect(CPoint(37, 107), CSize(263, 438)));
    EXPECT_EQ(RectOf(wnd.BottomBar().GetBarWindow()).TopLeft(), CPoint(37, 568));
}

TEST_F(MainWindowFrame, WideAndBackOpensThePluginAreaOnlyWhileWide)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    CTelvoraDlg& wnd = Wnd();
    CDlgMainTop& top = *wnd.GetTitlePanel();
    const CSize minimum(wnd.GetMinSize().x, wnd.GetMinSize().y);
    // A narrow window the user made larger and moved.
    wnd.Move(60, 40);
    ASSERT_TRUE(ResizeClient(wnd, CSize(320, 620)));
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    const wxPoint before = wnd.GetPosition();

    top.OnWideButton();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    ASSERT_TRUE(wnd.IsWideLayout());
    const CRect work = GetWorkAreaOf(&wnd);
    EXPECT_EQ(RectOf(&wnd), work);
    const CCoolBarItem* wide = top.TitleBar().GetID(CDlgMainTop::ID_WIDE_BUTTON);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->m_bChecked);

    // The column kept the width it had at the minimum size; the area opens
    // right of the friends panel.
    const CSize client = ClientSize(wnd);
    const int f = RectOf(wnd.GetUserPanel()).right;
    EXPECT_EQ(RectOf(wnd.MenuBar().GetBarWindow()).Width(), f);
    EXPECT_EQ(RectOf(wnd.GetUserPanel()).Height(), client.cy - 162);
    wxWindow* pluginBar = wnd.PluginBar().GetBarWindow();
    EXPECT_TRUE(pluginBar->IsShown());
    EXPECT_EQ(RectOf(pluginBar), CRect(f + 5, 0, client.cx, 58));
    // The wide button asks for the work-log pane; without the work-log
    // plug-in the office pane, always there, fills the area.
    CDlgIE1* office = wnd.GetOfficePane();
    ASSERT_NE(office, nullptr);
    EXPECT_TRUE(office->IsShown());
    EXPECT_EQ(RectOf(office), CRect(f + 5, 62, client.cx, client.cy));
    const CCoolBarItem* officeButton = wnd.PluginBar().GetID(2082);
    ASSERT_NE(officeButton, nullptr);
    EXPECT_TRUE(officeButton->m_bChecked);
    // Absent plug-ins have no pane to place and no button on the bar.
    const struct {
        PluginPane pane;
        UINT command;
    } absent[] = {{PANE_REMINDER, 2075}, {PANE_WORKLOG, 2076}, {PANE_SYSMSG, 2020}};
    for (const auto& a : absent) {
        EXPECT_EQ(wnd.GetPaneWindow(a.pane), nullptr) << a.pane;
        const CCoolBarItem* button = wnd.PluginBar().GetID(a.command);
        ASSERT_NE(button, nullptr) << a.command;
        EXPECT_FALSE(button->m_bVisible) << a.command;
    }
    EXPECT_TRUE(officeButton->m_bVisible);
    // The service pane is a co-browsing window, hidden until chosen.
    ASSERT_NE(wnd.GetPaneWindow(PANE_SERVICE), nullptr);
    EXPECT_FALSE(wnd.GetPaneWindow(PANE_SERVICE)->IsShown());
    ASSERT_NE(wnd.PluginBar().GetID(2073), nullptr);
    EXPECT_TRUE(wnd.PluginBar().GetID(2073)->m_bVisible);

    top.OnWideButton();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_FALSE(wnd.IsWideLayout());
    EXPECT_FALSE(wide->m_bChecked);
    EXPECT_EQ(wnd.GetPosition(), before);
    EXPECT_EQ(CSize(wnd.GetSize().x, wnd.GetSize().y), minimum);
    EXPECT_FALSE(pluginBar->IsShown());
    EXPECT_FALSE(office->IsShown());
    {
        SCOPED_TRACE("narrow again");
        ExpectColumn(wnd, ClientSize(wnd).cx);
    }

    // A pane chosen from the menu while narrow widens the window first.
    wxCommandEvent officeCmd(wxEVT_MENU, 2082);
    wnd.GetClientPanel()->GetEventHandler()->ProcessEvent(officeCmd);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_TRUE(wnd.IsWideLayout());
    EXPECT_TRUE(office->IsShown());
    EXPECT_TRUE(wide->m_bChecked);
    wnd.ToggleWideLayout();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_FALSE(office->IsShown());
    EXPECT_EQ(wnd.GetPosition(), before);
}

// The colour the screen shows at a point of the client area.
wxColour ScreenColourAt(CTelvoraDlg& wnd, CPoint at)
{
    const wxPoint origin = wnd.GetClientPanel()->GetScreenPosition();
    const wxImage shot = GrabScreen(CRect(CPoint(origin.x + at.x, origin.y + at.y), CSize(1, 1)));
    if (!shot.IsOk())
        return wxColour();
    return wxColour(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0));
}

TEST_F(MainWindowFrame, BottomStripIsTiledOnlyWhenTheSkinHasItsPicture)
{
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    CTelvoraDlg& wnd = Wnd();
    wnd.Raise();
    const std::wstring lang = wnd.Settings().lang;
    const std::wstring shipped = wnd.Settings().skin;

    const CBitmap* strip = wnd.GetBottomBackground();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->Height(), kBottomStripHeight);
    // Left of the bottom bars, above the home button: the strip's picture,
    // tiled from the strip's top-left corner.
    const CSize client = ClientSize(wnd);
    const CPoint probe(5, client.cy - 50);
    const wxImage& tile = strip->Image();
    const wxColour want(tile.GetRed(probe.x % tile.GetWidth(), 5), tile.GetGreen(probe.x % tile.GetWidth(), 5),
                        tile.GetBlue(probe.x % tile.GetWidth(), 5));
    const auto near = [](const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue()) <= 12;
    };
    EXPECT_TRUE(kvtest::WaitUntil([&] { return near(ScreenColourAt(wnd, probe), want); }, 3000))
        << std::string(ScreenColourAt(wnd, probe).GetAsString().utf8_str());

    // The same skin without the strip's watermark, from a program folder of
    // the test's own.
    namespace fs = std::filesystem;
    const fs::path bin = KV_BIN_DIR;
    const fs::path own = tmp.Path();
    fs::copy(bin / "Skins", own / "Skins", fs::copy_options::recursive);
    fs::create_directories(own / "Languages");
    for (const auto& e : fs::directory_iterator(bin / "Languages"))
        if (e.path().extension() == ".xml")
            fs::copy_file(e.path(), own / "Languages" / e.path().filename());
    {
        std::ifstream in(own / "Skins" / "BlueStreak.xml", std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string line = "<watermark target=\"CCoolMenuBarBottom\" ";
        const std::size_t at = xml.find(line);
        ASSERT_NE(at, std::string::npos);
        xml.erase(at, xml.find("/>", at) + 2 - at);
        std::ofstream(own / "Skins" / "NoStrip.xml", std::ios::binary | std::ios::trunc) << xml;
    }
    SkinStore().SetBaseFolder(folder);
    wnd.ApplySkin(lang, L"Skins\\NoStrip.xml");
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_EQ(wnd.GetBottomBackground(), nullptr);
    // The rest of the skin still applies.
    EXPECT_NE(wnd.GetWindowSkin(), nullptr);
    EXPECT_NE(wnd.BottomBar().GetWatermark(), nullptr);
    EXPECT_NE(wnd.MainToolBar().GetID(32847), nullptr);
    EXPECT_NE(wnd.MenuBar().GetMenu(), nullptr);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !near(ScreenColourAt(wnd, probe), want); }, 3000))
        << std::string(ScreenColourAt(wnd, probe).GetAsString().utf8_str());

    // Back to the shipped skin: the strip returns.
    SkinStore().SetBaseFolder(kvpath::WideFromUtf8(KV_BIN_DIR "/"));
    wnd.ApplySkin(lang, shipped);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    ASSERT_NE(wnd.GetBottomBackground(), nullptr);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return near(ScreenColourAt(wnd, probe), want); }, 3000));

    // No skin file at all: no window skin and no strip; the bars stay, empty.
    wnd.ApplySkin(lang, L"");
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    EXPECT_EQ(wnd.GetBottomBackground(), nullptr);
    EXPECT_EQ(wnd.MenuBar().GetMenu(), nullptr);
    EXPECT_EQ(wnd.MainToolBar().GetCount(), 0);
    EXPECT_NE(wnd.MainToolBar().GetBarWindow(), nullptr);
}

}  // namespace
