// The call panes in a session window on a real X server: the right
// column's heights with and without a call, the call bar, full screen and
// back, a voice call's reception menu, the panes going with the call, and
// the two people's title strips and pictures outside a call.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/weakref.h>

#include "CallPanes.h"
#include "DlgAVStatus.h"
#include "DlgCtrl.h"
#include "DlgLocalVideo.h"
#include "DlgMainRight.h"
#include "DlgMsg.h"
#include "DlgMsgCalls.h"
#include "DlgMultiUser.h"
#include "DlgRemote.h"
#include "DlgToolBar.h"
#include "LevelSliderCtrl.h"
#include "NullDlgMsgNotify.h"
#include "PeerPacketRecords.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/treectrl.h>
#include <wx/treelist.h>

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_call_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

class CTree : public IContactTree {
public:
    std::list<tagContactTreeGroup> GetGroups() const override
    {
        auto contact = [](std::uint32_t id, const wchar_t* nick, std::uint32_t group) {
            tagContactTreeUser c;
            c.user = TestUser(id, L"user", nick, 1);
            c.groupid = group;
            return c;
        };
        return {{10, "friends", {contact(2, L"鲍勃", 10), contact(3, L"carol", 10), contact(4, L"dave", 10)}},
                {20, "work", {contact(5, L"erin", 20)}}};
    }
};

class Host : public RecordingDlgMsgNotify {
public:
    const IContactTree* GetContactTree() override { return &tree; }
    std::wstring RequestUserImage(std::uint32_t id) override { return id == 2 ? peerPicture : std::wstring(); }
    std::wstring GetUserImage(std::uint32_t id) override { return id == 1 ? selfPicture : std::wstring(); }
    CTree tree;
    std::wstring peerPicture, selfPicture;
    void AcceptVideoCall(std::uint32_t id) override { calls.push_back("accept video " + std::to_string(id)); }
    void AcceptAudioCall(std::uint32_t id) override { calls.push_back("accept voice " + std::to_string(id)); }
    bool HangupVideoCall(std::uint32_t id) override
    {
        calls.push_back("hangup video " + std::to_string(id));
        return true;
    }
    bool HangupAudioCall(std::uint32_t id) override
    {
        calls.push_back("hangup voice " + std::to_string(id));
        return true;
    }
    void SendPeerPacket(std::uint32_t id, CCmdPacket& packet) override
    {
        calls.push_back(packet.GetAttrib("msgtype") + " " + std::to_string(id));
    }
};

bool Has(const std::vector<std::string>& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class CallPanesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two people's pictures: the peer red, the own user blue.
        for (auto [path, colour] :
             {std::pair{&host.peerPicture, wxColour(220, 0, 0)}, std::pair{&host.selfPicture, wxColour(0, 0, 220)}}) {
            *path = wxString::FromUTF8(folder.Path() + "/" + (path == &host.peerPicture ? "peer" : "self") + ".bmp")
                        .ToStdWstring();
            wxImage picture(40, 40);
            picture.SetRGB(wxRect(0, 0, 40, 40), colour.Red(), colour.Green(), colour.Blue());
            picture.SaveFile(*path, wxBITMAP_TYPE_BMP);
        }
        window = new CDlgMsg(host, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1),
                             wxString::FromUTF8(folder.Path() + "/").ToStdWstring(), *g_loop);
        window->Create();
        window->ShowSession(false);
        ASSERT_TRUE(WaitUntil([&] { return window->IsShownOnScreen(); }));
        ASSERT_NE(window->GetCalls(), nullptr);
    }
    void TearDown() override
    {
        wxWeakRef<wxWindow> ref(window);
        window->Release();
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    CCallPanes& Panes() { return window->GetCalls()->Panes(); }
    int RemoteHeight() { return window->GetRightPane()->GetRemote()->GetSize().y; }
    int LocalHeight() { return window->GetRightPane()->GetLocal()->GetSize().y; }

    CTempFolder folder;
    Host host;
    CDlgMsg* window = nullptr;
};

