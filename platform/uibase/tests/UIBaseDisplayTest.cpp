// The controls on a real X server (Xvfb under ./test.sh): each is shown,
// driven the way its callers drive it and photographed against a reference.
#include <filesystem>
#include <fstream>

#include "uitest/DisplayTest.h"

#include <wx/app.h>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/display.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include "base/TestClock.h"
#include "base/TextConv.h"
#include "uibase/KVUIBase.h"
#include "ui/ControlTable.h"

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

// Test paths hold Chinese names; they cross as UTF-8 bytes whatever the
// locale of the test program.
std::wstring W(const fs::path& p)
{
    return FSPath2WCS(p.string());
}

// The constant is there so that the registration runs during static initialisation, before the
// tests start. GoogleTest owns the environment from then on, so nothing here may delete it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"uibase_display_tests", true, [] { EnsureImageHandlers(); }, {}}));
const std::string kData = KV_UIBASE_TEST_DATA;

class Host : public FrameHost {
protected:
    Host() : FrameHost("uibase") {}
};

TEST_F(Host, ToolTipButtonPaintsClicksAndCarriesItsTip)
{
    // Both buttons are children of the panel, which deletes them with itself; the test must not.
    auto* button = new CToolTipButton(panel, 1201, L"刷新", CRect(CPoint(20, 20), CSize(90, 28)));
    auto* off = new CToolTipButton(panel, 1202, L"停止", CRect(CPoint(120, 20), CSize(90, 28)));
    off->Enable(false);
    button->CreateToolTip(L"Reload the page from the server", 100);
    ASSERT_NE(button->GetToolTip(), nullptr);
    EXPECT_EQ(button->GetToolTipText(), L"Reload the page from the server");
    // Wrapped to the width, with every word kept.
    const wxString tip = button->GetToolTip()->GetTip();
    EXPECT_TRUE(tip.Contains("\n"));
    // Turning each line break back into one space must give the original sentence, which shows
    // that wrapping replaced spaces and neither dropped nor split a word.
    wxString flat = tip;
    flat.Replace("\n", " ");
    EXPECT_EQ(flat, "Reload the page from the server");

    int clicks = 0;
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& ev) {
        if (ev.GetId() == 1201)
            ++clicks;
    });
    ASSERT_TRUE(WaitUntil(Settled()));
    // Runs from the first button's top left to the second one's bottom right, so the enabled and
    // the disabled look are compared in one picture.
    ExpectMatchesReference(
        CRect(ScreenRect(button).left, ScreenRect(button).top, ScreenRect(off).right, ScreenRect(off).bottom), kData,
        "ToolTipButton");

    wxUIActionSimulator sim;
    const CRect r = ScreenRect(button);
    sim.MouseMove(r.left + 30, r.top + 10);
    // The simulated click lands wherever the pointer is, so the move has to be dealt with first.
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    EXPECT_TRUE(WaitUntil([&] { return clicks == 1; }));
    // Released outside: no click.
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil(Settled()));
    // The button covers y 20 to 48 of the panel, so 40 below its bottom is y 88, clear of both
    // buttons.
    sim.MouseMove(r.left + 30, r.bottom + 40);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->IsPressed());
    // A disabled button sends nothing.
    const CRect o = ScreenRect(off);
    sim.MouseMove(o.left + 30, o.top + 10);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Host, ToolTipButtonTakesTheDialogControlsPlace)
{
    // A plain button is made first as the control to be replaced. Attaching has to take over its
    // id, place, size and label, so that a lookup by id then finds the new button.
    CreateControls(panel, {{1203, CtlKind::Button, L"Go", CRect(CPoint(30, 70), CSize(60, 24))}});
    auto* button = new CToolTipButton();
    ASSERT_TRUE(button->AttachToDlgItem(panel, 1203));
    EXPECT_EQ(GetDlgItem(panel, 1203), button);
    EXPECT_EQ(button->GetPosition(), wxPoint(30, 70));
    EXPECT_EQ(button->GetSize(), wxSize(60, 24));
    EXPECT_EQ(button->GetLabel(), "Go");
    auto* other = new CToolTipButton();
    EXPECT_FALSE(other->AttachToDlgItem(panel, 4242));
    // The attach failed for want of a control with that id, so the button has no parent to delete
    // it and the test does so itself. The attached one above is left to the panel.
    delete other;
}

