// The control panel and the decoder settings dialog on a real X server
// (Xvfb under ./test.sh), driven by real pointer events: what the panel
// draws against the compiled-in bitmaps, what it reports for presses,
// releases and drags, and the dialog's lists, its test mode sending through
// a pseudo-terminal mapped to the chosen port, and what each way out writes.
#include "uitest/DisplayTest.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "DlgVideoControlSetting.h"
#include "DlgYT.h"
#include "SettingsFile.h"
#include "TempFolder.h"
#include "XInput.h"
#include "YTBitmaps.h"
#include "YTSettings.h"
#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"
#include "serialtest/PtyPair.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

using namespace kvtest;

namespace {

// Registered during static initialization, before the tests run. googletest owns the environment;
// the pointer exists only to make the call happen.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"yt_display_tests", true, {}, {}}));

class CNotify : public IDlgYTNotify {
public:
    void OnYTCommand(int code) override { events.push_back(code); }
    // The extra 1 keeps speed 0 apart from the positive command codes: 0 becomes -1 and 100
    // becomes -101.
    void OnYTSpeed(int speed) override { events.push_back(-speed - 1); }
    // Commands as themselves, speeds as -(speed + 1).
    std::vector<int> events;
};

// Must stay the same formula as CNotify::OnYTSpeed, or expected and recorded speeds no longer
// match.
int SpeedEvent(int speed)
{
    return -speed - 1;
}

// Pixels of a screen rectangle that differ from a part of an image.
int DifferentPixels(const CRect& screen, const wxImage& image, const CRect& part)
{
    const wxImage shot = GrabScreen(screen);
    // A failed grab or a wrong size counts as every pixel differing, 16 * 17 = 272 for a button
    // cell, so a wait for 0 cannot succeed on a missing picture.
    if (!shot.IsOk() || shot.GetWidth() != part.Width() || shot.GetHeight() != part.Height())
        return part.Width() * part.Height();
    int bad = 0;
    for (int y = 0; y < part.Height(); ++y)
        for (int x = 0; x < part.Width(); ++x) {
            const int ix = part.left + x, iy = part.top + y;
            if (shot.GetRed(x, y) != image.GetRed(ix, iy) || shot.GetGreen(x, y) != image.GetGreen(ix, iy) ||
                shot.GetBlue(x, y) != image.GetBlue(ix, iy))
                ++bad;
        }
    return bad;
}

bool IsWhite(const wxImage& img, int x, int y)
{
    return img.GetRed(x, y) == 255 && img.GetGreen(x, y) == 255 && img.GetBlue(x, y) == 255;
}

// Shows a real panel in a frame, with CNotify recording what it reports. Tests move the pointer in
// panel coordinates through To and wait on the model, the events or the screen, because input
// reaches the panel only when its events are processed.
class Panel : public FrameHost {
protected:
    Panel() : FrameHost("camera control panel") {}

    void SetUp() override
    {
        FrameHost::SetUp();
        ASSERT_TRUE(yttest::PointerAvailable());
        yt.reset(CreateDlgYT(&notify, panel));
        ASSERT_NE(yt, nullptr);
        EXPECT_FALSE(yt->IsWindowVisible());
        yt->SetWindowPos(nullptr, 10, 20, kWidth, 17, SWP_SHOWWINDOW);
        ASSERT_TRUE(WaitUntil([&] { return yt->IsWindowVisible(); }));
        // The interface does not give access to the model, so the tests go through the concrete
        // class to read the hot button, the speed and the bar's rectangle.
        wnd = static_cast<CDlgYT*>(yt.get())->Panel();
        // Taken once and used for every pointer position and screen grab, so the panel must not
        // move during a test.
        yt->GetWindowRect(&screen);
        ASSERT_EQ(screen.Width(), kWidth);
        // Drawn once the buttons show their pictures.
        ASSERT_TRUE(WaitUntil([&] { return DifferentPixels(Cell(0), Normal(), CellPart(0)) == 0; }));
    }
    void TearDown() override
    {
        // The X server keeps the button state between tests. An assertion that fails in the middle
        // of a press would otherwise leave the button down for the next test.
        yttest::LeftButton(false);
        // The panel goes before the frame that holds it is torn down.
        yt->Release();
        yt.reset();
        FrameHost::TearDown();
    }

