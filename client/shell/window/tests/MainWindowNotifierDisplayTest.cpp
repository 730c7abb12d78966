// The main window's two pop-ups against the stand-in servers, on a real X
// server: the message notifier with the program's picture shows the notices
// (the ERP notice until it is clicked), and the invitation pop-up with the
// same picture shows an invitation another user sends and answers it on the
// wire from its close box and its text.
#include "MainWindowFixture.h"

#include <wx/display.h>

#include "PeerStack.h"
#include "shell/host/VodozadNotifier.h"
#include "uibase/TaskbarNotifier.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

// The program's picture is 200 x 120 with magenta corners.
constexpr int kPictureW = 200;
constexpr int kPictureH = 120;

class MainWindowNotifiers : public MainWindowTest {
protected:
    // The picture where an installed program has it: beside the program, in
    // its application folder.
    void InstallPicture()
    {
        std::filesystem::create_directories(tmp / "Languages");
        std::filesystem::copy_file(KV_BIN_DIR "/Languages/information_background.bmp",
                                   tmp / "Languages/information_background.bmp");
    }
    static void ReleaseAt(wxWindow* window, int x, int y)
    {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(x, y));
        up.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(up);
    }
};

TEST_F(MainWindowNotifiers, AnInvitationComesOutAndIsAnsweredFromTheCloseBoxAndTheText)
{
    InstallPicture();
    SignInWindowAs("bob");
    CVodozadNotifier* popup = Wnd().GetInvitationNotifier();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetSkinSize(), wxSize(kPictureW, kPictureH));
    EXPECT_EQ(popup->GetTextRect(), wxRect(5, 35, kPictureW - 10, kPictureH - 65));
    EXPECT_EQ(popup->GetNormalColour(), wxColour(10, 10, 10));
    EXPECT_EQ(popup->GetHoverColour(), wxColour(0, 0, 200));
    // It belongs to the desktop: it comes out while the main window is hidden.
    EXPECT_EQ(popup->GetParent(), nullptr);

    PeerStack alice;
    ASSERT_TRUE(alice.EnterRoomOne(harness, "alice", [](auto done) { return kvtest::WaitUntil(done); }))
        << alice.Lines();

    // Declined from the close box.
    alice.InviteToRoomOne("bob");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !popup->IsIdle(); }));
    EXPECT_EQ(popup->Core().GetTitle(), L"会议室邀请");
    EXPECT_NE(popup->Core().GetText().find(L"邀请您参加会议室，请点击此处参加该会议室。"), std::wstring::npos);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return popup->Core().GetState() == CVodozadNotifierCore::STATE_WAITING; }));
    EXPECT_TRUE(popup->IsShown());
    const wxRect work = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(popup->GetRect(),
              wxRect(work.GetRight() + 1 - kPictureW, work.GetBottom() + 1 - kPictureH, kPictureW, kPictureH));
    ReleaseAt(popup, 188, 10);
    EXPECT_TRUE(popup->IsIdle());
    EXPECT_FALSE(popup->IsShown());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return alice.Count("vodozad.OnVodozadCommand REJECT_INVITATION") == 1; }));

    // Asked again and accepted from the text: the stand-in tells Alice and
    // lets Bob in, which Alice sees as his entry into her room.
    alice.InviteToRoomOne("bob");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !popup->IsIdle(); }));
    ReleaseAt(popup, 100, 60);
    EXPECT_TRUE(popup->IsIdle());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return alice.Count("vodozad.OnVodozadCommand ACCEPT_INVITATION") == 1; }));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return alice.Count("vodozad.OnVodozadCommand JOIN_VODOZAD") == 1; }));
    EXPECT_EQ(alice.Count("vodozad.OnVodozadCommand REJECT_INVITATION"), 1);
}

TEST_F(MainWindowNotifiers, NoticesStayTheirTimeAndTheErpNoticeUntilClicked)
{
    InstallPicture();
    SignInWindowAs("alice");
    CTaskbarNotifier* notifier = Wnd().GetMessageNotifier();
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->GetSkinSize(), CSize(kPictureW, kPictureH));
    EXPECT_EQ(notifier->GetTextRect(), CRect(5, 35, kPictureW - 5, kPictureH - 30));
    std::int64_t now = 1000;
    notifier->SetClock([&now] { return now; });

    // Sliding in for 500 ms, five seconds out, 500 ms back.
    Wnd().ShowTaskbarNotice(L"会议室信息更新成功");
    EXPECT_EQ(notifier->GetText(), L"会议室信息更新成功");
    EXPECT_EQ(notifier->GetTitle(), wxString(L"消息通知"));
    EXPECT_TRUE(notifier->GetURL().empty());
    now += 500;
    notifier->Step();
    EXPECT_TRUE(notifier->IsShown());
    EXPECT_EQ(notifier->GetMotion().VisibleHeight(), kPictureH);
    now += 5000;
    notifier->Step();
    EXPECT_TRUE(notifier->GetMotion().IsActive());
    now += 600;
    notifier->Step();
    EXPECT_FALSE(notifier->GetMotion().IsActive());
    EXPECT_FALSE(notifier->IsShown());

    // The ERP notice carries its sender and payload and stays out.
    const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;
    CCmdPacket erp("VUD_IM", "MESSAGE", bobId, Wnd().GetLocalUserID());
    erp.PutAttrib("msg", "%`order 7");
    Wnd().GetServerNotify()->OnMessage(bobId, erp);
    EXPECT_EQ(notifier->GetErpInfo().fromUid, bobId);
    EXPECT_EQ(notifier->GetErpInfo().payload, L"order 7");
    EXPECT_NE(notifier->GetText().find(L"有Erp信息，请点击获取"), std::wstring::npos);
    now += 60000;
    notifier->Step();
    EXPECT_TRUE(notifier->IsShown());
    EXPECT_EQ(notifier->GetMotion().Phase(), NotifierPhase::Staying);

    // A plain notice after it does not carry the ERP payload to its click.
    Wnd().ShowTaskbarNotice(L"连接成功");
    EXPECT_EQ(notifier->GetErpInfo().fromUid, 0u);
    EXPECT_TRUE(notifier->GetErpInfo().payload.empty());
}

TEST_F(MainWindowNotifiers, WithoutThePictureNoticesStillShow)
{
    SignInWindowAs("alice");
    CTaskbarNotifier* notifier = Wnd().GetMessageNotifier();
    ASSERT_NE(notifier, nullptr);
    Wnd().ShowTaskbarNotice(L"连接成功");
    EXPECT_EQ(notifier->GetText(), L"连接成功");
    EXPECT_TRUE(kvtest::WaitUntil([&] { return notifier->IsShown(); }));
}

}  // namespace