TEST_F(Host, MyBitMapDrawsStretchedAndAtItsSize)
{
    CMyBitMap bmp;
    // Four by two pixels, the left half red and the right half blue, so that a wrong scale or
    // offset shows in single pixels.
    wxImage img(4, 2);
    img.SetRGB(wxRect(0, 0, 2, 2), 255, 0, 0);
    img.SetRGB(wxRect(2, 0, 2, 2), 0, 0, 255);
    bmp.SetImage(img);
    wxBitmap canvas(20, 10);
    {
        // The inner scope ends the DC before the canvas is read: a bitmap must no longer be
        // selected into a memory DC when it is converted to an image.
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Stretched by four both ways: red fills x 0 to 7 and blue x 8 to 15.
        bmp.drawOnDc(dc, CRect(0, 0, 16, 8));
        // Unstretched, the picture covers x 16 to 19 and y 8 to 9, exactly the canvas's bottom
        // right corner.
        bmp.drawOnDcNXY(dc, 16, 8);
        bmp.drawOnDc(dc, CRect(5, 5, 5, 9));  // empty: nothing
    }
    const wxImage out = canvas.ConvertToImage();
    EXPECT_EQ(out.GetRed(1, 1), 255);
    EXPECT_EQ(out.GetBlue(7, 7), 0);
    EXPECT_EQ(out.GetBlue(8, 0), 255);  // the blue half, stretched to x 8..15
    EXPECT_EQ(out.GetRed(15, 7), 0);
    EXPECT_EQ(out.GetRed(17, 9), 255);  // at its size at (16, 8)
    EXPECT_EQ(out.GetBlue(19, 9), 255);
    EXPECT_EQ(out.GetGreen(17, 1), 255);  // white: not drawn there
}

// Runs the notifier on a clock that stands still until a test moves it, so every stage of a slide
// can be examined at an exact time. The skin is drawn and saved here, in a folder named after the
// process so that parallel test programs do not share it.
class Notifier : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = fs::temp_directory_path() / ("kv-notifier-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        // A 160 x 90 card with magenta corners, a blue band and a pale body.
        wxImage img(160, 90);
        img.SetRGB(wxRect(0, 0, 160, 90), 250, 250, 235);
        img.SetRGB(wxRect(0, 0, 160, 24), 50, 100, 190);
        // Row y paints 5 - y pixels, five at the edge down to one, and each pixel is mirrored into
        // all four corners.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5 - y; ++x)
                for (auto [px, py] : {std::pair{x, y}, {159 - x, y}, {x, 89 - y}, {159 - x, 89 - y}})
                    img.SetRGB(px, py, 255, 0, 255);
        skin = W(scratch / "information_background.bmp");
        ASSERT_TRUE(img.SaveFile(wxString(skin), wxBITMAP_TYPE_BMP));
        notifier = new CTaskbarNotifier();
        notifier->SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // Destroying a top-level window is put off until the event loop is idle. The wait compares
        // only the address and never follows the pointer, which is needed since the object goes
        // away meanwhile. The notifier's clock reads a member of this fixture, so it has to be
        // gone before the fixture is.
        CTaskbarNotifier* gone = notifier;
        gone->Destroy();
        EXPECT_TRUE(WaitUntil([gone] { return !wxTheApp->IsScheduledForDestruction(gone); }));
        fs::remove_all(scratch);
    }
    // As the main window sets it up.
    void SetUpLikeTheMainWindow()
    {
        ASSERT_TRUE(notifier->Create(nullptr));
        ASSERT_TRUE(notifier->SetSkin(skin, 255, 0, 255));
        notifier->SetTextFont(L"Tahoma", 90, TN_TEXT_NORMAL, TN_TEXT_BOLD | TN_TEXT_UNDERLINE);
        notifier->SetTextColor(0x0A0A0A, 0xC80000);
        // The skin must be loaded before its size is asked for, as the text rectangle is derived
        // from it: 160 x 90 gives left 5, top 35, right 155, bottom 60.
        const CSize s = notifier->GetSkinSize();
        notifier->SetTextRect(CRect(5, 35, s.cx - 5, s.cy - 30));
        notifier->SetTitle(L"消息通知");
        notifier->SetURL(L"");
    }
    // Moves the clock to t and steps the notifier at once instead of waiting for its timer, then
    // lets the window catch up. Times count from 0, the value of the clock when the tests call
    // Show.
    void At(std::int64_t t)
    {
        now = t;
        notifier->Step();
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    fs::path scratch;
    std::wstring skin;
    std::int64_t now = 0;
    CTaskbarNotifier* notifier = nullptr;
};

