// The session window's desktop sharing on a real X server, under a window
// manager, with the VNC layer sharing that display: the desktop button's
// start menu, and once the peer accepted the share, the frame around the
// shared area and the running-share menu whose quality items set 6, 3 and 1
// on the server and check the current one; the share-area item opens and
// closes its dialog; the stop item ends the share and its windows.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "DlgMsg.h"
#include "DlgMsgDesktop.h"
#include "MatchWindow.h"
#include "NullDlgMsgNotify.h"
#include "PeerPacketWriter.h"
#include "SharedDesktopArea.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "base/TextConv.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_desktop_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

// The host notes the peer packets the window sends, but for its typing
// notices: the key that ends a menu goes on to the input pane once the menu
// has closed, which tells the peer of typing as a user's key would. The
// peer is on line.
class PacketHost : public RecordingDlgMsgNotify {
public:
    void SendPeerPacket(std::uint32_t peer, CCmdPacket& packet) override
    {
        const std::string type = packet.GetAttrib("msgtype");
        if (type != "key_input")
            calls.push_back(std::to_string(peer) + " " + type);
    }
    void CloseDlgMsg(std::uint32_t) override {}
    std::uint8_t GetUserStatus(std::uint32_t) override { return 1; }
};

// The menu as "id text" lines, "[x]" for a checked item, "(grey)" for a
// disabled one, "-" for a separator.
std::vector<std::string> Lines(wxMenu& menu)
{
    std::vector<std::string> out;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            out.push_back("-");
            continue;
        }
        std::string line = std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string();
        if (item->IsChecked())
            line += " [x]";
        if (!item->IsEnabled())
            line += " (grey)";
        out.push_back(line);
    }
    return out;
}

class DesktopMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new CDlgMsg(host, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1),
                             wxString::FromUTF8(folder.Path() + "/").ToStdWstring(), *g_loop);
        window->Create();
        window->ShowSession(false);
        ASSERT_TRUE(WaitUntil([&] { return window->IsShown(); }));
        ASSERT_NE(window->GetDesktop(), nullptr);
    }
    void TearDown() override
    {
        wxWeakRef<wxWindow> ref(window);
        window->Release();
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
    }
    CDlgMsgDesktop& Desktop() { return *window->GetDesktop(); }
    std::vector<std::string> MenuLines() { return Lines(*Desktop().MakeMenu()); }
    // The peer's desktop_accept, as the host hands it to the window.
    void PeerAccepts()
    {
        CCmdPacket packet;
        WriteDesktopAccept(packet);
        window->OnPeerPacket(packet);
    }

    CTempFolder folder;
    PacketHost host;
    CDlgMsg* window = nullptr;
};

TEST_F(DesktopMenu, TheStartMenuOffersBothKindsAndChecksTheOneOffered)
{
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"1004 屏幕共享(&V)", "1005 远程控制(&C)"}));
    Desktop().Control().OnDesktopMenu(CDesktopControl::ID_REMOTE_CONTROL);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"2 desktop_call"}));
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"1004 屏幕共享(&V)", "1005 远程控制(&C) [x]"}));
    // Chosen again, it withdraws the invitation.
    Desktop().Control().OnDesktopMenu(CDesktopControl::ID_REMOTE_CONTROL);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"2 desktop_call", "2 desktop_hangup"}));
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"1004 屏幕共享(&V)", "1005 远程控制(&C)"}));
}

TEST_F(DesktopMenu, TheDesktopButtonsMenuSharesTheScreenWithItsFirstItem)
{
    CCoolBarCtrl& bar = window->GetToolBar();
    CRect rect;
    ASSERT_TRUE(bar.GetItemRect(bar.GetID(7004), &rect));
    wxUIActionSimulator sim;
    // The menu runs its own loop: the keys come from timers inside it, and
    // Escape closes it should the choice not reach it.
    wxTimer choose, escape;
    choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
    });
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    // Once the menu is on the screen.
    bool opened = false;
    window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& ev) {
        ev.Skip();
        opened = true;
        choose.StartOnce(300);
        escape.StartOnce(8000);
    });
    ASSERT_TRUE(kvtest::ClickUntil(bar.GetBarWindow(),
                                   wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2),
                                   [&] { return opened; }))
        << "the click on the desktop button did not open its menu";
    EXPECT_TRUE(WaitUntil([&] { return !host.calls.empty(); }, 10000));
    escape.Stop();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"2 desktop_call"}));
    ASSERT_NE(Desktop().Control().SendSession(), nullptr);
    EXPECT_FALSE(Desktop().Control().SendSession()->GetAllowControl());
}