TEST_F(CallPanesWindow, AcceptedCallOpensThePanesAndTheHangUpClosesThem)
{
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(RemoteHeight(), 155);
    EXPECT_EQ(LocalHeight(), 155);

    window->OnVideoCallInvite();
    window->GetCalls()->Control().AcceptVideoCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(window->IsRemoteAVOpen());
    EXPECT_TRUE(Has(host.calls, "accept video 2"));
    EXPECT_TRUE(Has(host.calls, "run_item 2"));
    EXPECT_EQ(RemoteHeight(), 175);
    EXPECT_EQ(LocalHeight(), 205);
    CDlgRemote* remote = Panes().GetRemote();
    CDlgLocalVideoMgr* local = Panes().GetLocal();
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(local, nullptr);
    // Each pane fills its part of the column; the call bar is the lower 30
    // pixels of the own pane.
    EXPECT_EQ(remote->GetSize(), window->GetRightPane()->GetRemoteArea()->GetClientSize());
    EXPECT_EQ(local->GetSize(), window->GetRightPane()->GetLocalArea()->GetClientSize());
    EXPECT_EQ(local->Bar().GetSize().y, 30);
    EXPECT_EQ(local->Bar().GetPosition().y, local->GetClientSize().y - 30);
    EXPECT_EQ(remote->GetStatusLine()->GetSize().y, CDlgAVStatus::kHeight);
    // Before any device or sender runs the figures are 0.
    EXPECT_EQ(local->Video().StatusText(), L"爱丽丝 A:0(0) V:0(0)");

    window->OnVideoCallHangup();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(Panes().GetRemote(), nullptr);
    EXPECT_EQ(Panes().GetLocal(), nullptr);
    EXPECT_FALSE(window->IsRemoteAVOpen());
    EXPECT_EQ(RemoteHeight(), 155);
    EXPECT_EQ(LocalHeight(), 155);
}

// The call bar pressed as a user does: the speaker button mutes the peer's
// voice and lets it play again, changing its command and icon each time;
// the sliders set the speaker's and the microphone's gains.
TEST_F(CallPanesWindow, TheCallBarsSpeakerButtonAndSlidersReachTheVoice)
{
    window->OnVideoCallInvite();
    window->GetCalls()->Control().AcceptVideoCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    CDlgRemote* remote = Panes().GetRemote();
    CDlgLocalVideoMgr* local = Panes().GetLocal();
    ASSERT_TRUE(remote && local);
    CDlgCtrl& bar = local->Bar();
    const auto press = [](wxWindow* button) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(up);
    };
    struct Row {
        int command;  // the speaker button's afterwards
        int icon;
        bool muted;
    };
    EXPECT_EQ(bar.SpeakerCommand(), CDlgCtrl::IDC_SPEAKER);
    EXPECT_EQ(bar.IconOf(bar.GetSpeakerButton()), 11);
    for (const Row& row : {Row{CDlgCtrl::IDC_SPEAKER_OFF, 10, true}, Row{CDlgCtrl::IDC_SPEAKER, 11, false},
                           Row{CDlgCtrl::IDC_SPEAKER_OFF, 10, true}}) {
        press(bar.GetSpeakerButton());
        EXPECT_EQ(bar.SpeakerCommand(), row.command);
        EXPECT_EQ(bar.IconOf(bar.GetSpeakerButton()), row.icon);
        EXPECT_EQ(remote->IsPlayMute(), row.muted);
    }
    EXPECT_GE(bar.IconOf(bar.GetCameraButton()), 14);
    EXPECT_EQ(bar.IconOf(remote), -1);

    const auto slide = [](wxWindow* slider, int position) {
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetInt(position);
        moved.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(moved);
    };
    slide(bar.GetSpeakerSlider(), 40);
    EXPECT_FLOAT_EQ(remote->GetPlayGain(), 0.4f);
    slide(bar.GetMicSlider(), 65);
    EXPECT_FLOAT_EQ(local->Video().GetMicGain(), 0.65f);
    // The speaker slider is set from the gain the panes keep.
    EXPECT_FLOAT_EQ(local->GetSpeakerVolume(), 0.4f);
}

TEST_F(CallPanesWindow, FullScreenAndBack)
{
    window->GetCalls()->Control().AcceptVideoCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    CDlgRemote* remote = Panes().GetRemote();
    ASSERT_NE(remote, nullptr);
    wxWindow* home = window->GetRightPane()->GetRemoteArea();
    remote->RunMenuCommand(CDlgRemote::ID_MENU_FULLSCREEN);
    ASSERT_TRUE(WaitUntil(Settled()));
    ASSERT_TRUE(remote->IsFullScreen());
    wxWindow* full = remote->GetParent();
    ASSERT_NE(full, home);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_EQ(full->GetSize(), wxSize(screen.width + 6, screen.height + 6));
    EXPECT_EQ(remote->GetSize(), full->GetClientSize());
    EXPECT_TRUE(remote->MenuState()[1].checked);

    remote->RunMenuCommand(CDlgRemote::ID_MENU_FULLSCREEN);
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_FALSE(remote->IsFullScreen());
    EXPECT_EQ(remote->GetParent(), home);
    ASSERT_TRUE(WaitUntil([&] { return remote->GetSize() == home->GetClientSize(); }));
}

