// The shell's small windows on a real X server (Xvfb under ./test.sh):
// driven as their callers drive them and photographed against references.
#include <filesystem>

#include "uitest/DisplayTest.h"

#include <wx/app.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "base/Paths.h"
#include "shell/AboutDlg.h"
#include "shell/DlgLog.h"
#include "shell/HListBox.h"
#include "shell/MyEdit.h"
#include "uibase/MyMStatic.h"
#include "shell/ShellImageList.h"
#include "shell/TabButton.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "ui/ControlTable.h"

namespace fs = std::filesystem;
using namespace kvtest;

namespace {

// Drives the shell's small windows (tab buttons, prompt edit, text statics, log list, log window,
// about box, icon lists) with real focus, mouse and window events, then checks their state and
// compares screen areas with reference pictures. The environment registered here loads image
// handlers and one skin before the first test, and the about box test reads its expected texts
// from that skin. Tests derived from Host put their controls on its shared panel, while the log
// window and about box are created as windows of their own. X events arrive later than the calls
// that cause them, so a test waits for a state or for Settled() before it reads values or grabs
// pixels.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"shell_controls_display_tests",
                                  true,
                                  [] {
                                      EnsureImageHandlers();
                                      InitSkin();
                                      // The base folder has to be set before LoadSkin, because the
                                      // skin is named there without a folder.
                                      SkinStore().SetBaseFolder(wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring());
                                      LoadSkin(L"BlueStreak.xml", L"");
                                  },
                                  {}}));
const std::string kData = KV_SHELL_TEST_DATA;

class Host : public FrameHost {
protected:
    Host() : FrameHost("shell") {}
};

// Five frames of 37 x 38 in five colours, each with a magenta corner dot
// (transparent) and a dark top-left mark.
wxImage TabStrip()
{
    // The hover checks tell frames apart by a single channel: red 200 is frame 0, green 160 is
    // frame 1, and red 250 with green 200 is frame 4.
    const unsigned char colours[5][3] = {{200, 60, 60}, {60, 160, 60}, {60, 60, 200}, {150, 150, 150}, {250, 200, 40}};
    wxImage strip(185, 38);
    for (int f = 0; f < 5; ++f) {
        strip.SetRGB(wxRect(f * 37, 0, 37, 38), colours[f][0], colours[f][1], colours[f][2]);
        strip.SetRGB(wxRect(f * 37, 0, 4, 4), 20, 20, 20);
        // The dot covers x 33 to 36 and y 34 to 37 of its frame, so the point (35, 36) probed
        // later lies inside it.
        strip.SetRGB(wxRect(f * 37 + 33, 34, 4, 4), 255, 0, 255);
    }
    return strip;
}