TEST_F(DesktopMenu, TheRunningShareMenuSetsTheQualityAndChecksTheCurrentOne)
{
    window->StartDesktopShare(false);
    ASSERT_NE(Desktop().Control().SendSession(), nullptr) << "the VNC layer could not share the display";
    EXPECT_EQ(Desktop().GetMatchWindow(), nullptr);
    PeerAccepts();
    ASSERT_TRUE(Desktop().Control().IsDesktopShareAccepted());

    // The frame around a quarter of the desktop, with its handles.
    CMatchWindow* match = Desktop().GetMatchWindow();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetMode(), 1);
    const wxRect desk = wxDisplay(0u).GetGeometry();
    int l = 0, t = 0, r = 0, b = 0;
    match->GetRect(l, t, r, b);
    EXPECT_EQ(l, desk.x + 5);
    EXPECT_EQ(t, desk.y + 5);
    EXPECT_EQ(r, desk.x + desk.width / 2);
    EXPECT_EQ(b, desk.y + desk.height / 2);

    struct Row {
        unsigned id;
        int quality;
    } rows[] = {
        {CDesktopControl::ID_QUALITY_POOR, 1},
        {CDesktopControl::ID_QUALITY_GOOD, 6},
        {CDesktopControl::ID_QUALITY_NORMAL, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.quality);
        Desktop().Control().OnDesktopMenu(row.id);
        EXPECT_EQ(Desktop().Control().SendSession()->GetQuality(), row.quality);
        const std::unique_ptr<wxMenu> menu = Desktop().MakeMenu();
        for (unsigned id :
             {CDesktopControl::ID_QUALITY_GOOD, CDesktopControl::ID_QUALITY_NORMAL, CDesktopControl::ID_QUALITY_POOR}) {
            wxMenuItem* item = menu->FindItem(static_cast<int>(id));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->IsChecked(), id == row.id) << id;
        }
    }
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"2000 质量好", "2001 质量一般 [x]", "2002 质量较差", "-",
                                                     "2003 桌面注释(&S)...", "2004 共享方式设置(&E)...", "-",
                                                     "2005 退出屏幕共享(&X)"}));

    // The share-area item opens its dialog over the window, and closes it.
    Desktop().Control().OnDesktopMenu(CDesktopControl::ID_SHARE_AREA);
    wxWeakRef<CSharedDesktopArea> area(Desktop().GetShareArea());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetTitle(), L"共享方式设置");
    EXPECT_EQ(area->GetParent(), window);
    EXPECT_TRUE(WaitUntil([&] { return area->IsShownOnScreen(); }));
    Desktop().Control().OnDesktopMenu(CDesktopControl::ID_SHARE_AREA);
    EXPECT_TRUE(WaitUntil([&] { return !area; }));

    // Open again, it goes with the share; so does the frame.
    Desktop().Control().OnDesktopMenu(CDesktopControl::ID_SHARE_AREA);
    area = Desktop().GetShareArea();
    wxWeakRef<CMatchWindow> frame(match);
    host.calls.clear();
    Desktop().Control().OnDesktopMenu(CDesktopControl::ID_STOP_SHARE);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"2 desktop_hangup"}));
    EXPECT_EQ(Desktop().Control().SendSession(), nullptr);
    EXPECT_EQ(Desktop().GetMatchWindow(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !area && !frame; }));
    EXPECT_EQ(MenuLines(), (std::vector<std::string>{"1004 屏幕共享(&V)", "1005 远程控制(&C)"}));
}

}  // namespace
