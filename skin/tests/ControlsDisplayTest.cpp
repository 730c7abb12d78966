// The skinned controls on a real X server: the tool bar, a popup menu, the
// menu bar and a panel of small controls are drawn as the reference
// pictures show, and clicks and keys reach them as the user's would.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DisplayTestEnv.h"
#include "skin/CoolBarCtrl.h"
#include "skin/CoolMenuBarCtrl.h"
#include "skin/IconButton.h"
#include "skin/ImageStatic.h"
#include "skin/SkinApi.h"
#include "skin/SkinCheckBox.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinDialog.h"
#include "skin/SkinEdit.h"
#include "skin/SkinPopupMenu.h"
#include "skin/SkinResources.h"
#include "skin/SkinSliderCtrl.h"
#include "skin/SkinStatic.h"
#include "skin/SkinStore.h"
#include "skin/SkinTree.h"
#include "ui/Screenshot.h"

namespace {

// The tests find tool bar items and menu choices by these numbers, so they have to agree with the
// ids in the bars and menus that are fetched by name.
enum : UINT {
    ID_CONTACTS = 32771,
    ID_CHAT = 32772,
    ID_VIDEO = 32773,
    ID_OPTIONS = 32774,
    IDC_MENUBAR = 0xE801,
    IDC_TOOLBAR = 0xE800,
    IDC_BUTTON = 1001,
    IDC_CHECK = 1002,
    IDC_COMBO = 1003,
    IDC_EDIT = 1004,
    IDC_STATIC = 1005,
    IDC_SLIDER = 1006,
    IDC_TREE = 1007,
    IDC_PICTURE = 1008,
};

// The window under test: it lays out the controls at fixed places and records the command ids and
// check box states that reach it. The bars and the picture are members, while the other controls
// are made with new and belong to their wx parent. The plain pointers stay null until OnInitDialog
// has run.
class ControlsDialog : public CSkinDialog {
public:
    ControlsDialog() : CSkinDialog(0, nullptr, CSize(360, 250), "Controls") {}
    std::vector<UINT> commands;
    std::vector<int> checks;
    CCoolMenuBarCtrl menuBar;
    CCoolBarCtrl toolBar;
    CImageStatic picture;
    CSkinCheckBox* check = nullptr;
    CSkinSliderCtrl* slider = nullptr;
    wxPanel* controls = nullptr;

protected:
    bool OnInitDialog() override
    {
        CSkinDialog::OnInitDialog();
        wxWindow* client = GetClientPanel();
        menuBar.Create(client, 0, IDC_MENUBAR);
        // The rows fill the height from the top: 22 for the menu bar, 26 for the tool bar and 202
        // for the panel make 250.
        menuBar.GetBarWindow()->SetSize(0, 0, 360, 22);
        menuBar.SetMenu(GetSkinMenu(L"CDemoMenuBar"));
        toolBar.Create(client, 0, IDC_TOOLBAR);
        toolBar.GetBarWindow()->SetSize(0, 22, 360, 26);
        CreateSkinToolBar(L"SkinDemoBar", &toolBar);

        controls = new wxPanel(client, wxID_ANY, wxPoint(0, 48), wxSize(360, 202));
        // Places, texts and states set on this panel show in the "Controls" reference picture, so
        // a change here needs a new picture.
        controls->SetBackgroundColour(ToWx(GetDialogBkColor()));
        auto* button = new CIconButton(controls, IDC_BUTTON, "Video", wxPoint(10, 10), wxSize(90, 24));
        button->SetCoolIcon(ID_VIDEO);
        check = new CSkinCheckBox(controls, IDC_CHECK, "Remember", wxPoint(110, 14), wxSize(100, 16));
        // Starts ticked, so the test's first click records 0 and the second 1.
        check->SetCheck(1);
        wxArrayString choices;
        choices.Add("Online");
        choices.Add("Busy");
        auto* combo =
            new CSkinComboBox(controls, IDC_COMBO, "", wxPoint(220, 10), wxSize(130, 24), choices, wxCB_READONLY);
        combo->SetSelection(0);
        new CSkinEdit(controls, IDC_EDIT, "demo", wxPoint(10, 44), wxSize(160, 24));
        auto* label = new CSkinStatic(controls, IDC_STATIC, "", wxPoint(180, 48), wxSize(170, 18));
        label->SetText(L"Level and volume:", RGB(0, 0, 160), true);
        slider = new CSkinSliderCtrl(controls, IDC_SLIDER, wxPoint(10, 76), wxSize(200, 24), TBS_BOTH);
        slider->SetRange(0, 100);
        slider->SetPos(40);
        slider->SetVolumn(11000);
        auto* tree = new CSkinTree(controls, IDC_TREE, wxPoint(10, 108), wxSize(200, 86));
        const wxTreeItemId root = tree->AddRoot("root");
        const wxTreeItemId group = tree->AppendItem(root, "Friends");
        tree->AppendItem(group, "Alice");
        tree->AppendItem(group, "Bob");
        tree->Expand(group);
        tree->AppendItem(root, "Strangers");
        picture.Create(controls, IDC_PICTURE, CRect(CPoint(230, 80), CSize(110, 110)));
        picture.Load(wxString::FromUTF8(KV_SKIN_DIR "/BlueStreak/Commands32.bmp").ToStdWstring());
        // Command events climb from a control to its parents, so the dialog hears the check box
        // through the panels between them.
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& ev) { checks.push_back(ev.GetInt()); });
        SkinMe(L"CDialog");
        return true;
    }
    bool OnCommand(UINT id, int code) override
    {
        // Noted before the base class acts, so the record does not depend on what the base does
        // with the id.
        commands.push_back(id);
        return CSkinDialog::OnCommand(id, code);
    }
};