TEST_F(CallPanesWindow, VoiceCallGreysVideoReception)
{
    window->GetCalls()->Control().AcceptAudioCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    tagRunItem run;
    run.calltype = PEER_CALL_VOICE;
    run.item.audiochannelid = 77;
    run.item.videochannelid = 78;
    static_cast<IPeerPacketTarget&>(*window).OnRunItem(run);
    CDlgRemote* remote = Panes().GetRemote();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetCallType(), 2);
    EXPECT_FALSE(remote->GetRecvVideo());
    const auto items = remote->MenuState();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].id, CDlgRemote::ID_MENU_RECV_VIDEO);
    EXPECT_FALSE(items[3].enabled);
    EXPECT_TRUE(items[2].enabled && items[2].checked);
    // The call menu: the voice item ticked, the media-file item open.
    const auto menu = window->GetCalls()->Control().CallMenu();
    EXPECT_TRUE(menu[0].checked);
    EXPECT_TRUE(menu[2].enabled && !menu[2].checked);
    // The window's release hangs up, telling the peer.
    host.calls.clear();
    window->OnPeerOffline();
    EXPECT_TRUE(Has(host.calls, "hangup voice 2"));
}

// Rows of shot (a screen grab of a status line) holding a pixel of its
// black text, counted over the text's part only.
std::vector<int> InkRows(const wxImage& shot, const CRect& text)
{
    std::vector<int> rows;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = text.left; x < std::min(text.right, shot.GetWidth()); ++x)
            if (shot.GetRed(x, y) < 100 && shot.GetGreen(x, y) < 100 && shot.GetBlue(x, y) < 100) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// How many rows the text of a status line covers when nothing cuts it: the
// same text in the line's own font on a tall white bitmap.
int WholeInkHeight(const CDlgAVStatus& status)
{
    wxBitmap bitmap(400, 60);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(status.GetFont());
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(status.GetStatusText(), 0, 20);
    }
    const std::vector<int> rows = InkRows(bitmap.ConvertToImage(), CRect(0, 0, 400, 60));
    return rows.empty() ? 0 : rows.back() - rows.front() + 1;
}

