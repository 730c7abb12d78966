// The co-browsing window on a real X server against pages of a loopback web
// server of the test: tab captions from page titles, pop-ups and
// pages closing themselves, back and forward, and the lock.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "DlgIE.h"
#include "DlgIESync.h"
#include "DlgIEToolBar.h"
#include "DlgTab.h"
#include "layout/ITMWndManager.h"
#include "ui/AutoLockResource.h"
#include "uitest/DisplayTest.h"
#include "uitest/LoopbackWeb.h"
#include "webview/WebView.h"

namespace {

using kvtest::WaitUntil;

// Runs while statics are initialised, so the environment is registered before RUN_ALL_TESTS sets
// environments up. googletest takes ownership of the object and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::GuiOptions{"iesync_display_tests", true, {}, {}}));

// The page's button fills its top left corner, where a click lands.
const char* const kButtonStyle =
    "<style>body{margin:0} button{position:absolute;left:0;top:0;width:240px;height:120px}</style>";

// Keeps each outgoing packet in its attribute text form and in order, so a test can compare whole
// strings and count announcements.
struct Host : IIESyncNotify {
    std::vector<std::string> sent;
    void SendIESyncPacket(CCmdPacket& packet) override { sent.push_back(packet.GetString()); }
};

// A parent that notes the module resources come from when a window is made
// in it.
struct RecordingParent : wxPanel {
    explicit RecordingParent(wxWindow* parent) : wxPanel(parent) {}
    // wxWidgets calls this on the parent while the child is being made, so the handle read here is
    // the one in force during creation, not before or after it.
    void AddChild(wxWindowBase* child) override
    {
        // The first handle found stays: children added later do not overwrite it.
        if (!made)
            made = GetResourceHandle();
        wxPanel::AddChild(child);
    }
    void* made = nullptr;
};

// The pages draw in the web engine's own process: on a loaded machine the
// display settles, and a page loads, in seconds.
constexpr int kWebMs = 15000;

// Each test gets its own web server, frame and co-browsing window. SetUp registers the pages,
// reads the port and makes the window; tests then drive it through Navigate, received commands or
// real clicks, and poll with WaitUntil because pages load asynchronously.
class IESyncWindow : public kvtest::FrameHost {
protected:
    IESyncWindow() : FrameHost("iesync") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        // Skipping leaves SetUp at once with window still null; the test body does not run, but
        // TearDown does.
        if (!kvweb::EngineAvailable())
            GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
        Page("alpha.html", "<html><head><title>Page Alpha Long Title</title></head><body>alpha</body></html>");
        Page("beta.html", "<html><head><title>Beta</title></head><body>beta</body></html>");
        // The pop-up opens only from the click handler, so loading the page adds no second tab by
        // itself.
        Page("popup.html", std::string("<html><head><title>Opener</title>") + kButtonStyle +
                               "</head><body><button onclick=\"window.open('beta.html')\">open</button></body></html>");
        Page("closer.html", std::string("<html><head><title>Closer</title>") + kButtonStyle +
                                "</head><body><button onclick=\"window.close()\">close</button></body></html>");
        // The title carries the click count: n0 as loaded, n1 after one click, n2 after two. The
        // tab caption therefore tells how many clicks reached the page.
        Page("counter.html", std::string("<html><head><title>n0</title>") + kButtonStyle +
                                 "</head><body><button onclick=\"document.title='n'+(++window.n)\">+</button>"
                                 "<script>window.n=0</script></body></html>");
        // Url and UrlA build on this port, so it must be read before any address is made.
        port = web.Port();
        frame->SetClientSize(700, 520);
        IIESync* made = CreateIESync(host, panel);
        ASSERT_NE(made, nullptr);
        // The factory returns the interface, while the tests need the model, tab bar and tool bar
        // behind it. The cast is unchecked and relies on CreateIESync making a CDlgIESync.
        window = static_cast<CDlgIESync*>(made);
        window->OnResizedWnd(680, 500, true);
        ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    }
    void TearDown() override
    {
        // Null after a skip, a failed creation, or a test that released the window itself. The
        // release comes before the base class takes down the frame the window lives in.
        if (window)
            window->Release();
        FrameHost::TearDown();
    }
    void Page(const std::string& name, const std::string& html) { web.AddPage("/" + name, html); }
    std::wstring Url(const std::string& name) const
    {
        // Widens the name character by character, which is right for plain ASCII names only.
        return L"http://127.0.0.1:" + std::to_wstring(port) + L"/" + std::wstring(name.begin(), name.end());
    }
    std::string UrlA(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }
    // Builds a command as if received from another member. The tests use 0 to navigate and 1 to
    // show a tab; both open the tab when the index is new.
    CCmdPacket Command(int cmd, std::uint32_t index, const std::string& name)
    {
        CCmdPacket p;
        p.PutAttribUC("iesync_cmd", static_cast<std::uint8_t>(cmd));
        p.PutAttribUL("numberindex", index);
        p.PutAttrib("url", UrlA(name));
        return p;
    }
    CIESyncModel& Model() { return window->Model(); }
    // Reads the labels off the tab buttons, not the model, so a match means the title got as far
    // as the tab bar.
    std::vector<std::wstring> Captions()
    {
        std::vector<std::wstring> out;
        for (CTabButton* t : window->TabBar()->Tabs())
            out.push_back(t->GetLabel().ToStdWstring());
        return out;
    }
    // False for a null pane, so it can be polled before the tab exists.
    bool Loaded(const CIESyncPane* pane, const std::string& name) { return pane && pane->lastUrl == Url(name); }
    // A click in the shown page's top left corner, on its button.
    void ClickPage()
    {
        // Needs a shown tab: the active pane is used without a check, so callers first wait for
        // their page to load.
        CDlgIE* shown = static_cast<CDlgIE*>(Model().ActivePane()->browser.get());
        wxUIActionSimulator sim;
        // The simulator moves the real pointer in screen coordinates. The point (60, 40) lies well
        // inside the 240 x 120 button.
        sim.MouseMove(shown->GetWnd()->ClientToScreen(wxPoint(60, 40)));
        ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
        sim.MouseClick();
        ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    }