TEST_F(Notifier, SlidesOutAboveTheTaskBarStaysAndGoes)
{
    EXPECT_FALSE(notifier->HasWindow());
    SetUpLikeTheMainWindow();
    EXPECT_TRUE(notifier->HasWindow());
    EXPECT_EQ(notifier->GetSkinSize(), CSize(160, 90));
    // Slides out for 500 ms, stays for 5000 and slides back for 500, so the stages change at 500,
    // 5500 and 6000.
    notifier->Show(L"好友 张三 上线了", 0, 500, 5000, 500, 1);
    const wxRect area = wxDisplay(0u).GetClientArea();
    // Half of the 500 ms slide shows half of the 90 pixel skin, 45.
    At(250);
    ASSERT_TRUE(WaitUntil([this] { return notifier->IsShownOnScreen(); }));
    EXPECT_EQ(notifier->GetSize(), wxSize(160, 45));
    // The window manager reports the place a moment after the request.
    const wxPoint corner(area.GetRight() + 1 - 160, area.GetBottom() + 1 - 45);
    EXPECT_TRUE(WaitUntil([&] { return notifier->GetScreenPosition() == corner; }, 3000))
        << notifier->GetScreenPosition().x << "," << notifier->GetScreenPosition().y;
    At(500);
    ASSERT_TRUE(WaitUntil([this] { return notifier->GetSize() == wxSize(160, 90); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(notifier), kData, "TaskbarNotifier");
    // The last millisecond before the slide back begins at 500 + 5000.
    At(5499);
    EXPECT_EQ(notifier->GetMotion().Phase(), NotifierPhase::Staying);
    // 250 ms into the slide back, again half the height.
    At(5750);
    EXPECT_EQ(notifier->GetSize(), wxSize(160, 45));
    At(6000);
    EXPECT_FALSE(notifier->IsShown());
}

// A stay time of -1 has no end: only the click starts the slide back, and the handler then gets
// the sender, the payload and the text that were set.
TEST_F(Notifier, ErpNoticeStaysUntilClickedAndReportsWhatItCarries)
{
    SetUpLikeTheMainWindow();
    std::vector<CTaskbarNotifierClick> clicks;
    notifier->SetClickHandler([&](const CTaskbarNotifierClick& c) { clicks.push_back(c); });
    notifier->Show(L"有Erp信息，请点击获取", 0, 500, -1, 500, 1);
    notifier->SetErpInfo(4711, L"order=12");
    At(600);
    // One hour later it must still be there.
    At(3600000);
    ASSERT_TRUE(notifier->IsShownOnScreen());
    // Clicked where the window manager has put it, once that is its corner.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxPoint corner(area.GetRight() + 1 - 160, area.GetBottom() + 1 - 90);
    ASSERT_TRUE(WaitUntil([&] { return notifier->GetScreenPosition() == corner; }, 3000))
        << notifier->GetScreenPosition().x << "," << notifier->GetScreenPosition().y;
    const CRect r = ScreenRect(notifier);
    const CRect text = notifier->GetTextRect();
    wxUIActionSimulator sim;
    // The text rectangle is relative to the window, so the window's screen position is added. Its
    // middle is 80 across and 47 down.
    sim.MouseMove(r.left + (text.left + text.right) / 2, r.top + (text.top + text.bottom) / 2);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0].erp.fromUid, 4711u);
    EXPECT_EQ(clicks[0].erp.payload, L"order=12");
    EXPECT_EQ(clicks[0].text, L"有Erp信息，请点击获取");
    EXPECT_EQ(notifier->GetMotion().Phase(), NotifierPhase::Disappearing);
    // The pointer still over it holds it; once it leaves, the slide goes on.
    sim.MouseMove(10, 10);
    ASSERT_TRUE(WaitUntil(Settled()));
    // The clock stood still during the click, so 600 ms more is past the end of the 500 ms slide.
    At(now + 600);
    EXPECT_FALSE(notifier->IsShown());
}