// Steps run one at a time on the event loop that runs then (the menu's own
// loop while a menu is tracked), each once the display has settled after
// the one before.
class Script {
public:
    // Steps run from timer events, so a script is made first and a call that blocks, such as
    // TrackSkinMenu, comes after it. The handler captures this, so the object has to stay where it
    // is. Locals that steps capture by reference are declared before the script, so that they
    // outlive it.
    explicit Script(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(10);
    }
    // True as soon as the last step has started. Its effects may still be on their way, which is
    // why callers also wait for the menu to close and the display to settle.
    bool Done() const { return m_next >= m_steps.size(); }

private:
    void Tick()
    {
        // The same check is asked on each tick until it holds and is then dropped, so the next
        // step waits afresh for the effects of this one.
        if (!m_settled)
            m_settled = kvtest::Settled();
        if (!m_settled())
            return;
        m_settled = nullptr;
        if (m_next < m_steps.size()) {
            // m_next goes up before the step runs. If the step enters a loop of its own, ticks
            // arriving there go on with the next step instead of repeating this one.
            m_steps[m_next++]();
        } else if (GetTrackedMenu() && m_escapes < 10) {
            // A step that went wrong leaves a menu open: close it, so
            // that the test ends with a failure instead of hanging.
            ++m_escapes;
            wxUIActionSimulator().Char(WXK_ESCAPE);
        } else {
            m_timer.Stop();
        }
    }

    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    int m_escapes = 0;
    std::function<bool()> m_settled;
    wxTimer m_timer;
};

using kvtest::ScreenRect;