// In a voice call and in a video call (the camera's picture in the own
// pane, the peer's video window over the peer's pane) each pane shows its
// status line over its top 10 pixels: yellow, with the whole height of its
// text on the screen.
TEST_F(CallPanesWindow, StatusLinesShowInVoiceAndVideoCalls)
{
    for (const std::uint8_t type : {PEER_CALL_VOICE, PEER_CALL_VIDEO}) {
        const bool video = type == PEER_CALL_VIDEO;
        SCOPED_TRACE(video ? "video call" : "voice call");
        if (video) {
            window->OnVideoCallInvite();
            window->GetCalls()->Control().AcceptVideoCall();
        } else {
            window->GetCalls()->Control().AcceptAudioCall();
        }
        ASSERT_TRUE(WaitUntil(Settled()));
        tagRunItem run;
        run.calltype = type;
        run.item.audiochannelid = 77;
        run.item.videochannelid = 78;
        static_cast<IPeerPacketTarget&>(*window).OnRunItem(run);
        CDlgRemote* remote = Panes().GetRemote();
        CDlgLocalVideoMgr* local = Panes().GetLocal();
        ASSERT_TRUE(remote && local);
        if (video) {
            ASSERT_TRUE(WaitUntil([&] { return local->Video().IsVideoRunning(); }, 10000))
                << "the test camera did not start";
        }
        const std::pair<const char*, wxWindow*> panes[] = {{"Peer", remote}, {"Own", &local->Video()}};
        for (const auto& [who, pane] : panes) {
            SCOPED_TRACE(who);
            CDlgAVStatus* status = pane == remote ? remote->GetStatusLine() : local->Video().GetStatusLine();
            // The figures come with the pane's two-second timer.
            ASSERT_TRUE(WaitUntil([&] { return !status->GetStatusText().empty(); }, 10000));
            ASSERT_TRUE(WaitUntil(Settled()));
            EXPECT_TRUE(status->IsShownOnScreen());
            EXPECT_EQ(status->GetRect(), wxRect(0, 0, pane->GetClientSize().x, CDlgAVStatus::kHeight));
            // Nothing else of the pane lies over the line.
            for (wxWindow* child : pane->GetChildren()) {
                if (child != status && child->IsShown()) {
                    EXPECT_FALSE(child->GetRect().Intersects(status->GetRect()))
                        << "a child at " << child->GetRect().x << "," << child->GetRect().y
                        << " covers the status line";
                }
            }
            const CRect at = kvtest::ScreenRect(status);
            const std::string name = std::string("CallStatusLine") + (video ? "Video" : "Voice") + who;
            wxImage shot;
            int yellow = 0;
            const CRect text = status->TextRect();
            // The screen shows what the window drew once the X server has it.
            WaitUntil([&] {
                shot = GrabScreen(at);
                yellow = 0;
                for (int x = text.left; shot.IsOk() && x < std::min(text.right, shot.GetWidth()); ++x)
                    for (int y = 0; y < shot.GetHeight(); ++y)
                        yellow += shot.GetRed(x, y) > 200 && shot.GetGreen(x, y) > 200 && shot.GetBlue(x, y) < 60;
                return yellow * 2 > text.Width() * text.Height();
            });
            ASSERT_TRUE(shot.IsOk());
            shot.SaveFile(name + ".png", wxBITMAP_TYPE_PNG);
            EXPECT_GT(yellow * 2, text.Width() * text.Height()) << "the line is not yellow on the screen: " << name;
            const std::vector<int> ink = InkRows(shot, text);
            ASSERT_FALSE(ink.empty()) << "no text on the screen: " << name;
            EXPECT_EQ(ink.back() - ink.front() + 1, WholeInkHeight(*status)) << "the text is cut: " << name;
        }
        if (video) {
            // The camera's window takes the rows below the line, and the
            // whole pane while the user has the line hidden.
            CDlgLocalVideo& own = local->Video();
            const auto cameraRect = [&] {
                for (wxWindow* child : own.GetChildren())
                    if (child != own.GetStatusLine() && child->IsShown())
                        return child->GetRect();
                return wxRect();
            };
            const wxSize c = own.GetClientSize();
            EXPECT_EQ(cameraRect(), wxRect(0, CDlgAVStatus::kHeight, c.x, c.y - CDlgAVStatus::kHeight));
            own.RunMenuCommand(CDlgLocalVideo::ID_MENU_STATUS);
            EXPECT_FALSE(own.GetStatusLine()->IsShown());
            EXPECT_EQ(cameraRect(), wxRect(0, 0, c.x, c.y));
            own.RunMenuCommand(CDlgLocalVideo::ID_MENU_STATUS);
            EXPECT_EQ(cameraRect(), wxRect(0, CDlgAVStatus::kHeight, c.x, c.y - CDlgAVStatus::kHeight));
        }
        if (video)
            window->OnVideoCallHangup();
        else
            window->OnAudioCallHangup();
        ASSERT_TRUE(WaitUntil(Settled()));
        ASSERT_EQ(Panes().GetRemote(), nullptr);
    }
}

// The colleagues as the dialog lists and checks them, in tree order.
std::vector<std::string> Checked(wxTreeListCtrl* tree)
{
    std::vector<std::string> out;
    for (wxTreeListItem item = tree->GetFirstItem(); item.IsOk(); item = tree->GetNextItem(item))
        out.push_back(tree->GetItemText(item).ToStdString() +
                      (tree->GetCheckedState(item) == wxCHK_CHECKED ? " x" : ""));
    return out;
}

// The colour most of that window's pixels on the screen have: r, g or b for
// a clear red, green or blue, '?' otherwise.
char ColourOf(wxWindow* w)
{
    const wxPoint at = w->GetScreenPosition();
    const wxSize size = w->GetClientSize();
    const wxImage shot = GrabScreen(CRect(at.x, at.y, at.x + size.x, at.y + size.y));
    int counts[3] = {0, 0, 0};
    for (int x = 0; shot.IsOk() && x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y) {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            counts[0] += r > 180 && g < 60 && b < 60;
            counts[1] += g > 180 && r < 60 && b < 60;
            counts[2] += b > 180 && r < 60 && g < 60;
        }
    const int area = std::max(1, size.x * size.y);
    for (int i = 0; i < 3; ++i)
        if (counts[i] * 10 > area * 9)
            return "rgb"[i];
    return '?';
}