// A window manager that places the pop-up by its own rule (an empty
// screen's top left) has it put back at its corner.
TEST_F(Notifier, PlacedElsewhereItGoesBackToItsCorner)
{
    SetUpLikeTheMainWindow();
    notifier->Show(L"好友 张三 上线了", 0, 500, -1, 500, 1);
    At(600);
    ASSERT_TRUE(WaitUntil([this] { return notifier->IsShownOnScreen(); }));
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxPoint corner(area.GetRight() + 1 - 160, area.GetBottom() + 1 - 90);
    ASSERT_TRUE(WaitUntil([&] { return notifier->GetScreenPosition() == corner; }, 3000));
    // Stands in for a window manager's own placing. The test does not step the notifier again, so
    // the return to the corner must come from the notifier itself while events run.
    notifier->Move(0, 0);
    EXPECT_TRUE(WaitUntil([&] { return notifier->GetScreenPosition() == corner; }, 3000))
        << notifier->GetScreenPosition().x << "," << notifier->GetScreenPosition().y;
    EXPECT_EQ(notifier->GetSize(), wxSize(160, 90));
}

TEST_F(Notifier, WithoutAWindowOrSkinNothingBreaks)
{
    notifier->Show(L"lost", 0, 500, 5000, 500, 1);  // not created: nothing
    EXPECT_FALSE(notifier->GetMotion().IsActive());
    ASSERT_TRUE(notifier->Create(nullptr));
    EXPECT_FALSE(notifier->SetSkin(W(scratch / "missing.bmp"), 255, 0, 255));
    // With a slide time of 0 it is at its full height by the first step. No skin was loaded, so
    // the size is the default of 200 x 110.
    notifier->Show(L"plain", 0, 0, 1000, 0, 0);
    At(10);
    ASSERT_TRUE(WaitUntil([this] { return notifier->IsShownOnScreen(); }));
    EXPECT_EQ(notifier->GetSize(), wxSize(200, 110));
    notifier->HideNow();
    EXPECT_FALSE(notifier->IsShown());
}