    CRect Cell(int i) const
    {
        // Buttons are 16 pixels wide and 17 high, side by side from the left edge: cell 3 covers
        // 48 up to, not including, 64. CellPart gives the same cell within the bitmap strip.
        return CRect(screen.left + i * 16, screen.top, screen.left + (i + 1) * 16, screen.top + 17);
    }
    static CRect CellPart(int i) { return CRect(i * 16, 0, (i + 1) * 16, 17); }
    static const wxImage& Normal() { return YTBitmap(kYTBitmapButtons).Image(); }
    static const wxImage& Hot() { return YTBitmap(kYTBitmapButtonsHot).Image(); }
    void To(int x, int y) { yttest::PointerTo(screen.left + x, screen.top + y); }
    bool Events(std::size_t n)
    {
        // Waits for at least n events, so a surplus one does not stall here; it shows when the
        // test compares the whole list.
        return WaitUntil([&] { return notify.events.size() >= n; });
    }

    // The nine buttons take 9 * 16 = 144 pixels and the speed bar lies in the rest.
    static constexpr int kWidth = 300;
    // The panel holds a pointer to this, so it is declared before yt and outlives it.
    CNotify notify;
    std::unique_ptr<IDlgYT> yt;
    CYTPanelWnd* wnd = nullptr;
    CRect screen;
};

TEST_F(Panel, HoveringDrawsTheHotCellFromItsOwnBitmap)
{
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        To(i * 16 + 8, 8);
        // Polled, since the motion has to travel through the server and the repaint has to reach
        // the screen.
        EXPECT_TRUE(WaitUntil([&] { return DifferentPixels(Cell(i), Hot(), CellPart(i)) == 0; }))
            << DifferentPixels(Cell(i), Hot(), CellPart(i)) << " pixels differ, hot " << wnd->Model().GetHot();
        // The neighbours are compared without waiting: once the hot cell is on the screen, the one
        // left behind must be back to normal. At the ends, -1 and 9 are skipped.
        for (int other : {i - 1, i + 1}) {
            if (other >= 0 && other < 9) {
                EXPECT_EQ(DifferentPixels(Cell(other), Normal(), CellPart(other)), 0) << other;
            }
        }
    }
    // Over the bar no button is hot.
    To(200, 8);
    EXPECT_TRUE(WaitUntil([&] { return DifferentPixels(Cell(8), Normal(), CellPart(8)) == 0; }));
    EXPECT_EQ(wnd->Model().GetHot(), -1);
    EXPECT_TRUE(notify.events.empty());
}

TEST_F(Panel, EachButtonReportsItsPressAndItsRelease)
{
    // Press codes from the leftmost button to the rightmost; the release code is the press code
    // plus 100, so button 0 gives 103 and 203.
    const int codes[9] = {103, 104, 102, 101, 111, 107, 108, 105, 106};
    std::vector<int> expected;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        To(i * 16 + 7, 9);
        // The press is sent only after the panel has taken the move, so a failure here points to
        // hovering and not to the button.
        ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetHot() == i; }));
        yttest::LeftButton(true);
        expected.push_back(codes[i]);
        ASSERT_TRUE(Events(expected.size()));
        yttest::LeftButton(false);
        expected.push_back(codes[i] + 100);
        ASSERT_TRUE(Events(expected.size()));
    }
    EXPECT_EQ(notify.events, expected);
}

