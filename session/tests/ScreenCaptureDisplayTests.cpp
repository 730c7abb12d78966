// The session window's screenshot tool over a known pattern on the screen:
// the rectangle drawn in any direction and a double click inside put
// exactly those pixels of the frozen screen into the input; the ways out
// that put nothing; the guide box's jumps; and the picture sent as a rich
// message and shown in the peer's history keeps its 5-5-5 colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "ChatPicture.h"
#include "DlgMsg.h"
#include "DlgMsgEdit.h"
#include "DlgSrcSel.h"
#include "MsgRichEdit.h"
#include "MsgRichEditView.h"
#include "NullDlgMsgNotify.h"
#include "RichMessageBlob.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "base/TextConv.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// Handed to SkinnedGui in the environment below and dereferenced by Open, so it has to be filled
// before the first window is made.
std::unique_ptr<CWxThreadLoop> g_loop;

// Initialising this constant registers the environment before the tests run. The test framework
// takes ownership of it, so it is not deleted here.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_capture_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

// Every pixel of the pattern differs from its neighbours.
wxImage Pattern(int w, int h)
{
    // Red depends on the column and green on the row. Both wrap at 256, but neither repeats within
    // 160 columns or 120 rows, so a cut that is off by one pixel cannot match. Pixel (30,20), for
    // example, is 150, 140, 150.
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 7),
                         static_cast<unsigned char>((x + y) * 3));
    return image;
}

// A borderless stay-on-top window showing the pattern.
class PatternWindow : public wxFrame {
public:
    explicit PatternWindow(const wxImage& image)
        : wxFrame(nullptr, wxID_ANY, L"pattern", wxPoint(420, 300), image.GetSize(), wxBORDER_NONE | wxSTAY_ON_TOP),
          m_bitmap(image)
    {
        // wxAutoBufferedPaintDC needs this background style, which also keeps the system from
        // erasing the window before it is painted.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.DrawBitmap(m_bitmap, 0, 0);
        });
    }

private:
    wxBitmap m_bitmap;
};

// shift drops that many low bits of each channel before comparing: 0 asks for equal bytes, 3
// compares the top five bits, so 150 and 144 count as equal (both 18).
bool SamePixels(const wxImage& a, const wxImage& b, int shift = 0)
{
    // The size check also guards the loop, which runs over both buffers with the length of the
    // first.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const std::size_t n = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
    for (std::size_t i = 0; i < n; ++i)
        if ((a.GetData()[i] >> shift) != (b.GetData()[i] >> shift))
            return false;
    return true;
}

// Counts the chat lines the window sends.
class ChatCountingHost : public RecordingDlgMsgNotify {
public:
    void SendChatMessage(std::uint32_t, CCmdPacket&) override { ++chatLines; }
    int chatLines = 0;
};