// Outside a call each person's pane shows the title strip and the person's
// picture under it; a call pane covers the peer's picture, the extra
// receivers rename the peer's strip, a new picture of the peer shows.
TEST_F(CallPanesWindow, TitleStripsAndPicturesOutsideACall)
{
    ASSERT_TRUE(WaitUntil(Settled()));
    CDlgSidePane* peer = window->GetRightPane()->GetRemote();
    CDlgSidePane* self = window->GetRightPane()->GetLocal();
    const auto title = [](CDlgSidePane* pane) {
        CCoolBarItem* item = pane->GetTitleBar().GetID(CDlgSidePane::ID_TITLE);
        return item ? item->m_sText : std::wstring(L"(no item)");
    };
    EXPECT_EQ(title(peer), L"对方形象");
    EXPECT_EQ(title(self), L"我的形象");
    for (CDlgSidePane* pane : {peer, self}) {
        ASSERT_NE(pane->GetTitleBar().GetBarWindow(), nullptr);
        EXPECT_EQ(pane->GetTitleBar().GetBarWindow()->GetRect(), wxRect(0, 0, pane->GetClientSize().x, 26));
        EXPECT_EQ(pane->GetArea()->GetRect(), wxRect(0, 26, pane->GetClientSize().x, pane->GetClientSize().y - 26));
    }
    EXPECT_TRUE(WaitUntil([&] { return ColourOf(peer->GetArea()) == 'r'; })) << ColourOf(peer->GetArea());
    EXPECT_TRUE(WaitUntil([&] { return ColourOf(self->GetArea()) == 'b'; })) << ColourOf(self->GetArea());

    window->OnAudioCallInvite();
    window->GetCalls()->Control().AcceptAudioCall();
    ASSERT_TRUE(WaitUntil(Settled()));
    ASSERT_NE(Panes().GetRemote(), nullptr);
    EXPECT_EQ(Panes().GetRemote()->GetParent(), peer->GetArea());
    EXPECT_TRUE(WaitUntil([&] { return ColourOf(peer->GetArea()) != 'r'; }));
    window->OnAudioCallHangup();
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(WaitUntil([&] { return ColourOf(peer->GetArea()) == 'r'; }));

    std::list<tagUserInfo> chosen{TestUser(3, L"carol", L"carol", 1)};
    window->ShowReceivers(chosen);
    EXPECT_EQ(title(peer), L"其他接收者");
    window->HideReceivers();
    EXPECT_EQ(title(peer), L"对方形象");

    wxImage green(40, 40);
    green.SetRGB(wxRect(0, 0, 40, 40), 0, 220, 0);
    const std::string path = folder.Path() + "/green.bmp";
    ASSERT_TRUE(green.SaveFile(path, wxBITMAP_TYPE_BMP));
    IDlgMsg& session = *window;
    session.SetPeerImage(wxString::FromUTF8(path).ToStdWstring());
    EXPECT_TRUE(WaitUntil([&] { return ColourOf(peer->GetArea()) == 'g'; })) << ColourOf(peer->GetArea());
    EXPECT_EQ(self->GetTitleText(), L"我的形象");
}

// The middle pixel of a picture of a list.
wxColour MiddleOf(wxImageList* list, int index)
{
    const wxImage image = list->GetBitmap(index).ConvertToImage();
    return wxColour(image.GetRed(image.GetWidth() / 2, image.GetHeight() - 3),
                    image.GetGreen(image.GetWidth() / 2, image.GetHeight() - 3),
                    image.GetBlue(image.GetWidth() / 2, image.GetHeight() - 3));
}