TEST_F(Panel, AReleaseOutsideThePanelOrOverAnotherButtonEndsThePressedButton)
{
    // Tilt up, released far below the panel.
    To(3 * 16 + 8, 8);
    ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetHot() == 3; }));
    yttest::LeftButton(true);
    ASSERT_TRUE(Events(1));
    // x 340 and y 120 lie outside the 300 by 17 panel. The hot button can only become -1 here if
    // the panel still learns of the pointer while the button is held.
    To(kWidth + 40, 120);
    ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetHot() == -1; }));
    yttest::LeftButton(false);
    ASSERT_TRUE(Events(2));
    // Pan left, released over the star and then over the bar.
    for (const int upX : {6 * 16 + 8, 220}) {
        // 6 * 16 + 8 = 104 is the middle of button 6, and 220 is on the bar.
        To(8, 8);
        ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetHot() == 0; }));
        yttest::LeftButton(true);
        // The size is read before the wait processes the press, so it counts earlier events only
        // and one more is needed.
        ASSERT_TRUE(Events(notify.events.size() + 1));
        To(upX, 8);
        // 144 is the right edge of the last button; beyond it no button is hot.
        ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetHot() == (upX < 144 ? 6 : -1); }));
        yttest::LeftButton(false);
        ASSERT_TRUE(Events(notify.events.size() + 1));
    }
    EXPECT_EQ(notify.events, (std::vector<int>{101, 201, 103, 203, 103, 203}));
    // Letting go over the bar must not set the speed, because the press began on a button.
    EXPECT_EQ(wnd->Model().GetSpeed(), 50);
    // A capture left behind would keep sending the mouse to this panel.
    EXPECT_FALSE(wnd->HasCapture());
}

TEST_F(Panel, ADragToTheBarsRightEndReportsSpeed100AndFillsItWhite)
{
    const CRect bar = wnd->Model().BarRect();
    To(bar.left + 20, 8);
    ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetHot() == -1; }));
    yttest::LeftButton(true);
    ASSERT_TRUE(WaitUntil([&] { return wnd->Model().IsPressing(); }));
    // Moves in steps like a real drag and ends past the panel: with a bar starting at 145, x is
    // 185, 225, 265 and 305. The speed has to stop at 100 there.
    for (int x = bar.left + 40; x <= kWidth + 30; x += 40)
        To(x, 8);
    ASSERT_TRUE(WaitUntil([&] { return wnd->Model().GetSpeed() == 100; }));
    yttest::LeftButton(false);
    // The moves report nothing; the single event comes with the release.
    ASSERT_TRUE(Events(1));
    EXPECT_EQ(notify.events, (std::vector<int>{SpeedEvent(100)}));
    EXPECT_TRUE(WaitUntil([&] {
        const wxImage shot = GrabScreen(screen);
        // The grab covers the whole panel, so the bar's panel coordinates index it directly. The
        // bar's frame lies outside this rectangle and is not checked.
        for (int y = bar.top; y < bar.bottom; ++y)
            for (int x = bar.left; x < bar.right; ++x)
                if (!IsWhite(shot, x, y))
                    return false;
        return true;
    }));
}

TEST_F(Panel, SetSpeedFillsThatShareOfTheBar)
{
    const CRect bar = wnd->Model().BarRect();
    yt->SetSpeed(30);
    // Integer division rounds down, as the model does: a bar 139 wide at speed 30 is filled for 41
    // pixels.
    const int filled = bar.Width() * 30 / 100;
    EXPECT_TRUE(WaitUntil([&] {
        const wxImage shot = GrabScreen(screen);
        // Checks both sides of the edge: white up to the filled width and not white after it.
        for (int y = bar.top; y < bar.bottom; ++y)
            for (int x = bar.left; x < bar.right; ++x)
                if (IsWhite(shot, x, y) != (x < bar.left + filled))
                    return false;
        return true;
    }));
    // A speed set by the program is not reported back; only the user's drag is.
    EXPECT_TRUE(notify.events.empty());
}

// A processor of the library that the test watches.
struct CProcessorLog {
    int made = 0;
    int stopped = 0;
    int deleted = 0;
    int commands = 0;
};