wxImage ToImage(const CRgbPixels& pixels)
{
    // wxImage holds three bytes a pixel, so pixels.rgb may have at most width * height * 3 bytes,
    // in the order red, green, blue.
    wxImage image(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    std::copy(pixels.rgb.begin(), pixels.rgb.end(), image.GetData());
    return image;
}

class ScreenCapture : public ::testing::Test {
public:
    void SetUp() override
    {
        std::filesystem::create_directories(aliceDir.Path() + "/Languages");
        std::filesystem::create_directories(bobDir.Path() + "/Languages");
        alice = Open(aliceHost, aliceDir, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1));
        alice->SetPosition(wxPoint(20, 200));
        pattern = new PatternWindow(image);
        pattern->Show();
        ASSERT_TRUE(WaitUntil([&] { return alice->IsShownOnScreen() && pattern->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
        // Taken from the shown window rather than from the position asked for, since a window
        // manager may place it elsewhere. The tests give their points relative to it.
        origin = pattern->ClientToScreen(wxPoint(0, 0));
    }
    void TearDown() override
    {
        if (pattern)
            pattern->Destroy();
        // bob is opened by one test only, so his pointer is often still null.
        for (CDlgMsg** w : {&alice, &bob}) {
            if (!*w)
                continue;
            // The weak reference turns null when the window is really destroyed. Waiting for that
            // keeps a window whose deletion is put off from reaching into the next test, or from
            // outliving the host and folder it was given.
            wxWeakRef<wxWindow> ref(*w);
            (*w)->Release();
            *w = nullptr;
            EXPECT_TRUE(WaitUntil([&] { return !ref; }));
        }
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    CDlgMsg* Open(ChatCountingHost& host, CTempFolder& dir, const tagUserInfo& peer, const tagUserInfo& self)
    {
        auto* w = new CDlgMsg(host, peer, self, wxString::FromUTF8(dir.Path() + "/").ToStdWstring(), *g_loop);
        w->Create();
        w->ShowSession(false);
        return w;
    }
    // The tool bar's capture command; the tool shows the frozen screen, and
    // the pattern goes: what is cut comes from the frozen picture.
    CDlgSrcSel* Begin()
    {
        // The event is handled before this call returns, so the tool can be asked for straight
        // after it. The temporary event lives until the end of the statement.
        alice->GetInputPane()->ProcessWindowEvent(
            *std::make_unique<wxCommandEvent>(wxEVT_MENU, CDlgMsgEdit::ID_CAPTURE));
        CDlgSrcSel* tool = alice->GetScreenCapture();
        EXPECT_NE(tool, nullptr);
        // The fatal ASSERT forms cannot be used in a function that returns a value, so the failure
        // is recorded above and null is handed on; callers have to check it.
        if (!tool)
            return nullptr;
        EXPECT_TRUE(WaitUntil([&] { return tool->IsShownOnScreen(); }));
        EXPECT_TRUE(WaitUntil(Settled()));
        // The pattern stays hidden afterwards, so a test that calls Begin again must show it
        // first.
        pattern->Hide();
        EXPECT_TRUE(WaitUntil(Settled()));
        return tool;
    }
    // Points are in screen coordinates. Each step waits until the window has settled, so the
    // press, the moves and the release are handled one after the other. The stop halfway, (70,50)
    // between (110,80) and (30,20), gives the tool a move inside the drag as well as one at its
    // end. A failed ASSERT leaves only this helper, so callers that must stop wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Drag(wxPoint from, wxPoint to)
    {
        sim.MouseMove(from);
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseDown();
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseMove((from + to) / 2);
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseMove(to);
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseUp();
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void DoubleClickAt(wxPoint at)
    {
        sim.MouseMove(at);
        ASSERT_TRUE(WaitUntil(Settled()));
        sim.MouseDblClick();
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    CMsgRichEdit* Input() const { return alice->GetInputPane()->GetInput(); }

    wxImage image = Pattern(160, 120);
    CTempFolder aliceDir, bobDir;
    ChatCountingHost aliceHost, bobHost;
    CDlgMsg* alice = nullptr;
    CDlgMsg* bob = nullptr;
    PatternWindow* pattern = nullptr;
    wxPoint origin;
    wxUIActionSimulator sim;
};

TEST_F(ScreenCapture, ARectangleDrawnBackwardsAndADoubleClickPutThosePixelsIntoTheInput)
{
    CDlgSrcSel* tool = Begin();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->Guide()->IsShown());
    EXPECT_EQ(tool->Guide()->GetPosition(), wxPoint(10, 10));
    EXPECT_EQ(tool->Guide()->GetSize(), wxSize(CCaptureGuide::kWidth, CCaptureGuide::kHeight));
    EXPECT_EQ(tool->Guide()->GetText(), CCaptureGuide::Instructions());
    // The tool starts at the screen's origin and covers the first display, so its own coordinates
    // equal screen coordinates. The tracker's rectangle below can be compared with screen points
    // for that reason.
    EXPECT_EQ(tool->GetScreenPosition(), wxPoint(0, 0));
    EXPECT_EQ(tool->GetSize(), wxDisplay(0u).GetGeometry().GetSize());

    // From bottom-right to top-left: cut from the upper-left corner with
    // the same size, and without the tool's frame or handles.
    const wxPoint topLeft = origin + wxPoint(30, 20), bottomRight = origin + wxPoint(110, 80);
    ASSERT_NO_FATAL_FAILURE(Drag(bottomRight, topLeft));
    // Normalized swaps the edges where needed: drawn from bottom-right to top-left, the raw
    // rectangle may have its left edge right of its right edge.
    EXPECT_EQ(tool->Tracker().m_rect.Normalized(), (WBRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}));
    // (60,50) lies inside the rectangle, which spans 30 to 110 across and 20 to 80 down.
    ASSERT_NO_FATAL_FAILURE(DoubleClickAt(origin + wxPoint(60, 50)));
    ASSERT_TRUE(WaitUntil([&] { return !tool->IsShown(); }));
    ASSERT_TRUE(WaitUntil([&] { return Input()->GetObjects().size() == 1; }));
    EXPECT_EQ(Input()->GetObjects()[0].userValue, kPictureUserValue);
    wxImage put;
    ASSERT_TRUE(Input()->GetObjectImage(0, put));
    // 110 - 30 is 80 and 80 - 20 is 60: the right and bottom edges are not part of the cut.
    EXPECT_EQ(put.GetSize(), wxSize(80, 60));
    EXPECT_TRUE(SamePixels(put, image.GetSubImage(wxRect(30, 20, 80, 60))));

    // Sent, the blob carries the picture alone; read back and shown in
    // bob's history it is the same picture in 5-5-5.
    Input()->SetFocus();
    // The simulated key goes to whatever has the focus, so the input must hold it before Return is
    // pressed.
    ASSERT_TRUE(WaitUntil([&] { return Input()->HasFocus(); }));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !alice->UnsentRichMessage().empty(); }));
    EXPECT_TRUE(Input()->GetObjects().empty());
    EXPECT_EQ(aliceHost.chatLines, 0);  // no chat line: the picture travels as a rich message
    const std::vector<std::uint8_t>& blob = alice->UnsentRichMessage();
    tagRichMessage message;
    ASSERT_TRUE(ReadRichMessage(blob.data(), blob.size(), message));
    EXPECT_EQ(message.text, "/:<bo>");
    ASSERT_EQ(message.pictures.size(), 1u);
    CRgbPixels pixels;
    ASSERT_TRUE(DecodeChatPicture(message.pictures[0], pixels));

    // The users change places here: for bob's window alice is the peer and bob himself the own
    // user.
    bob = Open(bobHost, bobDir, TestUser(1, L"alice", L"爱丽丝", 1), TestUser(2, L"bob", L"鲍勃", 1));
    ASSERT_TRUE(WaitUntil([&] { return bob->IsShownOnScreen(); }));
    CPictureList pictures;
    pictures.push_back(std::make_unique<CBitmap>(ToImage(pixels)));
    bob->GetHistory()->AppendPeerRichMessage(L"爱丽丝", UTF82WCS(message.text), pictures, UTF82WCS(message.face),
                                             static_cast<int>(message.size), message.colour,
                                             static_cast<int>(message.flags));
    ASSERT_EQ(bob->GetHistory()->GetObjects().size(), 1u);
    wxImage shown;
    ASSERT_TRUE(bob->GetHistory()->GetObjectImage(0, shown));
    EXPECT_EQ(shown.GetSize(), wxSize(80, 60));
    // Compared on the top five bits of each channel, since the low three do not survive the 5-5-5
    // form. In the input, before sending, the match above was exact.
    EXPECT_TRUE(SamePixels(shown, image.GetSubImage(wxRect(30, 20, 80, 60)), 3));
    EXPECT_NE(bob->GetHistory()->GetValue().ToStdWstring().find(L"爱丽丝 "), std::wstring::npos);
}

TEST_F(ScreenCapture, WaysOutPutNothingIntoTheInput)
{
    const wxPoint a = origin + wxPoint(30, 20), b = origin + wxPoint(110, 80);
    struct Case {
        const char* name;
        std::function<void(ScreenCapture&)> act;
        bool toolStays;  // only the guide goes: the right button ends it after
    };
    // The first case clicks at (140,110) of the pattern, beyond the corner at (110,80); the second
    // draws no rectangle at all. Both leave the tool open, while the right button and Escape close
    // it even with a rectangle drawn.
    const Case cases[] = {
        {"double click outside the rectangle",
         [&](ScreenCapture& t) {
             t.Drag(a, b);
             t.DoubleClickAt(b + wxPoint(30, 30));
         },
         true},
        {"double click on an empty rectangle", [&](ScreenCapture& t) { t.DoubleClickAt(a); }, true},
        {"right button",
         [&](ScreenCapture& t) {
             t.Drag(a, b);
             t.sim.MouseMove(a + wxPoint(10, 10));
             t.sim.MouseClick(wxMOUSE_BTN_RIGHT);
         },
         false},
        {"Escape",
         [&](ScreenCapture& t) {
             t.Drag(a, b);
             t.sim.Char(WXK_ESCAPE);
         },
         false},
    };
    // All cases share one session window, so each round has to end with the tool closed, the input
    // empty and the pattern back on the screen for the next Begin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgSrcSel* tool = Begin();
        ASSERT_NE(tool, nullptr);
        c.act(*this);
        ASSERT_TRUE(WaitUntil(Settled()));
        if (c.toolStays) {
            EXPECT_TRUE(tool->IsShown());
            EXPECT_FALSE(tool->Guide()->IsShown());
            // The first click took away just the guide, so the tool must be closed here or the
            // wait below would fail.
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
        }
        ASSERT_TRUE(WaitUntil([&] { return !tool->IsShown(); }));
        EXPECT_TRUE(Input()->GetObjects().empty());
        pattern->Show();
        ASSERT_TRUE(WaitUntil([&] { return pattern->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
    }
}

TEST_F(ScreenCapture, TheGuideBoxJumpsToTheOtherTopCorner)
{
    CDlgSrcSel* tool = Begin();
    ASSERT_NE(tool, nullptr);
    CCaptureGuide* guide = tool->Guide();
    const int width = wxDisplay(0u).GetGeometry().width;
    // Moving the pointer onto the guide is what makes it jump. The target is worked out from the
    // guide's present position, so the same line further down aims at the other corner.
    sim.MouseMove(guide->ClientToScreen(wxPoint(30, 30)));
    ASSERT_TRUE(WaitUntil([&] { return guide->GetPosition().x != 10; }));
    // The margin of 10 is kept on the right side too: on a display 1920 wide the left edge would
    // be at 1910 less the guide's width.
    EXPECT_EQ(guide->GetPosition(), wxPoint(width - 10 - CCaptureGuide::kWidth, 10));
    sim.MouseMove(guide->ClientToScreen(wxPoint(30, 30)));
    ASSERT_TRUE(WaitUntil([&] { return guide->GetPosition().x == 10; }));
    EXPECT_EQ(guide->GetPosition(), wxPoint(10, 10));
    // The guide has just jumped away from under the pointer, so this click lands on the tool and
    // ends it with nothing drawn.
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return !tool->IsShown(); }));
}

}  // namespace