// Uses no fixture, because the one above gives the notifier a clock of its own. Here the shared
// test clock and the notifier's own timer drive the slide, and nothing calls Step.
TEST(NotifierClock, WithoutAClockOfItsOwnTheTestClockMovesIt)
{
    CTestClock clock;
    auto* n = new CTaskbarNotifier();
    ASSERT_TRUE(n->Create(nullptr));
    n->Show(L"plain", 0, 500, 1000, 500, 1);
    EXPECT_EQ(n->GetMotion().VisibleHeight(), 0);
    // Its timer reads the clock on every tick; the clock stands until moved.
    clock.Advance(250);
    EXPECT_TRUE(WaitUntil([n] { return n->GetMotion().VisibleHeight() == 55; }));
    // Five ticks of a 15 ms timer prove that real time passed and timers ran, and yet the height
    // must not have changed.
    wxTimer probe;
    int ticks = 0;
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    probe.Start(15);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 5; }));
    probe.Stop();
    EXPECT_EQ(n->GetMotion().VisibleHeight(), 55);
    clock.Advance(250);
    EXPECT_TRUE(WaitUntil([n] { return n->GetMotion().Phase() == NotifierPhase::Staying; }));
    // The clock now reads 1750 after Show: 500 out, 1000 staying and 250 of the slide back, which
    // leaves 55 once more.
    clock.Advance(1250);
    EXPECT_TRUE(WaitUntil([n] { return n->GetMotion().VisibleHeight() == 55; }));
    EXPECT_EQ(n->GetMotion().Phase(), NotifierPhase::Disappearing);
    clock.Advance(250);
    EXPECT_TRUE(WaitUntil([n] { return !n->IsShown(); }));
    n->Destroy();
    EXPECT_TRUE(WaitUntil([n] { return !wxTheApp->IsScheduledForDestruction(n); }));
}

// A page that writes its calls to a log shared by the pages of a test, so that their order can be
// compared. The log belongs to the test and has to outlive the pages. The two flags make the page
// refuse to be left or applied.
class Page : public CPropertyPage {
public:
    Page(UINT id, const std::wstring& caption, std::vector<std::string>* log) : CPropertyPage(id, caption), m_log(log)
    {
    }
    bool refuseKill = false;
    bool refuseApply = false;
    bool OnInitDialog() override
    {
        m_log->push_back("init " + std::to_string(GetTemplateId()));
        new wxStaticText(this, wxID_ANY, GetCaption(), wxPoint(10, 10));
        return true;
    }
    bool OnSetActive() override
    {
        m_log->push_back("active " + std::to_string(GetTemplateId()));
        return true;
    }
    bool OnKillActive() override { return !refuseKill; }
    bool OnApply() override
    {
        m_log->push_back("apply " + std::to_string(GetTemplateId()));
        // A page that accepts clears its modified mark, and once no page is marked the sheet's
        // Apply button goes grey again.
        if (!refuseApply)
            SetModified(false);
        return !refuseApply;
    }

private:
    std::vector<std::string>* m_log;
};