// Wraps the real processor, so commands still reach the port while the log counts what the dialog
// does with it. The log is held by reference and must outlive the processor.
class CWatchedProcessor : public IAVVideoControlCommandProcessor {
public:
    explicit CWatchedProcessor(CProcessorLog& log) : m_log(log), m_inner(CreateVideoControlCommandProcessor())
    {
        ++m_log.made;
    }
    ~CWatchedProcessor() override
    {
        // Stops the inner processor directly and not through Stop, so that stopped counts only the
        // calls the dialog makes itself.
        m_inner->Stop();
        ++m_log.deleted;
    }
    void Stop() override
    {
        ++m_log.stopped;
        m_inner->Stop();
    }
    void AddCommand(const void* data, int length) override
    {
        // Counted before it is passed on, so the count alone does not prove that bytes were
        // written; the test reads the pseudo-terminal for that.
        ++m_log.commands;
        m_inner->AddCommand(data, length);
    }

private:
    CProcessorLog& m_log;
    std::unique_ptr<IAVVideoControlCommandProcessor> m_inner;
};

// Runs the dialog on a settings file in a temporary folder, with COM3 mapped to a pseudo-terminal.
// Store writes the settings, Make builds the dialog with watched processors, and RunModal drives
// it from inside its own modal loop.
class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(yttest::PointerAvailable());
        // Comes before the port mapping, which is written to the file that YTSettingsFile names.
        SetYTSettingsFolderForTest(kvpath::WideFromUtf8(folder.Path() + "/"));
        ASSERT_TRUE(pty.IsOk());
        // Ports count from 1 here but from 0 in the stored settings: COM3 is stored as 2.
        ASSERT_TRUE(kvserialtest::MapSerialPort(YTSettingsFile(), 3, pty.SlavePath()));
    }
    void TearDown() override
    {
        yttest::LeftButton(false);
        SetYTSettingsFolderForTest(L"");
    }

    void Store(int type, int port, int number, int speed) { WriteVideoControlSetting(0, type, port, number, speed); }
    std::string FileText() const { return yttest::FileText(folder / "KVCfg.ini"); }
    std::unique_ptr<CDlgVideoControlSetting> Make()
    {
        // The dialog calls this whenever it needs a processor, so made shows how often that
        // happened. It captures the fixture, which outlives the dialogs made in the test bodies.
        return std::make_unique<CDlgVideoControlSetting>(
            nullptr, 0, [this] { return std::make_unique<CWatchedProcessor>(processors); });
    }
    static wxComboBox* List(wxWindow* dlg, int id) { return static_cast<wxComboBox*>(GetDlgItem(dlg, id)); }
    static void Click(wxWindow* control)
    {
        const CRect r = ScreenRect(control);
        yttest::PointerTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Lets the toolkit handle the move before the press, and the press before the release.
        // There is no wait after the release, as the click may close the dialog; callers wait for
        // the effect they expect.
        EXPECT_TRUE(WaitUntil(Settled()));
        yttest::LeftButton(true);
        EXPECT_TRUE(WaitUntil(Settled()));
        yttest::LeftButton(false);
    }
    // Runs the dialog modally while script drives it; the script ends it.
    static int RunModal(wxDialog& dlg, std::function<void()> script)
    {
        // ShowModal blocks, so the script is queued first and runs once the modal loop handles
        // pending calls.
        wxTheApp->CallAfter([&dlg, script] {
            EXPECT_TRUE(WaitUntil([&] { return dlg.IsShownOnScreen(); }));
            EXPECT_TRUE(WaitUntil(Settled()));
            script();
            EXPECT_TRUE(WaitUntil([&] { return !dlg.IsModal(); })) << "the dialog stayed open";
            // A failed assertion in the script returns only from the script. Ending the dialog
            // here keeps ShowModal from blocking for good, and wxID_ABORT matches none of the
            // results the tests expect.
            if (dlg.IsModal())
                dlg.EndModal(wxID_ABORT);
        });
        return dlg.ShowModal();
    }

    CTempFolder folder;
    kvserialtest::CPtyPair pty;
    CProcessorLog processors;
};