// Gives each test a dialog of its own, at rest and with the mouse parked. A failed ASSERT in SetUp
// keeps the test body from running.
class ControlsDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = new ControlsDialog();
        dlg->Create();
        dlg->Show();
        ASSERT_TRUE(WaitUntil([this] { return dlg->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
        // At about (700, 400) and 360 by 250, the dialog covers (760, 500), where some tests open
        // a menu, and leaves (50, 1000) outside for the click that dismisses one.
        dlg->Move(700, 400);
        dlg->Raise();
        // The window may land a little off because of its frame, so less than 30 pixels is
        // accepted. The tests ask for real positions and do not count from 700.
        ASSERT_TRUE(WaitUntil([this] { return std::abs(dlg->GetWindowRectScreen().left - 700) < 30; }, 3000));
        ASSERT_TRUE(WaitUntil(Settled()));
        // Start with the mouse away from every control.
        sim.MouseMove(10, 1000);
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        ControlsDialog* gone = dlg;
        gone->Destroy();
        // Destroy only schedules the deletion, so the loop has to run until it is done. The
        // pointer is compared as an address and not followed, as the object may be gone already.
        EXPECT_TRUE(WaitUntil([gone] { return !wxTheApp->IsScheduledForDestruction(gone); }));
    }
    // GetID turns the command id into the item number that GetItemRect takes. The result is in
    // screen coordinates, as the simulator needs. EXPECT is used because ASSERT works only in
    // functions returning void.
    CPoint ItemCentre(CCoolBarCtrl& bar, UINT id)
    {
        CRect r;
        EXPECT_TRUE(bar.GetItemRect(bar.GetID(id), &r));
        const wxPoint p = bar.GetBarWindow()->ClientToScreen(wxPoint(r.left + r.Width() / 2, r.top + r.Height() / 2));
        return {p.x, p.y};
    }
    // The move settles before the button goes down, so the control has seen the mouse arrive. A
    // failed ASSERT leaves Click only, not the test that called it.
    void Click(CPoint p)
    {
        sim.MouseMove(p.x, p.y);
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseClick();
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    static CPoint EntryCentre(int level, int entry)
    {
        // Level 0 is the menu opened first and level 1 its submenu; entries count from 0. Call it
        // from a step, while a menu is tracked. EXPECT does not return on null, hence the test
        // after it.
        CMenuTracker* t = GetTrackedMenu();
        EXPECT_NE(t, nullptr);
        if (!t)
            return {};
        const CRect r = t->EntryScreenRect(level, entry);
        return {r.left + r.Width() / 2, r.top + r.Height() / 2};
    }

    ControlsDialog* dlg = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(ControlsDisplay, ToolBarMatchesReferenceAndAClickSendsTheCommand)
{
    // Taken while the mouse is still parked, so that no item is lit.
    ExpectMatchesReference(GrabScreen(ScreenRect(dlg->toolBar.GetBarWindow())), "ToolBar");
    // Hovered, the item is drawn lit.
    sim.MouseMove(ItemCentre(dlg->toolBar, ID_CHAT).x, ItemCentre(dlg->toolBar, ID_CHAT).y);
    ASSERT_TRUE(WaitUntil([this] { return dlg->toolBar.GetHotItem() == dlg->toolBar.GetID(ID_CHAT); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(GrabScreen(ScreenRect(dlg->toolBar.GetBarWindow())), "ToolBarHover");
    sim.MouseClick();
    EXPECT_TRUE(WaitUntil([this] { return !dlg->commands.empty(); }));
    // Exactly one, so a click that sent its command twice would fail.
    ASSERT_EQ(dlg->commands.size(), 1u);
    EXPECT_EQ(dlg->commands[0], ID_CHAT);
}

TEST_F(ControlsDisplay, PopupMenuMatchesReferenceAndAClickChoosesItsCommand)
{
    wxImage shot;
    const CRect bar = ScreenRect(dlg->toolBar.GetBarWindow());
    // The picture has to come from inside the menu's loop and before the mouse reaches an entry,
    // because the menu is gone once TrackSkinMenu returns.
    Script script({
        [&] { shot = GrabScreen(GetTrackedMenu() ? GetTrackedMenu()->GetLevel(0).window : CRect()); },
        [&] { sim.MouseMove(EntryCentre(0, 1).x, EntryCentre(0, 1).y); },
        [&] { sim.MouseClick(); },
    });
    const UINT chosen = TrackSkinMenu(GetSkinMenu(L"CTrayMenu"), CPoint(bar.left + 40, bar.bottom + 10), dlg);
    EXPECT_EQ(chosen, ID_OPTIONS);
    ExpectMatchesReference(shot, "PopupMenu");
    EXPECT_EQ(GetTrackedMenu(), nullptr);
}

TEST_F(ControlsDisplay, ClickOutsideAndEscapeDismissAMenu)
{
    {
        // Each script has its own block, so its timer is gone before the next menu opens. A
        // finished script still ticking would take that menu for one left open and press Escape.
        Script outside({[&] { sim.MouseMove(50, 1000); }, [&] { sim.MouseClick(); }});
        EXPECT_EQ(TrackSkinMenu(GetSkinMenu(L"CTrayMenu"), CPoint(760, 500), dlg), 0u);
    }
    {
        Script escape({[&] { sim.Char(WXK_ESCAPE); }});
        EXPECT_EQ(TrackSkinMenu(GetSkinMenu(L"CTrayMenu"), CPoint(760, 500), dlg), 0u);
    }
    {
        // The letter chooses the entry at once, with no Enter after it.
        Script keys({[&] { sim.Char(WXK_DOWN); }, [&] { sim.Char('p'); }});
        EXPECT_EQ(TrackSkinMenu(GetSkinMenu(L"CTrayMenu"), CPoint(760, 500), dlg), ID_OPTIONS);
    }
}

TEST_F(ControlsDisplay, ToolBarDropsAMenuJoinedToItsButton)
{
    wxImage shot;
    CRect window;
    Script script({
        [&] {
            window = GetTrackedMenu()->GetLevel(0).window;
            // Reaches 26 pixels above the menu and 4 to its left, so that the join with the button
            // is in the picture.
            shot = GrabScreen(CRect(window.left - 4, window.top - 26, window.right, window.bottom));
        },
        [&] { sim.Char(WXK_ESCAPE); },
    });
    EXPECT_EQ(dlg->toolBar.ThrowMenu(ID_VIDEO, GetSkinMenu(L"CTrayMenu"), dlg, true), 0u);
    CRect item;
    ASSERT_TRUE(dlg->toolBar.GetItemRect(dlg->toolBar.GetID(ID_VIDEO), &item));
    const wxPoint corner = dlg->toolBar.GetBarWindow()->ClientToScreen(wxPoint(item.left + 1, item.bottom - 2));
    // The menu's corner lies 1 in from the button's left edge and 2 up from its bottom, so the two
    // overlap.
    EXPECT_EQ(window.TopLeft(), CPoint(corner.x, corner.y));
    ExpectMatchesReference(shot, "DroppedMenu");
}

TEST_F(ControlsDisplay, MenuBarOpensSwitchesAndChooses)
{
    CMenu* bar = GetSkinMenu(L"CDemoMenuBar");
    ASSERT_NE(bar, nullptr);
    std::vector<CMenu*> seen;
    auto look = [&] { seen.push_back(GetTrackedMenu() ? GetTrackedMenu()->GetLevel(0).menu : nullptr); };
    // Right goes from the first menu to the second. The two Lefts go back to the first and round
    // to the last, so the third look sees submenu 2, where 'a' chooses.
    Script script({
        look,
        [&] { sim.Char(WXK_RIGHT); },
        look,
        [&] { sim.Char(WXK_LEFT); },
        [&] { sim.Char(WXK_LEFT); },
        look,
        [&] { sim.Char('a'); },
    });
    dlg->menuBar.OpenMenuBar();
    ASSERT_TRUE(WaitUntil([&] { return script.Done() && !GetTrackedMenu(); }, 6000));
    ASSERT_TRUE(WaitUntil(Settled()));
    // An ASSERT, since the lines below index into seen.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], bar->GetSubMenu(0));
    EXPECT_EQ(seen[1], bar->GetSubMenu(1));
    EXPECT_EQ(seen[2], bar->GetSubMenu(2));  // Left from the first wraps to the last
    ASSERT_FALSE(dlg->commands.empty());
    EXPECT_EQ(dlg->commands.back(), 57664u);  // ID_APP_ABOUT
}

TEST_F(ControlsDisplay, MenuBarMouseSwitchesMenusAndAClickChooses)
{
    CMenu* bar = GetSkinMenu(L"CDemoMenuBar");
    std::vector<CMenu*> seen;
    auto look = [&] { seen.push_back(GetTrackedMenu() ? GetTrackedMenu()->GetLevel(0).menu : nullptr); };
    // Bar items are looked up by ids from 1 and submenus from 0, so item 1 opens GetSubMenu(0).
    // Once a menu is open, moving over item 2 is enough to switch. Positions are worked out when
    // their step runs, as the menus are not there earlier.
    Script script({
        [&] { sim.MouseMove(ItemCentre(dlg->menuBar, 1).x, ItemCentre(dlg->menuBar, 1).y); },
        [&] { sim.MouseClick(); },
        look,
        [&] { sim.MouseMove(ItemCentre(dlg->menuBar, 2).x, ItemCentre(dlg->menuBar, 2).y); },
        look,
        [&] { sim.MouseMove(EntryCentre(0, 1).x, EntryCentre(0, 1).y); },  // "More" opens its submenu
        [&] { sim.MouseMove(EntryCentre(1, 0).x, EntryCentre(1, 0).y); },
        [&] { sim.MouseClick(); },
    });
    ASSERT_TRUE(WaitUntil([&] { return script.Done() && !GetTrackedMenu(); }, 6000));
    ASSERT_TRUE(WaitUntil(Settled()));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], bar->GetSubMenu(0));
    EXPECT_EQ(seen[1], bar->GetSubMenu(1));
    ASSERT_FALSE(dlg->commands.empty());
    EXPECT_EQ(dlg->commands.back(), ID_OPTIONS);
}

TEST_F(ControlsDisplay, ControlsMatchReferenceAndTheCheckBoxToggles)
{
    ExpectMatchesReference(GrabScreen(ScreenRect(dlg->controls)), "Controls");
    const CRect box = ScreenRect(dlg->check);
    // Halfway down the 16-pixel control and near its left edge.
    Click(CPoint(box.left + 6, box.top + 8));
    EXPECT_TRUE(WaitUntil([this] { return dlg->check->GetCheck() == 0; }));
    Click(CPoint(box.left + 6, box.top + 8));
    EXPECT_TRUE(WaitUntil([this] { return dlg->check->GetCheck() == 1; }));
    EXPECT_EQ(dlg->checks, std::vector<int>({0, 1}));
    // The slider follows the keys and reports its position.
    dlg->slider->SetFocus();
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.Char(WXK_END);
    EXPECT_TRUE(WaitUntil([this] { return dlg->slider->GetPos() == 100; }));
}

TEST_F(ControlsDisplay, ControlsOnAToolBarRepaintItOnFocusPassTheirEventsOnAndTakeItsColour)
{
    // A wide bar of its own over the small controls, holding an edit box,
    // a slider and a text.
    CCoolBarCtrl bar;
    ASSERT_TRUE(bar.Create(dlg->GetClientPanel(), 0, IDC_TOOLBAR));
    wxWindow* barWnd = bar.GetBarWindow();
    barWnd->SetSize(0, 200, 360, 30);
    auto* edit = new wxTextCtrl(barWnd, wxID_ANY, "find", wxPoint(4, 3), wxSize(120, 24));
    auto* slider = new wxSlider(barWnd, wxID_ANY, 5, 0, 10, wxPoint(130, 3), wxSize(100, 24));
    auto* text = new wxStaticText(barWnd, wxID_ANY, "level", wxPoint(240, 6), wxSize(60, 18));
    int paints = 0;
    // Skip lets the bar's own paint handler run after the count; without it the bar would not be
    // drawn.
    barWnd->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& ev) {
        ++paints;
        ev.Skip();
    });
    int scrolls = 0;
    dlg->Bind(wxEVT_SCROLL_THUMBTRACK, [&scrolls](wxScrollEvent&) { ++scrolls; });
    ASSERT_TRUE(WaitUntil(Settled()));

    // Showing the bar has painted it already, so the count starts again.
    paints = 0;
    edit->SetFocus();
    EXPECT_TRUE(WaitUntil([&] { return paints > 0; }, 3000)) << "gaining the focus";
    paints = 0;
    // What matters is that edit loses the focus to a control off the bar.
    dlg->check->SetFocus();
    EXPECT_TRUE(WaitUntil([&] { return paints > 0; }, 3000)) << "losing the focus";

    // A slider's scroll on the bar reaches the window that holds the bar.
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 7, wxHORIZONTAL);
    scroll.SetEventObject(slider);
    // ProcessEvent runs the handlers before it returns, so the count needs no wait. Exactly 1 also
    // rules out the event arriving twice.
    slider->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(scrolls, 1);

    const wxColour midtone = ToWx(SkinResources().GetColour(L"system.base.midtone"));
    EXPECT_TRUE(WaitUntil([&] { return text->GetBackgroundColour() == midtone; }, 3000));
}

}  // namespace