TEST_F(CallPanesWindow, ExtraReceiversDialogAndPane)
{
    // The window's program folder gets the pictures the build drew.
    const std::string bin = KV_SKIN_DIR "/../";
    wxFileName::Mkdir(wxString::FromUTF8(folder.Path() + "/Languages"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    for (const char* file : {"user_online.bmp", "user_offline.bmp"})
        ASSERT_TRUE(wxCopyFile(wxString::FromUTF8(bin + "Languages/" + file),
                               wxString::FromUTF8(folder.Path() + "/Languages/" + file)));
    {
        CDlgMultiUser dialog(window, host.GetContactTree(), 2, window->GetReceiverIds(),
                             wxString::FromUTF8(bin).ToStdWstring());
        ASSERT_TRUE(dialog.Create());
        // Groups with the folder pictures, closed and open, colleagues with
        // the user's.
        ASSERT_NE(dialog.GetTree()->GetImageList(), nullptr);
        EXPECT_EQ(dialog.GetTree()->GetImageList()->GetImageCount(), 3);
        EXPECT_EQ(dialog.GetTree()->GetImageList()->GetSize(), wxSize(20, 18));
        // The peer is never listed; a group's check checks its colleagues.
        EXPECT_EQ(Checked(dialog.GetTree()), (std::vector<std::string>{"friends", "carol", "dave", "work", "erin"}));
        dialog.CheckItem(0, -1, true);
        EXPECT_EQ(Checked(dialog.GetTree()),
                  (std::vector<std::string>{"friends x", "carol x", "dave x", "work", "erin"}));
        std::list<tagUserInfo> chosen = dialog.Choice().GetCheckedUsers();
        window->ShowReceivers(chosen);
        dialog.Destroy();
    }
    ASSERT_TRUE(WaitUntil(Settled()));
    ASSERT_TRUE(window->IsReceiversShown());
    EXPECT_EQ(window->GetReceiverIds(), (std::vector<std::uint32_t>{3, 4}));
    wxTreeCtrl* receivers = window->GetReceiversPane()->GetTree();
    EXPECT_EQ(receivers->GetChildrenCount(receivers->GetRootItem(), false), 2u);
    ASSERT_NE(receivers->GetImageList(), nullptr);
    ASSERT_EQ(receivers->GetImageList()->GetImageCount(), 2);
    EXPECT_EQ(receivers->GetImageList()->GetSize(), wxSize(22, 18));
    // On line a green person, off line a grey one; each receiver the first.
    const wxColour online = MiddleOf(receivers->GetImageList(), 0), offline = MiddleOf(receivers->GetImageList(), 1);
    EXPECT_GT(online.Green(), online.Red() + 60);
    EXPECT_LT(std::abs(offline.Green() - offline.Red()), 20);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = receivers->GetFirstChild(receivers->GetRootItem(), cookie); item.IsOk();
         item = receivers->GetNextChild(receivers->GetRootItem(), cookie))
        EXPECT_EQ(receivers->GetItemImage(item), 0);
    EXPECT_EQ(window->GetReceiversPane()->GetSize(), window->GetRightPane()->GetRemoteArea()->GetClientSize());
    {
        // Opened again: the current receivers come checked; an empty
        // choice removes the pane.
        CDlgMultiUser dialog(window, host.GetContactTree(), 2, window->GetReceiverIds());
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(Checked(dialog.GetTree()),
                  (std::vector<std::string>{"friends", "carol x", "dave x", "work", "erin"}));
        dialog.CheckItem(0, -1, false);
        EXPECT_TRUE(dialog.Choice().GetCheckedUsers().empty());
        dialog.Destroy();
    }
    window->HideReceivers();
    EXPECT_FALSE(window->IsReceiversShown());
    EXPECT_TRUE(window->GetReceiverIds().empty());
    // A list from the host shows too, and is taken.
    std::list<tagUserInfo> handed{TestUser(5, L"user", L"erin", 1)};
    window->AddReceivers(handed);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(window->GetReceiverIds(), (std::vector<std::uint32_t>{5}));
}

// The annotation frame: a board above a 45-pixel bar, laid out only with
// both; a null bar re-parents the board and lays out nothing.
TEST_F(CallPanesWindow, AnnotationFrameHoldsBoardAboveBar)
{
    auto* frame = new CDlgToolBar(window);
    frame->SetClientSize(400, 300);
    frame->Show();
    auto* board = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
    auto* bar = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
    EXPECT_EQ(frame->GetTitle(), L"注释工具条");
    frame->SetChildren(board, nullptr);
    EXPECT_EQ(board->GetParent(), frame);
    EXPECT_EQ(board->GetSize(), wxSize(10, 10));
    frame->SetChildren(board, bar);
    ASSERT_TRUE(WaitUntil(Settled()));
    const wxSize c = frame->GetClientSize();
    EXPECT_EQ(board->GetRect(), wxRect(0, 0, c.x, c.y - 45));
    EXPECT_EQ(bar->GetRect(), wxRect(0, c.y - 45, c.x, 45));
    frame->Destroy();
}

}  // namespace