TEST_F(SettingsDialog, StoredIndexesBeyondTheListsSelectTheirLastOrFirstEntry)
{
    // Stored values are indexes from 0. Port 12 is past the eight ports and selects COM8, number
    // -3 selects the first entry, and number 63 is the valid last one, shown as 64.
    const struct {
        int type, port, number;
        const char *typeText, *portText, *numberText;
    } rows[] = {
        {40, 12, -3, "TAC_2.0", "COM8", "1"},
        {0, 0, 0, "HN4201", "COM1", "1"},
        {10, 2, 63, "PELCO-D", "COM3", "64"},
        {-1, -9, 99, "HN4201", "COM1", "64"},
    };
    for (const auto& r : rows) {
        Store(r.type, r.port, r.number, 50);
        // Built after Store, and checked without being shown: the selections are already made when
        // the constructor returns.
        auto dlg = Make();
        EXPECT_EQ(List(dlg.get(), CDlgVideoControlSetting::IDC_TYPE)->GetStringSelection(), r.typeText);
        EXPECT_EQ(List(dlg.get(), CDlgVideoControlSetting::IDC_PORT)->GetStringSelection(), r.portText);
        EXPECT_EQ(List(dlg.get(), CDlgVideoControlSetting::IDC_NUMBER)->GetStringSelection(), r.numberText);
    }
    auto dlg = Make();
    EXPECT_EQ(dlg->GetTitle(), wxString(L"解码器设置"));
    EXPECT_EQ(List(dlg.get(), CDlgVideoControlSetting::IDC_TYPE)->GetCount(), 21u);
    EXPECT_EQ(List(dlg.get(), CDlgVideoControlSetting::IDC_NUMBER)->GetCount(), 64u);
    EXPECT_EQ(GetDlgItem(dlg.get(), CDlgVideoControlSetting::IDC_TEST)->GetLabel(), wxString(L"测试控制(&T)"));
    // Opening the dialog alone makes no processor; only test mode does.
    EXPECT_EQ(processors.made, 0);
}