TEST(TreePropSheetDisplay, PagesInATreeWithCaptionAndApply)
{
    std::vector<std::string> log;
    // The last argument is the index of the start page, so the second page, with id 2, is the one
    // to come up.
    auto* sheet = new TreePropSheet::CTreePropSheet(L"选项", nullptr, 1);
    sheet->SetTreeViewMode(true, true, true);
    auto* net = new Page(1, L"网络设置", &log);
    auto* reply = new Page(2, L"回复设置", &log);
    // The "::" in a caption makes a level of the tree: this page and the next hang under one
    // common parent item.
    auto* folders = new Page(3, L"文件夹::录像", &log);
    auto* files = new Page(4, L"文件夹::文件", &log);
    for (CPropertyPage* p : {static_cast<CPropertyPage*>(net), static_cast<CPropertyPage*>(reply),
                             static_cast<CPropertyPage*>(folders), static_cast<CPropertyPage*>(files)})
        sheet->AddPage(p);
    ASSERT_TRUE(sheet->CreateSheet());
    // The start page comes up first and is the only one made.
    EXPECT_EQ(sheet->GetActivePage(), reply);
    EXPECT_EQ(log, (std::vector<std::string>{"init 2", "active 2"}));
    EXPECT_FALSE(net->IsPageCreated());
    EXPECT_EQ(sheet->GetTree()->GetItemText(sheet->GetTree()->GetItemParent(sheet->GetPageItem(2))), L"文件夹");
    EXPECT_FALSE(sheet->GetApplyButton()->IsEnabled());

    sheet->Move(640, 420);
    sheet->Show();
    ASSERT_TRUE(WaitUntil([&] { return sheet->IsShownOnScreen(); }));
    // Selecting by page index creates the page on its first visit. Page 3 therefore takes part in
    // the Apply below, while page 4 is never visited and stays out of it.
    ASSERT_TRUE(sheet->SelectPageTreeItem(2));
    EXPECT_EQ(sheet->GetTree()->GetSelection(), sheet->GetPageItem(2));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(sheet), kData, "TreePropSheet");

    // A page that refuses to go keeps the sheet on it.
    folders->refuseKill = true;
    EXPECT_FALSE(sheet->SelectPageTreeItem(0));
    EXPECT_EQ(sheet->GetActivePage(), folders);
    folders->refuseKill = false;
    // This first visit creates page 1 and logs it, which is why the log is cleared before Apply.
    EXPECT_TRUE(sheet->SetActivePage(net));

    net->SetModified();
    EXPECT_TRUE(sheet->GetApplyButton()->IsEnabled());
    log.clear();
    EXPECT_TRUE(sheet->Apply());
    // Only pages that were made are applied, in their order.
    EXPECT_EQ(log, (std::vector<std::string>{"apply 1", "apply 2", "apply 3"}));
    EXPECT_FALSE(sheet->GetApplyButton()->IsEnabled());
    // The active page is the first one here, so the check below shows that a refused Apply brings
    // the refusing page to the front.
    reply->refuseApply = true;
    EXPECT_FALSE(sheet->Apply());
    EXPECT_EQ(sheet->GetActivePage(), reply);
    reply->refuseApply = false;
    EXPECT_FALSE(sheet->SelectPageTreeItem(9));
    sheet->Destroy();
    EXPECT_TRUE(WaitUntil([sheet] { return !wxTheApp->IsScheduledForDestruction(sheet); }));
}

