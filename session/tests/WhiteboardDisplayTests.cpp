// The whiteboard call's window on a real X server, under a window manager:
// it opens with the whiteboard library's board over its client area and
// the peer's name in its caption, the board's full-screen request takes it
// to the whole screen and back, and closing it asks the session to end the
// call. The session window's whiteboard command invites and, pressed again,
// hangs up.
#include <memory>
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/weakref.h>

#include "DlgMsg.h"
#include "DlgMsgWhiteboard.h"
#include "DlgWb.h"
#include "NullDlgMsgNotify.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_wb_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

class WhiteboardWindow : public kvtest::FrameHost {
protected:
    WhiteboardWindow() : FrameHost("session") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        frame->Show();
        dialog = new CDlgWb(
            frame, L"鲍勃", L"", [this](const char* d, int n) { sent.emplace_back(d, static_cast<std::size_t>(n)); },
            [this] { ++closed; });
        ASSERT_TRUE(dialog->Init());
        dialog->Show();
        ASSERT_TRUE(WaitUntil([&] { return dialog->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        if (dialog) {
            wxWeakRef<wxWindow> ref(dialog);
            dialog->DestroyWindow();
            EXPECT_TRUE(WaitUntil([&] { return !ref; }));
        }
        FrameHost::TearDown();
    }
    bool BoardFillsTheClientArea() const
    {
        wxWindow* board = dialog->GetBoard()->GetWnd();
        return board->GetPosition() == wxPoint(0, 0) && board->GetSize() == dialog->GetClientSize() && board->IsShown();
    }

    CDlgWb* dialog = nullptr;
    std::vector<std::string> sent;
    int closed = 0;
};

TEST_F(WhiteboardWindow, OpensWithTheBoardOverItsClientArea)
{
    EXPECT_EQ(dialog->GetTitle(), L"与 鲍勃 电子白板共享中");
    EXPECT_EQ(dialog->GetId(), CDlgWb::IDD);
    EXPECT_EQ(dialog->GetClientSize(), dialog->ConvertDialogToPixels(wxSize(390, 241)));
    EXPECT_TRUE(BoardFillsTheClientArea());
    dialog->SetSize(dialog->GetSize() + wxSize(120, 80));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(WaitUntil([&] { return BoardFillsTheClientArea(); }));
}

TEST_F(WhiteboardWindow, TheBoardsFullScreenRequestTogglesTheWholeScreen)
{
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxRect before = dialog->GetScreenRect();
    for (bool full : {true, false}) {
        SCOPED_TRACE(full);
        // As the board's button sends it: queued to the board's parent.
        dialog->GetEventHandler()->QueueEvent(
            new wxCommandEvent(wxEventTypeTag<wxCommandEvent>(wxEVT_WB_FULLSCREEN), kWBFullScreenId));
        ASSERT_TRUE(WaitUntil([&] { return dialog->IsMaximised() == full; }));
        // Without the caption the client area is the whole screen.
        EXPECT_TRUE(WaitUntil([&] { return (dialog->GetClientSize() == screen.GetSize()) == full; }));
        EXPECT_TRUE(WaitUntil([&] { return dialog->IsFullScreen() == full; }));
        EXPECT_TRUE(WaitUntil([&] { return BoardFillsTheClientArea(); }));
    }
    EXPECT_TRUE(WaitUntil([&] { return dialog->GetScreenRect().GetSize() == before.GetSize(); }));
}

TEST_F(WhiteboardWindow, ClosingAsksTheSessionToEndTheCall)
{
    dialog->Close();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog->IsShown());
}

// The host notes the peer packets the window sends.
class PacketHost : public RecordingDlgMsgNotify {
public:
    void SendPeerPacket(std::uint32_t peer, CCmdPacket& packet) override
    {
        calls.push_back(std::to_string(peer) + " " + packet.GetAttrib("msgtype"));
    }
    void CloseDlgMsg(std::uint32_t) override {}
};

TEST(SessionWhiteboard, TheCommandTwiceInvitesThenWithdraws)
{
    CTempFolder folder;
    PacketHost host;
    auto* w = new CDlgMsg(host, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1),
                          wxString::FromUTF8(folder.Path() + "/").ToStdWstring(), *g_loop);
    w->Create();
    w->ShowSession(false);
    ASSERT_TRUE(WaitUntil([&] { return w->IsShown(); }));
    // The bar's 白板 button, pressed twice with the mouse.
    CCoolBarCtrl& bar = w->GetToolBar();
    CRect rect;
    ASSERT_TRUE(bar.GetItemRect(bar.GetID(7003), &rect));
    // Whatever ends the test, the window goes before its host.
    std::unique_ptr<CDlgMsg, void (*)(CDlgMsg*)> release(w, [](CDlgMsg* dlg) { dlg->Release(); });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(kvtest::ClickUntil(bar.GetBarWindow(),
                                       wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2),
                                       [&] { return host.calls.size() == static_cast<std::size_t>(i + 1); }))
            << "the click on the whiteboard button did not reach the window";
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"2 wb_putcall", "2 wb_hangup"}));
    ASSERT_NE(w->GetWhiteboard(), nullptr);
    EXPECT_FALSE(w->GetWhiteboard()->Control().IsWhiteboardActive());
    wxWeakRef<wxWindow> ref(w);
    release.reset();
    EXPECT_TRUE(WaitUntil([&] { return !ref; }));
}

}  // namespace