TEST_F(SettingsDialog, TestModeSendsThePanelsPressesToTheChosenPortAndCancelWritesNothing)
{
    // PELCO-D on COM3, decoder number 1.
    Store(10, 2, 0, 50);
    // Read after Store, so any difference at the end comes from the dialog.
    const std::string before = FileText();
    auto dlg = Make();
    const int result = RunModal(*dlg, [&] {
        IDlgYT* panel = dlg->Panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->IsWindowVisible());
        Click(GetDlgItem(dlg.get(), CDlgVideoControlSetting::IDC_TEST));
        ASSERT_TRUE(WaitUntil([&] { return dlg->IsTesting() && panel->IsWindowVisible(); }));
        // The lists are locked while testing, so the port and decoder in use cannot change under
        // the running processor.
        for (int id : {CDlgVideoControlSetting::IDC_TYPE, CDlgVideoControlSetting::IDC_PORT,
                       CDlgVideoControlSetting::IDC_NUMBER})
            EXPECT_FALSE(GetDlgItem(dlg.get(), id)->IsEnabled()) << id;
        // Along the bottom of the client area, the full width.
        CRect r;
        panel->GetWindowRect(&r);
        const wxPoint client = dlg->ClientToScreen(wxPoint(0, 0));
        EXPECT_EQ(r.left, client.x);
        EXPECT_EQ(r.bottom, client.y + dlg->GetClientSize().y);
        EXPECT_EQ(r.Width(), dlg->GetClientSize().x);

        // Tilt up, pressed and released on the panel.
        yttest::PointerTo(r.left + 3 * 16 + 8, r.top + 8);
        EXPECT_TRUE(WaitUntil(Settled()));
        yttest::LeftButton(true);
        ASSERT_TRUE(WaitUntil([&] { return processors.commands == 1; }));
        yttest::LeftButton(false);
        ASSERT_TRUE(WaitUntil([&] { return processors.commands == 2; }));
        // Tilt up and its stop for decoder 1, which is stored as 0. The last byte is the sum of
        // those after FF: 01 + 08 + 3F = 48 in hex, and just 01 for the stop.
        const std::vector<std::uint8_t> expected = {0xFF, 0x01, 0x00, 0x08, 0x00, 0x3F, 0x48,
                                                    0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
        EXPECT_EQ(pty.Read(expected.size()), expected);

        // Test mode off again: lists back, panel and processor gone.
        Click(GetDlgItem(dlg.get(), CDlgVideoControlSetting::IDC_TEST));
        // The panel is hidden but not destroyed, so the pointer taken at the start is still good
        // here.
        ASSERT_TRUE(WaitUntil([&] { return !dlg->IsTesting() && !panel->IsWindowVisible(); }));
        EXPECT_TRUE(GetDlgItem(dlg.get(), CDlgVideoControlSetting::IDC_TYPE)->IsEnabled());
        EXPECT_EQ(processors.stopped, 1);
        EXPECT_EQ(processors.deleted, 1);
        Click(GetDlgItem(dlg.get(), IDCANCEL));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(processors.made, 1);
}

TEST_F(SettingsDialog, OkWritesTheFourKeys)
{
    Store(3, 1, 5, 65);
    auto dlg = Make();
    const int result = RunModal(*dlg, [&] {
        // SetSelection sends no selection event in wxWidgets, so OK has to read the lists
        // themselves.
        List(dlg.get(), CDlgVideoControlSetting::IDC_TYPE)->SetSelection(19);
        List(dlg.get(), CDlgVideoControlSetting::IDC_PORT)->SetSelection(6);
        List(dlg.get(), CDlgVideoControlSetting::IDC_NUMBER)->SetSelection(40);
        Click(GetDlgItem(dlg.get(), IDOK));
    });
    EXPECT_EQ(result, wxID_OK);
    // The dialog has no list for the speed, so the stored 65 must come through unchanged.
    EXPECT_EQ(yttest::StoredSettings(0), (std::array<int, 4>{19, 6, 40, 65}));
    // The port map of the serial layer is still there.
    EXPECT_EQ(kvini::GetPrivateProfileString(L"SerialPorts", L"COM3", L"", 256, YTSettingsFile()),
              kvpath::WideFromUtf8(pty.SlavePath()));
}

TEST_F(SettingsDialog, TheCloseBoxInTestModeWritesNothingAndStopsTheProcessor)
{
    Store(10, 2, 0, 50);
    const std::string before = FileText();
    auto dlg = Make();
    const int result = RunModal(*dlg, [&] {
        Click(GetDlgItem(dlg.get(), CDlgVideoControlSetting::IDC_TEST));
        ASSERT_TRUE(WaitUntil([&] { return dlg->IsTesting(); }));
        // The panel is shown again by the test timer if something hid it.
        dlg->Panel()->ShowWindow(SW_HIDE);
        // ShowWindow has hidden the panel while test mode stays on, so seeing it again proves the
        // timer ran.
        ASSERT_TRUE(WaitUntil([&] { return dlg->Panel()->IsWindowVisible(); }));
        yttest::SendCloseBox(dlg.get());
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(processors.made, 1);
    // Checked without waiting: by the time ShowModal returns, the processor must be stopped and
    // deleted, though test mode was never switched off.
    EXPECT_EQ(processors.stopped, 1);
    EXPECT_EQ(processors.deleted, 1);
    // The dialog object still exists here but its panel is gone, so a pointer from Panel() must
    // not be kept past the close.
    EXPECT_EQ(dlg->Panel(), nullptr);
}

}  // namespace