TEST(TreePropSheetDisplay, ModalRunEndsWithOkOrACloseRequest)
{
    std::vector<std::string> log;
    {
        // This sheet lives on the stack and ends with the block, so unlike the one above it is not
        // destroyed through the event loop.
        TreePropSheet::CTreePropSheet sheet(L"选项", nullptr, 0);
        sheet.AddPage(new Page(1, L"网络设置", &log));
        // DoModal does not return until the sheet is closed, so the press on OK is queued
        // beforehand and runs inside the modal loop.
        wxTheApp->CallAfter([&] {
            wxCommandEvent ok(wxEVT_BUTTON, IDOK);
            sheet.FindWindow(IDOK)->GetEventHandler()->ProcessEvent(ok);
        });
        EXPECT_EQ(sheet.DoModal(), IDOK);
    }
    // OK applies the page before the sheet ends.
    EXPECT_EQ(log, (std::vector<std::string>{"init 1", "active 1", "apply 1"}));
    {
        // The log-out closes an open options sheet.
        TreePropSheet::CTreePropSheet sheet(L"选项", nullptr, 0);
        sheet.AddPage(new Page(1, L"网络设置", &log));
        sheet.AddPage(new Page(2, L"never shown", &log));
        wxTheApp->CallAfter([&] { sheet.Close(); });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

class Folders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed name, so the path in the picture is the same every run.
        root = fs::temp_directory_path() / "kv-pathdlg-test";
        // As the name is fixed, folders left by an earlier run that broke off could still be there
        // and would change the tree.
        fs::remove_all(root);
        for (const char* d : {"录像/2024", "录像/2025", "共享文件", "接收文件", ".hidden"})
            fs::create_directories(root / fs::path(d));
        std::ofstream(root / "a-file.txt") << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(Folders, PathDialogOpensAtTheStartFolderAndReturnsTheChoice)
{
    const std::wstring start = W(root / fs::path("录像/2025"));
    // The last part of this path does not exist, so the dialog has to fall back to the folder
    // above it, "2025".
    CPathDialog dlg(L"Directory", L"Open directory", start + L"/gone", nullptr);
    dlg.SetRootFolder(W(root));
    ASSERT_TRUE(dlg.CreateDialog());
    EXPECT_EQ(dlg.GetTitle(), "Directory");
    EXPECT_EQ(dlg.GetEdit()->GetValue().ToStdWstring(), start);
    EXPECT_EQ(dlg.GetTree()->GetItemText(dlg.GetTree()->GetSelection()), "2025");
    // Folders only, hidden ones left out.
    const wxTreeItemId top = dlg.GetTree()->GetRootItem();
    // The false counts direct children only: three visible folders, without the two year folders
    // below, the hidden one or the file.
    EXPECT_EQ(dlg.GetTree()->GetChildrenCount(top, false), 3u);
    EXPECT_TRUE(dlg.GetOkButton()->IsEnabled());
    // SetValue sends the same text event as typing, and OK follows whether the folder exists. A
    // trailing slash does no harm.
    dlg.GetEdit()->SetValue(W(root / "nothing-here"));
    EXPECT_FALSE(dlg.GetOkButton()->IsEnabled());
    dlg.GetEdit()->SetValue(W(root / fs::path("共享文件")) + L"/");
    EXPECT_TRUE(dlg.GetOkButton()->IsEnabled());
    // Puts the start path back, since the edit field is part of the photograph.
    dlg.GetEdit()->SetValue(start);

    dlg.Move(660, 380);
    dlg.Show();
    ASSERT_TRUE(WaitUntil([&] { return dlg.IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(&dlg), kData, "PathDialog");
    dlg.Hide();

    wxTheApp->CallAfter([&] {
        dlg.GetEdit()->SetValue(W(root / fs::path("接收文件")) + L"/");
        wxCommandEvent ok(wxEVT_BUTTON, IDOK);
        dlg.GetOkButton()->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The slash typed at the end is not part of the result.
    EXPECT_EQ(dlg.GetPathName(), W(root / fs::path("接收文件")));

    CPathDialog cancelled(L"Directory", L"Open directory", start, nullptr);
    cancelled.SetRootFolder(W(root));
    wxTheApp->CallAfter([&] { cancelled.EndModal(IDCANCEL); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // A cancelled dialog gives an empty path, not the start folder.
    EXPECT_EQ(cancelled.GetPathName(), L"");
}

// Works with two folders: one that the list shows and one outside it, from which files are added.
// The host is set up first and torn down last, as it provides the panel that holds the controls.
class Pictures : public Host {
protected:
    void SetUp() override
    {
        Host::SetUp();
        pics = fs::temp_directory_path() / ("kv-pics-" + std::to_string(::getpid()));
        outside = fs::temp_directory_path() / ("kv-pics-src-" + std::to_string(::getpid()));
        fs::remove_all(pics);
        fs::create_directories(pics);
        fs::create_directories(outside);
        // Saved in reverse order of name, so finding "a_red.bmp" first shows that the list does
        // not follow the order of creation.
        Save(pics / "b_green.png", 40, 40, 40, 160, 60);
        Save(pics / "a_red.bmp", 64, 32, 200, 40, 40);
        std::ofstream(pics / "notes.txt") << "not listed";
        std::ofstream(pics / "broken.png") << "not a picture";
    }
    void TearDown() override
    {
        fs::remove_all(pics);
        fs::remove_all(outside);
        Host::TearDown();
    }
    // Returns nothing because an ASSERT may only stand in a function without a result.
    static void Save(const fs::path& p, int w, int h, unsigned char r, unsigned char g, unsigned char b)
    {
        wxImage img(w, h);
        img.SetRGB(wxRect(0, 0, w, h), r, g, b);
        ASSERT_TRUE(img.SaveFile(wxString(W(p)), p.extension() == ".bmp" ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_PNG));
    }
    fs::path pics;
    fs::path outside;
};

TEST_F(Pictures, PictureListReportsSelectionsAndThePreviewShowsThem)
{
    auto* list = new CListBoxST(panel, 1006, CRect(CPoint(10, 10), CSize(200, 150)));
    auto* preview = new CPicStatic(panel, 1009, CRect(CPoint(230, 10), CSize(10, 10)));
    std::vector<const CPictureEntry*> reports;
    panel->Bind(EVT_PICTURELIST_SELECT, [&](wxCommandEvent& ev) {
        // The event carries a pointer to the entry, or null when none is selected. The file names
        // are read through these pointers before any entry is deleted.
        reports.push_back(static_cast<const CPictureEntry*>(ev.GetClientData()));
        const auto* e = static_cast<const CPictureEntry*>(ev.GetClientData());
        if (e)
            preview->SetImage(e->picture->Image());
        else
            preview->ClearImage();
        preview->Render();
    });
    // As the picture page starts.
    list->InitListBox(W(pics));
    // Two of four files: the text file is no picture, and "broken.png" has the right extension but
    // cannot be loaded.
    EXPECT_EQ(list->AddStringFromPictureList(), 2);
    preview->ResizeImg();
    EXPECT_EQ(preview->GetSize(), wxSize(96, 96));
    list->SetSelection(0);
    // Setting the selection from code makes no report, so the handler is called by hand; the
    // single report below confirms it.
    list->OnLbnSelchange();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_NE(reports[0], nullptr);
    EXPECT_EQ(reports[0]->fileName, L"a_red.bmp");
    EXPECT_EQ(list->GetEntry(1)->fileName, L"b_green.png");
    EXPECT_TRUE(preview->HasImage());
    ASSERT_TRUE(WaitUntil(Settled()));
    // The list's bottom closes the rectangle because the list, 150 high, reaches below the 96 of
    // the preview.
    ExpectMatchesReference(
        CRect(ScreenRect(list).left, ScreenRect(list).top, ScreenRect(preview).right, ScreenRect(list).bottom), kData,
        "PictureList");

    // A click on a row reports it.
    wxUIActionSimulator sim;
    const CRect r = ScreenRect(list);
    // Aims 61 pixels below the list's top: 4, then 38 for the first row and 19, half a row, into
    // the second.
    sim.MouseMove(r.left + 60, r.top + 4 + 38 + 19);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[1]->fileName, L"b_green.png");

    // Adding copies the file in; the same name with other content gets a
    // free name, the same file is only selected.
    Save(outside / "a_red.bmp", 10, 10, 0, 0, 255);
    // The new picture goes to the end as entry 2, not to its place by name.
    EXPECT_EQ(list->AddPictureFile(W(outside / "a_red.bmp")), 2);
    EXPECT_EQ(list->GetEntry(2)->fileName, L"a_red(1).bmp");
    EXPECT_TRUE(fs::exists(pics / "a_red(1).bmp"));
    // The content now equals that of "a_red(1).bmp", so that entry's index comes back and nothing
    // is copied.
    EXPECT_EQ(list->AddPictureFile(W(outside / "a_red.bmp")), 2);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->AddPictureFile(W(pics / "notes.txt")), -1);
    EXPECT_EQ(list->AddPictureFile(W(pics / "broken.png")), -1);

    // Deleting takes the entry out and leaves the file; the report then
    // carries no entry.
    list->SetSelection(0);
    list->DeleteStringFromPictureList();
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(fs::exists(pics / "a_red.bmp"));
    // Deleting has left nothing selected, so the report carries null and the handler above clears
    // the preview.
    list->OnLbnSelchange();
    EXPECT_EQ(reports.back(), nullptr);
    EXPECT_FALSE(preview->HasImage());
}

}  // namespace