    kvtest::LoopbackWeb web;
    int port = 0;
    Host host;
    CDlgIESync* window = nullptr;
};

TEST_F(IESyncWindow, IsMadeFromTheLibrarysOwnResourcesAndGivesTheCallersBack)
{
    // Only the addresses matter: they serve as two distinct handles that cannot equal the
    // library's own.
    char program = 0, callers = 0;
    auto* parent = new RecordingParent(panel);
    Host other;
    SetAppInstanceHandle(&program);
    SetResourceHandle(&callers);
    IIESync* made = CreateIESync(other, parent);
    void* after = GetResourceHandle();
    // Both handles are reset before the first assertion, since a failed ASSERT returns at once and
    // would leave them pointing at dead locals.
    SetResourceHandle(nullptr);
    SetAppInstanceHandle(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(parent->made, nullptr);
    EXPECT_NE(parent->made, &callers);
    EXPECT_NE(parent->made, &program);
    EXPECT_EQ(after, &callers);
    // The window was given a reference to the local host, so it is released before that goes out
    // of scope.
    made->Release();
}

TEST_F(IESyncWindow, TabsTakeTheirCaptionsFromThePageTitlesAndAreAnnouncedOnce)
{
    window->Navigate(Url("alpha.html"));
    window->Navigate(Url("beta.html"));
    // "Page Alpha" is exactly ten characters, so the rest of the long title gives way to three
    // dots; "Beta" fits and stays whole.
    ASSERT_TRUE(WaitUntil([&] { return Captions() == std::vector<std::wstring>{L"Page Alpha...", L"Beta"}; }, kWebMs));
    ASSERT_TRUE(WaitUntil([&] { return host.sent.size() == 2; }, kWebMs));
    const CIESyncPane& first = *Model().Panes()[0];
    // The index is read from the pane because the window numbers its local tabs itself.
    EXPECT_EQ(host.sent[0],
              "<iesync_cmd=0><numberindex=" + std::to_string(first.numberindex) + "><url=" + UrlA("alpha.html") + ">");
    EXPECT_EQ(Model().ActivePane(), &first);
    const auto& tabs = window->TabBar()->Tabs();
    EXPECT_EQ(tabs[0]->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(tabs[1]->GetPosition(), wxPoint(93, 0));
    EXPECT_EQ(tabs[0]->GetId(), 20000);
    EXPECT_TRUE(tabs[0]->GetCheck());
    EXPECT_FALSE(tabs[1]->GetCheck());
}

TEST_F(IESyncWindow, APopupOfALocalTabOpensATabAndAClosingPageTakesItsTabSilently)
{
    window->Navigate(Url("popup.html"));
    ASSERT_TRUE(WaitUntil([&] { return Loaded(Model().ActivePane(), "popup.html"); }, kWebMs));
    // A reported load does not mean the button is drawn yet, and a click before that could miss
    // it.
    ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    ClickPage();
    // The size is tested first, which keeps the index 1 in range while the pop-up is still to
    // come.
    ASSERT_TRUE(WaitUntil([&] { return Model().Panes().size() == 2 && Loaded(Model().Panes()[1].get(), "beta.html"); },
                          kWebMs));

    // Command 1 rather than 0: tab 77 must be the shown one, as ClickPage acts on the active pane.
    Model().OnIESyncPacket(Command(1, 77, "closer.html"));
    ASSERT_TRUE(WaitUntil([&] { return Loaded(Model().FindPaneByIndex(77), "closer.html"); }, kWebMs));
    ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    const std::size_t sent = host.sent.size();
    ClickPage();
    ASSERT_TRUE(WaitUntil([&] { return Model().FindPaneByIndex(77) == nullptr; }, kWebMs));
    EXPECT_EQ(host.sent.size(), sent);
    // Nothing is shown in place of the closed tab, though the opener and its pop-up are both still
    // there.
    EXPECT_EQ(Model().ActivePane(), nullptr);
    EXPECT_EQ(Model().Panes().size(), 2u);
}

TEST_F(IESyncWindow, BackAndForwardAfterTwoNavigations)
{
    Model().OnIESyncPacket(Command(1, 5, "alpha.html"));
    ASSERT_TRUE(WaitUntil([&] { return Loaded(Model().FindPaneByIndex(5), "alpha.html"); }, kWebMs));
    CIESyncPane* pane = Model().FindPaneByIndex(5);
    EXPECT_FALSE(pane->canGoForward);
    Model().OnIESyncPacket(Command(0, 5, "beta.html"));
    // Back is ignored until the browser has reported that it can go back, so the address alone is
    // not enough to wait for.
    ASSERT_TRUE(WaitUntil([&] { return Loaded(pane, "beta.html") && pane->canGoBack; }, kWebMs));
    EXPECT_FALSE(pane->canGoForward);
    // The event goes straight to the button's handler, which runs the bar's own handling without
    // depending on the pointer.
    wxCommandEvent back(wxEVT_BUTTON, CDlgIEToolBar::IDC_BACK);
    window->ToolBar()->FindWindow(CDlgIEToolBar::IDC_BACK)->GetEventHandler()->ProcessEvent(back);
    ASSERT_TRUE(WaitUntil([&] { return Loaded(pane, "alpha.html") && pane->canGoForward; }, kWebMs));
    Model().Forward();
    ASSERT_TRUE(WaitUntil([&] { return Loaded(pane, "beta.html"); }, kWebMs));
}

TEST_F(IESyncWindow, LockedThePagesTakeNoClicksButCommandsStillApply)
{
    Model().OnIESyncPacket(Command(1, 9, "counter.html"));
    ASSERT_TRUE(WaitUntil([&] { return Captions() == std::vector<std::wstring>{L"n0"}; }, kWebMs));
    ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    // Shows that a click does reach the page while unlocked; without this, an unchanged count
    // under the lock would prove nothing.
    ClickPage();
    ASSERT_TRUE(WaitUntil([&] { return Captions() == std::vector<std::wstring>{L"n1"}; }, kWebMs));

    window->SetLocked(true);
    ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    ClickPage();
    ClickPage();
    // Waits for a change that must not come, so a passing run uses up the whole time; hence 1.5
    // seconds and not kWebMs. Clicks getting through would turn n1 into n2 or n3.
    EXPECT_FALSE(WaitUntil([&] { return Captions() != std::vector<std::wstring>{L"n1"}; }, 1500));
    Model().OnIESyncPacket(Command(1, 10, "beta.html"));
    ASSERT_TRUE(WaitUntil([&] { return Captions() == std::vector<std::wstring>{L"n1", L"Beta"}; }, kWebMs));
    EXPECT_EQ(Model().ActivePane()->numberindex, 10u);
}

// A layout of the room's kind around the pane; no change is reported back.
struct LayoutHost : ITMWndManagerNotify {
    void OnTMWndChildRemoved(CTMWndChild*) override {}
    void OnTMLayoutChanged() override {}
    void ShowHostWnd(bool) override {}
    void OnTMWndChildAttached(CTMWndChild*, std::uint32_t) override {}
    bool CanChangeLayout() override { return true; }
    void OnTabIndexChanged(std::uint32_t, int) override {}
    void OnFullTMChanged(std::uint32_t, bool) override {}
    void OnFullScrnChanged(std::uint32_t, int, bool) override {}
};

TEST_F(IESyncWindow, TheFullScreenButtonShowsOnlyInALayoutCellAndTakesThePaneFullScreenAndBack)
{
    CButtonST* button = window->FullScreenButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), CDlgIESync::IDC_FULLSCREEN);
    EXPECT_FALSE(button->IsShown()) << "a pane of the main window has no layout to go full screen in";

    LayoutHost notify;
    ITMWndManager* layout = CreateTMWndManager(panel, TM_GRID_2X2, notify);
    ASSERT_NE(layout, nullptr);
    layout->MoveWindow(0, 0, 680, 500, true);
    ASSERT_GE(layout->AttachWnd(window, layout->GetMainWndIndex()), 0);
    ASSERT_TRUE(WaitUntil(kvtest::Settled(), kWebMs));
    EXPECT_TRUE(button->IsShown());
    const auto press = [&] {
        wxCommandEvent click(wxEVT_BUTTON, CDlgIESync::IDC_FULLSCREEN);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    };
    press();
    EXPECT_TRUE(window->IsFullScrn());
    // Full screen moves the window under a top-level parent; leaving it puts the window back under
    // a parent that is not top-level.
    ASSERT_TRUE(WaitUntil([&] { return window->IsShownOnScreen() && window->GetParent()->IsTopLevel(); }, kWebMs));
    EXPECT_TRUE(button->IsShown()) << "the way back from full screen";
    press();
    EXPECT_FALSE(window->IsFullScrn());
    ASSERT_TRUE(WaitUntil([&] { return !window->GetParent()->IsTopLevel(); }, kWebMs));
    EXPECT_TRUE(button->IsShown());

    // The window goes first, while its layout still exists, and the null keeps TearDown from
    // releasing it again. The layout must be released here because it was given the local notify.
    window->Release();
    window = nullptr;
    layout->Release();
}

}  // namespace