// Takes one button through its whole life: created without pictures, loaded, photographed in a row
// with a checked, a disabled and a stretched one, hovered, and finally reloaded from failing and
// working sources. The order matters, since the failed loads at the end take away the pictures the
// screen checks need.
TEST_F(Host, TabButtonCutsFramesUnscaledAndDrawsItsStates)
{
    const wxImage strip = TabStrip();
    auto* normal = new CTabButton();
    ASSERT_TRUE(normal->Create(panel, 2001, L"", CRect(CPoint(10, 10), CSize(37, 38))));
    EXPECT_FALSE(normal->AreImagesReady());
    // As the tab bar loads its strips: 5 frames, margins 0, 37 x 38.
    ASSERT_TRUE(normal->LoadStrip(strip, 5, 0, 0, 0, 0, 37, 38));
    ASSERT_TRUE(normal->AreImagesReady());
    for (int i = 0; i < 5; ++i) {
        const wxImage* img = normal->GetStateImage(i);
        ASSERT_NE(img, nullptr) << i;
        ASSERT_EQ(img->GetSize(), wxSize(37, 38));
        // The points hit the dark mark, the plain colour twice and the magenta dot. Point (10, 10)
        // of frame 2 must equal strip pixel 2 * 37 + 10 = 84, so a frame cut at a wrong offset or
        // scaled would move the marks and show up here.
        for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {36, 37}, {20, 30}})
            EXPECT_EQ(img->GetRed(x, y), strip.GetRed(i * 37 + x, y)) << "frame " << i << " at " << x << "," << y;
    }
    // A five-frame strip has no sixth to eighth state.
    EXPECT_EQ(normal->GetStateImage(5), nullptr);
    EXPECT_EQ(normal->GetStateImage(7), nullptr);

    auto* checked = new CTabButton();
    ASSERT_TRUE(checked->Create(panel, 2002, L"", CRect(CPoint(57, 10), CSize(37, 38))));
    ASSERT_TRUE(checked->LoadStrip(strip, 5, 0, 0, 0, 0, 37, 38));
    checked->SetChecked(true);
    EXPECT_TRUE(checked->IsChecked());
    auto* disabled = new CTabButton();
    ASSERT_TRUE(disabled->Create(panel, 2003, L"", CRect(CPoint(104, 10), CSize(37, 38))));
    ASSERT_TRUE(disabled->LoadStrip(strip, 5, 0, 0, 0, 0, 37, 38));
    disabled->Enable(false);
    // A wider button: the borders stay, the middle stretches.
    auto* wide = new CTabButton();
    ASSERT_TRUE(wide->Create(panel, 2004, L"", CRect(CPoint(151, 10), CSize(80, 38))));
    // The frames are still 37 wide, but the size given is the button's own 80 x 38, and non-zero
    // margins mark the borders that keep their size.
    ASSERT_TRUE(wide->LoadStrip(strip, 5, 8, 8, 8, 17, 80, 38));
    // The keyboard focus goes to a button outside the row, so no tab shows
    // its focused picture.
    auto* sink = new wxButton(panel, 2005, "x", wxPoint(10, 120), wxSize(40, 26));
    sink->SetFocus();
    // Focus changes arrive as events, so the picture may be taken only once the other button
    // really has the focus.
    ASSERT_TRUE(WaitUntil([&] { return sink->HasFocus(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    const CRect row(ScreenRect(normal).left, ScreenRect(normal).top, ScreenRect(wide).right, ScreenRect(wide).bottom);
    ExpectMatchesReference(row, kData, "TabButtons");

    // The hover picture goes over a tab that is not checked, never over the
    // checked one.
    wxUIActionSimulator sim;
    // An offset of 18 is about the middle of a 37 x 38 button, clear of both the dark mark and the
    // magenta dot.
    sim.MouseMove(ScreenRect(normal).left + 18, ScreenRect(normal).top + 18);
    ASSERT_TRUE(WaitUntil([&] { return normal->IsHovering(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    const wxImage hovered = GrabScreen(ScreenRect(normal));
    EXPECT_EQ(hovered.GetRed(18, 18), 250);
    EXPECT_EQ(hovered.GetGreen(18, 18), 200);
    // The magenta corner shows the face behind it.
    EXPECT_EQ(hovered.GetGreen(35, 36), GetGValue(GetSysColour(SysColour::ButtonFace)));
    sim.MouseMove(ScreenRect(checked).left + 18, ScreenRect(checked).top + 18);
    // Leaving one button and entering the next are separate events; waiting for both flags keeps
    // the grabs below from catching a state in between.
    ASSERT_TRUE(WaitUntil([&] { return checked->IsHovering() && !normal->IsHovering(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Green 160 means the checked button still shows frame 1 under the mouse, and red 200 below
    // means the first button is back at frame 0.
    EXPECT_EQ(GrabScreen(ScreenRect(checked)).GetGreen(18, 18), 160);
    EXPECT_EQ(GrabScreen(ScreenRect(normal)).GetRed(18, 18), 200);

    // A picture that cannot be loaded fails the load.
    EXPECT_FALSE(normal->LoadStripFromFile(nullptr, L"no\\such\\strip.bmp", 5, 0, 0, 0, 0, 37, 38));
    // A failed load also ends the ready state gained from the earlier successful one.
    EXPECT_FALSE(normal->AreImagesReady());
    EXPECT_FALSE(normal->LoadStripFromResource(777, 5, 0, 0, 0, 0, 37, 38));
    // The same resource number fails before the provider is set and loads after it, so the
    // pictures come through this callback.
    CTabButton::SetResourceProvider([&](UINT id) -> std::optional<wxImage> {
        if (id == 777)
            return strip;
        return std::nullopt;
    });
    EXPECT_TRUE(normal->LoadStripFromResource(777, 5, 0, 0, 0, 0, 37, 38));
    // The callback refers to the local strip, so it must be removed before this test returns.
    CTabButton::SetResourceProvider({});
}

TEST_F(Host, PromptEditStaticAndLogList)
{
    auto* edit = new CMyEdit(panel, 3001, CRect(CPoint(10, 10), CSize(160, 26)));
    auto* other = new wxButton(panel, 3002, "x", wxPoint(180, 10), wxSize(40, 26));
    // A null prompt is accepted and leaves the box empty.
    edit->SetPromptText(nullptr);
    EXPECT_EQ(edit->GetValue(), "");
    // With the box empty and unfocused, the prompt appears at once as the control's actual value,
    // which is why GetValue returns it.
    edit->SetPromptText(L"查找联系人");
    EXPECT_EQ(edit->GetValue().ToStdWstring(), L"查找联系人");
    EXPECT_EQ(edit->GetPromptText(), L"查找联系人");

    auto* bulletin = new CMyMStatic(
        panel, 3003,
        L"明天上午九点在三楼会议室召开全体员工大会，请大家准时参加，不得缺席迟到早退。会后各部门提交本季度工作总结。",
        CRect(CPoint(10, 46), CSize(150, 44)));
    bulletin->SetTextColor(RGB(103, 102, 100));
    bulletin->SetBkColor(RGB(255, 255, 255));
    bulletin->SetTextOffsetX(4);
    bulletin->SetTextOffsetY(3);
    auto* bold = new CMyMStatic(panel, 3004, L"公告", CRect(CPoint(170, 46), CSize(60, 20)));
    bold->SetBold(true);
    EXPECT_EQ(bold->GetFontSpec().weight, 700);
    EXPECT_FALSE(bold->SetBitmap(L"no\\such.bmp"));
    ASSERT_TRUE(WaitUntil(Settled()));
    // Taken before the edit gets the focus, so the reference includes the visible prompt.
    ExpectMatchesReference(
        CRect(ScreenRect(edit).left, ScreenRect(edit).top, ScreenRect(other).right, ScreenRect(bulletin).bottom), kData,
        "EditAndStatic");

    edit->SetFocus();
    // The prompt is ordinary text in the box, so gaining the focus has to remove it before the
    // user types; leaving the box empty brings it back.
    ASSERT_TRUE(WaitUntil([&] { return edit->GetValue().empty(); }));
    other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->GetValue().ToStdWstring() == L"查找联系人"; }));
    edit->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->GetValue().empty(); }));
    edit->ChangeValue(L"张三");
    other->SetFocus();
    // The text is expected to stay as it is, so waiting for that value would succeed immediately
    // and prove nothing. Letting the events settle first gives the focus handler its chance to
    // change it.
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(edit->GetValue().ToStdWstring(), L"张三");
    edit->SetFocus();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(edit->GetValue().ToStdWstring(), L"张三");
    // Returning to a box with real text puts the caret behind its last character.
    EXPECT_EQ(edit->GetInsertionPoint(), edit->GetLastPosition());
}

TEST_F(Host, LogListKeepsItsScrollRangeAsWideAsTheWidestLine)
{
    auto* list = new CHListBox(panel, 1004, CRect(CPoint(10, 10), CSize(200, 120)));
    wxClientDC dc(list);
    dc.SetFont(list->GetFont());
    // Repeats the list's own sum: the text width plus three border widths. The device context
    // needs the list's font, or the two measurements would differ.
    auto width = [&](const wchar_t* s) { return dc.GetTextExtent(s).x + 3 * CHListBox::kBorderWidth; };
    const wchar_t* longLine = L"(10:00:00):连接服务器 192.168.100.200:5000 成功，正在登录，请稍候……";
    const wchar_t* mid = L"(10:00:01):登录成功，正在获取好友列表";
    EXPECT_EQ(list->AddString(L"short"), 0);
    EXPECT_EQ(list->GetHorizontalExtent(), width(L"short"));
    EXPECT_EQ(list->AddString(longLine), 1);
    // A narrower line added after the widest one leaves the range alone.
    EXPECT_EQ(list->AddString(mid), 2);
    EXPECT_EQ(list->GetHorizontalExtent(), width(longLine));
    EXPECT_GT(list->GetHorizontalExtent(), list->GetClientSize().x);
    // Scrolled to its end, the long line's end is in view.
    list->Scroll(list->GetHorizontalExtent(), 0);
    int vx = 0, vy = 0;
    list->GetViewStart(&vx, &vy);
    EXPECT_EQ(vx + list->GetClientSize().x, list->GetHorizontalExtent());
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(list), kData, "LogListScrolled");
    list->Scroll(0, 0);

    // Inserting at the front shifts the others, giving first, short, the long line, mid; the long
    // line is therefore index 2 when it is deleted below.
    EXPECT_EQ(list->InsertString(0, L"first"), 0);
    // With four lines present, index 9 is refused and nothing is added.
    EXPECT_EQ(list->InsertString(9, L"past the end"), LB_ERR);
    EXPECT_EQ(list->GetText(0), L"first");
    EXPECT_EQ(list->DeleteString(2), 3);  // the long line
    // Removing the widest line makes the range shrink to the widest one left, here mid.
    EXPECT_EQ(list->GetHorizontalExtent(), width(mid));
    EXPECT_EQ(list->DeleteString(7), LB_ERR);
    // Emptying keeps the range until the next line sets it.
    list->ResetContent();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetHorizontalExtent(), width(mid));
    list->AddString(L"x");
    EXPECT_EQ(list->GetHorizontalExtent(), width(L"x"));
}

// Gives each test a created but hidden log window whose clock is the stamp member. The clock
// callback reads stamp whenever the window asks for the time, so a test sets the time of the next
// line by changing its fields before calling AddLine.
class LogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        log = new CDlgLog(nullptr, [this] { return stamp; });
        stamp.tm_hour = 9;
        stamp.tm_min = 5;
        stamp.tm_sec = 7;
        ASSERT_TRUE(log->Create());
    }
    void TearDown() override
    {
        log->Destroy();
        // wx deletes a top-level window later, from its event loop, so events must run before the
        // next test starts.
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    std::tm stamp{};
    CDlgLog* log = nullptr;
};

TEST_F(LogWindow, LinesInArrivalOrderWithTheirTimeAndTheTwoButtons)
{
    EXPECT_EQ(log->GetTitle(), L"用户日志");
    EXPECT_FALSE(log->IsShown());
    // The window takes lines while it is still hidden.
    log->AddLine(L"正在连接服务器 10.0.0.1:5000");
    stamp.tm_sec = 9;
    log->AddLine(L"连接成功");
    stamp.tm_hour = 23;
    stamp.tm_min = 59;
    stamp.tm_sec = 59;
    log->AddLine(L"登录成功");
    ASSERT_EQ(log->GetList()->GetCount(), 3);
    // Hour 9, minute 5 and second 7 are padded to two digits each, giving 09:05:07.
    EXPECT_EQ(log->GetList()->GetText(0), L"(09:05:07):正在连接服务器 10.0.0.1:5000");
    EXPECT_EQ(log->GetList()->GetText(1), L"(09:05:09):连接成功");
    EXPECT_EQ(log->GetList()->GetText(2), L"(23:59:59):登录成功");

    log->Move(640, 420);
    log->Show();
    ASSERT_TRUE(WaitUntil([this] { return log->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(log->GetClientPanel()), kData, "DlgLog");

    // Resizing keeps the controls at their distances from the edges.
    log->SetClientAreaSize(CSize(500, 330));
    ASSERT_TRUE(WaitUntil([this] { return log->GetClientAreaSize() == CSize(500, 330); }));
    wxWindow* panel = log->GetClientPanel();
    // With 75 x 25 buttons and 8-pixel gaps, the clear button sits at 500 - 8 - 75 = 417 and 330 -
    // 8 - 25 = 297, and the close button at 417 - 8 - 75 = 334. The list is 500 - 16 = 484 wide
    // and ends at y 292, 5 pixels above the buttons.
    EXPECT_TRUE(WaitUntil([&] { return GetDlgItem(panel, CDlgLog::IDC_CLEAR)->GetPosition() == wxPoint(417, 297); }));
    EXPECT_EQ(GetDlgItem(panel, CDlgLog::IDC_CLOSE)->GetPosition(), wxPoint(334, 297));
    EXPECT_EQ(log->GetList()->GetRect(), wxRect(8, 8, 484, 284));

    wxUIActionSimulator sim;
    // Clicks the middle of a control by its present screen position. The events settle between
    // move and press, so the button has seen the pointer arrive before it is clicked.
    auto click = [&](UINT id) {
        const CRect r = ScreenRect(GetDlgItem(panel, id));
        sim.MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_TRUE(WaitUntil(Settled()));
        sim.MouseClick();
    };
    click(CDlgLog::IDC_CLEAR);
    ASSERT_TRUE(WaitUntil([this] { return log->GetList()->GetCount() == 0; }));
    click(CDlgLog::IDC_CLOSE);
    EXPECT_TRUE(WaitUntil([this] { return !log->IsShown(); }));
    // Closing from the frame only hides it too; it keeps taking lines.
    log->Show();
    ASSERT_TRUE(WaitUntil([this] { return log->IsShownOnScreen(); }));
    log->Close();
    EXPECT_TRUE(WaitUntil([this] { return !log->IsShown(); }));
    log->AddLine(L"again");
    // The clear button emptied the list earlier, so a count of 1 shows that the hidden window
    // still exists and stored the new line.
    EXPECT_EQ(log->GetList()->GetCount(), 1);
}

// Checks the texts the box takes from its argument and from the loaded skin, compares its picture,
// and then tests the link rule, which is static and needs no window.
TEST(AboutBox, ShowsVersionAndOpensOnlyWebLinks)
{
    auto* about = new CAboutDlg(L"1.2Ver");
    ASSERT_TRUE(about->Create());
    wxWindow* panel = about->GetClientPanel();
    EXPECT_EQ(GetDlgItem(panel, CAboutDlg::IDC_VERSION)->GetLabel().ToStdWstring(), L"1.2Ver");
    EXPECT_EQ(about->GetTitle().ToStdWstring(), L"关于 " + GetSkinString(2071));
    EXPECT_EQ(about->GetLinkText(), GetSkinString(2062));
    EXPECT_NE(GetDlgItem(panel, CAboutDlg::IDC_PICTURE), nullptr);
    about->Move(640, 420);
    about->Show();
    ASSERT_TRUE(WaitUntil([&] { return about->IsShownOnScreen(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(panel), kData, "AboutDlg");
    wxTheApp->CallAfter([&] { about->EndDialog(IDOK); });
    about->Hide();
    about->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));

    struct Row {
        const wchar_t* link;
        bool opens;
    } rows[] = {
        {L"http://www.example.com", true}, {L"HTTPS://example.com/about", true},
        {L"www.example.com", true},        {L"www.", false},
        {L"/usr/bin/xterm", false},        {L"file:///etc/passwd", false},
        {L"http://a.com\" --x", false},    {L"", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CAboutDlg::IsOpenableLink(r.link), r.opens) << std::string(r.link, r.link + wcslen(r.link));
}

TEST(ShellImageList, IconsComeOncePerKeyAndBitmapFilesAddTheirSquares)
{
    CShellImageList icons(true, true);
    int fetches = 0;
    const auto theme = &CShellImageList::ThemeIcon;
    // Counts the requests and passes them on to the normal theme lookup, so the counter shows when
    // an icon is served from the list instead of being fetched again.
    icons.SetIconSource([&](const std::wstring& key, bool folder, bool open, int size) {
        ++fetches;
        return theme(key, folder, open, size);
    });
    const int small = icons.GetIconIndex(L"report.txt", false);
    EXPECT_EQ(fetches, 2);  // one small, one large
    EXPECT_EQ(icons.GetIconIndex(L"report.txt", true), icons.GetIconIndex(L"report.txt", true));
    EXPECT_EQ(icons.GetIconIndex(L"report.txt", false), small);
    EXPECT_EQ(fetches, 2);
    EXPECT_GE(small, 0);
    // Asking for the open form added no image and caused no fetch: both forms of this key share
    // one entry.
    EXPECT_EQ(icons.GetSmallList()->GetImageCount(), 1);
    EXPECT_EQ(icons.GetLargeList()->GetImageCount(), 1);
    // The folder key does not depend on open: the first form stays.
    const int folder = icons.GetFolderIconIndex(true, false);
    EXPECT_EQ(icons.GetFolderIconIndex(false, false), folder);
    // The folder is a new key and costs two more fetches, one for each size; asking for its other
    // form costs none.
    EXPECT_EQ(fetches, 4);

    // The session manager's file-type strip (magenta transparent).
    const fs::path dir = fs::path(GetAplicationPath()) / "kv-shell-icons-test";
    fs::create_directories(dir);
    wxImage strip(48, 16);
    strip.SetRGB(wxRect(0, 0, 48, 16), 255, 0, 255);
    strip.SetRGB(wxRect(2, 2, 10, 10), 0, 120, 0);
    ASSERT_TRUE(strip.SaveFile((dir / "userfile.bmp").string(), wxBITMAP_TYPE_BMP));
    const int before = icons.GetSmallList()->GetImageCount();
    icons.AddBitmapFile(L"kv-shell-icons-test\\userfile.bmp");
    // A strip 48 pixels wide and 16 high is cut into 48 / 16 = 3 square images.
    EXPECT_EQ(icons.GetSmallList()->GetImageCount(), before + 3);
    icons.AddBitmapFile(L"kv-shell-icons-test\\missing.bmp");
    EXPECT_EQ(icons.GetSmallList()->GetImageCount(), before + 3);
    // New images are appended, so the old count is the index of the first square. Its corner is
    // magenta and becomes alpha 0; (5, 5) lies in the green block from 2 to 11 and stays opaque.
    const wxImage* first = icons.GetSmallList()->GetImage(before);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->HasAlpha());
    EXPECT_EQ(first->GetAlpha(0, 0), 0);
    EXPECT_EQ(first->GetAlpha(5, 5), 255);
    fs::remove_all(dir);

    // Resource bitmaps that cannot be loaded change nothing.
    EXPECT_EQ(icons.AddBitmapPair(L"none", 11, 12), CShellImageList::IndexPair(-1, -1));
    icons.Reset();
    EXPECT_EQ(icons.GetSmallList()->GetImageCount(), 0);
}

}  // namespace
