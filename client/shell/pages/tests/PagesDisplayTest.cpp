// The pages and dialogs on a real X server (Xvfb under ./test.sh), with
// openbox as the window manager. Each look is compared with its reference
// picture in tests/data; the shot is left as "<name>.actual.png" in the
// test's working folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "FakeOwner.h"
#include "base/TestClock.h"
#include "shell/DialogIEMini.h"
#include "shell/DlgIE1.h"
#include "shell/DlgImage.h"
#include "shell/DlgItems.h"
#include "shell/DlgNetwork.h"
#include "shell/DlgPhoneMini.h"
#include "shell/DlgPhoneUserID.h"
#include "shell/DlgRecordSetting.h"
#include "shell/DlgReg.h"
#include "shell/DlgSms.h"
#include "shell/DlgTabIE.h"
#include "shell/PageFile.h"
#include "shell/PageSetting.h"
#include "shell/PageSound.h"
#include "shell/PicPage.h"
#include "ini/ReplyFiles.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "ui/Gdi.h"
#include "ui/Screenshot.h"
#include "uibase/ListBoxST.h"
#include "uibase/PicStatic.h"
#include "uibase/TreePropSheet.h"
#include "uitest/DisplayTest.h"
#include "uitest/LoopbackWeb.h"
#include "webview/WebView.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// Builds the options for the shared GUI environment. The start hook sets the skin's base folder
// before LoadSkin, which is given just a file name, and the stop hook releases the skin while the
// GUI is still up.
kvtest::GuiOptions PagesGui()
{
    kvtest::GuiOptions o;
    o.programName = "shell_pages_display_tests";
    o.afterStart = [] {
        EnsureImageHandlers();
        InitSkin();
        SkinStore().SetBaseFolder(wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring());
        ASSERT_TRUE(LoadSkin(L"BlueStreak.xml", L""));
    };
    o.beforeStop = [] { UnInitSkin(); };
    return o;
}

// Registered during static initialization, so it is in place before the first test runs. The test
// framework takes ownership of the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(PagesGui()));

// Takes the picture of a window and compares it with the reference of that name. A failed
// assertion in here ends this helper but not the calling test, which goes on with its next line.
void Shoot(wxWindow* w, const std::string& name)
{
    ASSERT_TRUE(WaitUntil(Settled()));
    CRect rect;
    // The project's own top-level windows report their rectangle themselves; a plain toolkit frame
    // is measured by its client area, and a child window by its place on the screen.
    if (auto* top = dynamic_cast<CTopLevelWindow*>(w)) {
        rect = top->GetWindowRectScreen();
    } else if (w->IsTopLevel()) {
        // The inside only: whether the window manager's frame counts in a
        // window's rectangle depends on when it reported its size.
        const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
        const wxSize size = w->GetClientSize();
        rect = CRect(at.x, at.y, at.x + size.x, at.y + size.y);
    } else {
        const wxRect r = w->GetScreenRect();
        rect = CRect(r.x, r.y, r.x + r.width, r.y + r.height);
    }
    // When the variable is set, the shot takes in the surroundings: a window of 420 x 280 gives a
    // picture of 460 x 340. Such a shot has a different size from the reference taken without it.
    if (std::getenv("KV_SHOT_MARGIN"))
        rect = CRect(rect.left - 20, rect.top - 40, rect.right + 20, rect.bottom + 20);
    kvtest::ExpectMatchesReference(rect, KV_PAGES_TEST_DATA, name);
}

// The id must name a text control below parent, since the cast is not checked.
void Type(const wxWindow* parent, UINT id, const std::wstring& text)
{
    // SetValue sends the change notice a user's typing sends.
    static_cast<wxTextCtrl*>(GetDlgItem(parent, id))->SetValue(text);
}

// Does what a press of the control would do. Setting a value from code sends no command event for
// check boxes and radio buttons, so the event is built and sent by hand after the state has
// changed, the order in which a handler sees it for a real click.
void Click(const wxWindow* parent, UINT id)
{
    wxWindow* w = GetDlgItem(parent, id);
    ASSERT_NE(w, nullptr) << id;
    if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
        check->SetValue(!check->GetValue());
        wxCommandEvent ev(wxEVT_CHECKBOX, w->GetId());
        // Handlers may read the new state from the event instead of from the control, so it
        // carries the value just set.
        ev.SetInt(check->GetValue());
        ev.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(ev);
        return;
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
        // Checking one radio button makes the toolkit clear the others of its group, so the helper
        // does not have to.
        radio->SetValue(true);
        wxCommandEvent ev(wxEVT_RADIOBUTTON, w->GetId());
        ev.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(ev);
        return;
    }
    wxCommandEvent ev(wxEVT_BUTTON, w->GetId());
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

void Choose(const wxWindow* parent, UINT id, int index)
{
    auto* c = static_cast<wxChoice*>(GetDlgItem(parent, id));
    // SetSelection sends no event either, so a page would not learn of the new choice without the
    // one sent below.
    c->SetSelection(index);
    wxCommandEvent ev(wxEVT_CHOICE, c->GetId());
    ev.SetInt(index);
    ev.SetEventObject(c);
    c->GetEventHandler()->ProcessEvent(ev);
}

// The options sheet as the main window builds it, with the pages in their
// order.
class OptionsSheet : public ::testing::Test {
protected:
    // The settings and files are prepared first, because the pages are built from them and show
    // them from the start.
    void SetUp() override
    {
        CShellSettings& s = owner.settings;
        s.serverIP = L"127.0.0.1";
        s.serverPort = 26500;
        s.reconnectInterval = 30;
        s.audioMTType = 1;
        s.videoMTType = 0;
        s.dataMTType = 7;  // no such mode: no button of the medium is checked
        s.kvcPath = L"/home/user/录像/单路";
        s.kvrPath = L"/home/user/录像/会议";
        s.localGrabPath = L"/home/user/拍照";
        s.receiveFilePath = L"/home/user/接收文件";
        s.shareFilePath = L"/home/user/共享文件";
        s.soundMsg = L"sound/msg.wav";
        s.enableSound = true;
        s.enableSoundMsg = true;
        s.enableAutoReply = true;
        // The default replies go to disk here; ReplyPage counts on finding exactly four quick
        // ones.
        WriteReplyFile(owner.folder.Wide() + kQuickReplyFile, L"QuikReply", DefaultQuickReplies());
        WriteReplyFile(owner.folder.Wide() + kAutoReplyFile, L"AutoReply", DefaultAutoReplies());
        std::filesystem::create_directories(owner.folder.Path() / "pics");
        // A 48 x 48 picture with a 24 x 24 square in its middle. It is the single file in the
        // folder, which PicturePage relies on.
        wxImage face(48, 48);
        face.SetRGB(wxRect(0, 0, 48, 48), 60, 130, 200);
        face.SetRGB(wxRect(12, 12, 24, 24), 250, 220, 60);
        face.SaveFile((owner.folder.Path() / "pics/face.png").string(), wxBITMAP_TYPE_PNG);

        sheet = new TreePropSheet::CTreePropSheet(L"选项");
        // Stands in for the folder dialog. It reads chosenFolder at the moment of the click, so a
        // test can change the answer between clicks, and an empty folder counts as a cancelled
        // dialog.
        auto chooser = [this](wxWindow*, const std::wstring&, std::wstring& chosen) {
            chosen = chosenFolder;
            return !chosenFolder.empty();
        };
        network = new CDlgNetwork(207, owner);
        record = new CDlgRecordSetting(207, owner, chooser);
        files = new CPageFile(207, owner, chooser);
        replies = new CPageSetting(207, owner);
        sounds = new CPageSound(207, owner, player, [](wxWindow*, std::wstring& c) {
            c = L"/usr/share/sounds/ask.wav";
            return true;
        });
        picture = new CPicPage(207, owner);
        // The order of this list is the order of the pages in the sheet, which the reference
        // pictures show.
        for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{network, record, files, replies, sounds, picture})
            sheet->AddPage(p);
        ASSERT_TRUE(sheet->CreateSheet());
        sheet->Move(40, 40);
        sheet->Show();
        ASSERT_TRUE(WaitUntil([this] { return sheet->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The pages were handed owner and player, which are members of this fixture, so the sheet
        // has to be gone before they are destroyed. Waiting afterwards lets the toolkit finish the
        // deletion.
        sheet->Destroy();
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    void ShowPage(CPropertyPage* page)
    {
        ASSERT_TRUE(sheet->SetActivePage(page));
        EXPECT_TRUE(WaitUntil(Settled()));
    }

    FakeOwner owner;
    // A device that does not exist lets the play button be pressed without any sound output.
    CSoundPlayer player{"kv_no_such_device"};
    std::wstring chosenFolder;
    TreePropSheet::CTreePropSheet* sheet = nullptr;
    CDlgNetwork* network = nullptr;
    CDlgRecordSetting* record = nullptr;
    CPageFile* files = nullptr;
    CPageSetting* replies = nullptr;
    CPageSound* sounds = nullptr;
    CPicPage* picture = nullptr;
};

// The sound page's chooser of a wave file is titled as the system's own.
TEST_F(OptionsSheet, TheSoundPagesChooserIsTitledOpen)
{
    std::wstring chosen;
    // The inner expectation runs while the dialog is up: a chooser that ends without a file
    // returns false.
    EXPECT_EQ(kvtest::TitleOfFileChooser([&] { EXPECT_FALSE(CPageSound::ChooseWaveFile(sounds, chosen)); }),
              std::optional<std::wstring>(L"打开"));
}

TEST_F(OptionsSheet, NetworkPage)
{
    ShowPage(network);
    Shoot(sheet, "NetworkPage");
    EXPECT_EQ(GetItemText(network, CDlgNetwork::IDC_SERVER_PORT), L"26500");
    EXPECT_TRUE(IsItemChecked(network, CDlgNetwork::IDC_AUDIO_TCP));
    EXPECT_TRUE(IsItemChecked(network, CDlgNetwork::IDC_VIDEO_UDP));
    for (UINT id : {CDlgNetwork::IDC_DATA_TCP, CDlgNetwork::IDC_DATA_UDP, CDlgNetwork::IDC_DATA_AUTO})
        EXPECT_FALSE(IsItemChecked(network, id)) << id;
    EXPECT_FALSE(GetDlgItem(network, CDlgNetwork::IDC_PROXY_IP)->IsEnabled());

    // One medium's buttons stay exclusive; the others keep theirs.
    Click(network, CDlgNetwork::IDC_AUDIO_AUTO);
    EXPECT_TRUE(IsItemChecked(network, CDlgNetwork::IDC_AUDIO_AUTO));
    EXPECT_FALSE(IsItemChecked(network, CDlgNetwork::IDC_AUDIO_TCP));
    EXPECT_TRUE(IsItemChecked(network, CDlgNetwork::IDC_VIDEO_UDP));
    EXPECT_TRUE(network->IsModified());

    // Index 1 is the HTTP proxy, which needs an address and so enables the fields; index 3 below
    // is the tunnel, which turns them off again.
    Choose(network, CDlgNetwork::IDC_PROXY_TYPE, 1);
    EXPECT_TRUE(GetDlgItem(network, CDlgNetwork::IDC_PROXY_IP)->IsEnabled());
    Choose(network, CDlgNetwork::IDC_PROXY_TYPE, 3);
    EXPECT_FALSE(GetDlgItem(network, CDlgNetwork::IDC_PROXY_PASSWORD)->IsEnabled());
    EXPECT_TRUE(static_cast<wxTextCtrl*>(GetDlgItem(network, CDlgNetwork::IDC_PROXY_PASSWORD))->IsSingleLine());

    Type(network, CDlgNetwork::IDC_SERVER_PORT, L"0");
    // Port 0 is refused with a message and the page stays as it is, so the corrected port can be
    // applied right after.
    EXPECT_FALSE(network->OnApply());
    EXPECT_EQ(owner.LastMessage(), L"登陆服务器参数不正确");
    Type(network, CDlgNetwork::IDC_SERVER_PORT, L"65535");
    EXPECT_TRUE(network->OnApply());
    EXPECT_EQ(owner.settings.serverPort, 65535);
    // The tunnel was stored although no proxy address was entered, because its fields are not
    // checked.
    EXPECT_EQ(owner.settings.proxyType, 3);
    // The automatic mode clicked above is stored as 2.
    EXPECT_EQ(owner.settings.audioMTType, 2);
    EXPECT_EQ(owner.settings.dataMTType, 7);  // unchecked: kept

    // The test of an HTTP tunnel says it cannot connect.
    network->OnTest();
    ASSERT_FALSE(owner.notices.empty());
    EXPECT_EQ(owner.notices.back(), L"HTTP Tunnel 代理方式无法连接");
    // A tunnel is turned down before a test starts, so the button must not be left disabled.
    EXPECT_TRUE(GetDlgItem(network, CDlgNetwork::IDC_TEST)->IsEnabled());
}

TEST_F(OptionsSheet, NetworkPageTestDisablesTheButtonUntilTheResult)
{
    ShowPage(network);
    Choose(network, CDlgNetwork::IDC_PROXY_TYPE, 0);
    Type(network, CDlgNetwork::IDC_SERVER_PORT, L"1");  // nobody listens there
    network->OnTest();
    EXPECT_TRUE(network->IsTestRunning());
    EXPECT_FALSE(GetDlgItem(network, CDlgNetwork::IDC_TEST)->IsEnabled());
    network->OnTest();  // a second press starts nothing
    // The fixture has no driven clock, so the result is simply waited for. The 50 rounds of 100
    // keep a missing result from hanging the run.
    for (int i = 0; i < 50 && owner.notices.empty(); ++i) {
        owner.loop.RunUntil([&] { return !owner.notices.empty(); }, 100);
    }
    // One notice after two presses shows that the second did not start a test of its own.
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0], L"连接失败");
    EXPECT_TRUE(GetDlgItem(network, CDlgNetwork::IDC_TEST)->IsEnabled());
}

TEST_F(OptionsSheet, RecordAndFilePages)
{
    ShowPage(record);
    Shoot(sheet, "RecordSettingPage");
    EXPECT_EQ(GetItemText(record, CDlgRecordSetting::IDC_KVR), L"/home/user/录像/会议");
    // An emptied folder is refused, and the page keeps its state so that browsing can fill the
    // field again.
    Type(record, CDlgRecordSetting::IDC_KVR, L"");
    EXPECT_FALSE(record->OnApply());
    EXPECT_EQ(owner.LastMessage(), L"会议室录像保存路径不能为空");
    // Set before the click, since the chooser reads it when the button is pressed.
    chosenFolder = L"/tmp/会议录像";
    Click(record, CDlgRecordSetting::IDC_BROWSE_KVR);
    EXPECT_EQ(GetItemText(record, CDlgRecordSetting::IDC_KVR), L"/tmp/会议录像");
    EXPECT_TRUE(record->OnApply());
    EXPECT_EQ(owner.settings.kvrPath, L"/tmp/会议录像");

    ShowPage(files);
    Shoot(sheet, "FilePage");
    chosenFolder = L"/tmp/接收";
    Click(files, CPageFile::IDC_CHANGE_RECEIVE);
    EXPECT_TRUE(files->OnApply());
    EXPECT_EQ(owner.settings.receiveFilePath, L"/tmp/接收");
}

TEST_F(OptionsSheet, ReplyPage)
{
    ShowPage(replies);
    Shoot(sheet, "ReplyPage");
    auto* quick = static_cast<wxChoice*>(GetDlgItem(replies, CPageSetting::IDC_QUICK_LIST));
    // The list shows the numbers of the replies, not their text: four entries, the last labelled
    // 4. The text of the chosen one stands in the field beside it.
    EXPECT_EQ(quick->GetCount(), 4u);
    EXPECT_EQ(quick->GetString(3), L"4");
    EXPECT_EQ(GetItemText(replies, CPageSetting::IDC_QUICK_TEXT), L"哦");
    Choose(replies, CPageSetting::IDC_QUICK_LIST, 2);
    EXPECT_EQ(GetItemText(replies, CPageSetting::IDC_QUICK_TEXT), L"你好！");

    // 50 characters fit, the 51st does not.
    Type(replies, CPageSetting::IDC_QUICK_TEXT, std::wstring(51, L'字'));
    EXPECT_EQ(GetItemText(replies, CPageSetting::IDC_QUICK_TEXT), std::wstring(50, L'字'));
    Click(replies, CPageSetting::IDC_QUICK_ADD);
    // The added reply goes to the end and becomes the selection, index 4 of 5.
    EXPECT_EQ(quick->GetCount(), 5u);
    EXPECT_EQ(quick->GetSelection(), 4);

    Click(replies, CPageSetting::IDC_AUTO_SWITCH);
    EXPECT_FALSE(GetDlgItem(replies, CPageSetting::IDC_AUTO_TEXT)->IsEnabled());
    EXPECT_FALSE(GetDlgItem(replies, CPageSetting::IDC_AUTO_ADD)->IsEnabled());
    Shoot(sheet, "ReplyPageAutoOff");
    // The switch has greyed the fields on the page, but the setting must not change before
    // OnApply.
    EXPECT_TRUE(owner.settings.enableAutoReply);
    EXPECT_TRUE(replies->OnApply());
    EXPECT_FALSE(owner.settings.enableAutoReply);
    // The file is read back from disk, where the last entry has to be the 50 characters that fit.
    EXPECT_EQ(ReadReplyFile(owner.folder.Wide() + kQuickReplyFile, L"QuikReply").back(), std::wstring(50, L'字'));
}

TEST_F(OptionsSheet, SoundPage)
{
    ShowPage(sounds);
    Shoot(sheet, "SoundPage");
    // Index 3 is the user message sound and index 2 the inquiry sound, the order given by
    // CSoundSettings.
    Choose(sounds, CPageSound::IDC_SOUND_LIST, 3);
    EXPECT_EQ(GetItemText(sounds, CPageSound::IDC_FILE), L"sound/msg.wav");
    EXPECT_TRUE(IsItemChecked(sounds, CPageSound::IDC_SOUND_ENABLE));
    Choose(sounds, CPageSound::IDC_SOUND_LIST, 2);
    Click(sounds, CPageSound::IDC_BROWSE);
    EXPECT_EQ(GetItemText(sounds, CPageSound::IDC_FILE), L"/usr/share/sounds/ask.wav");
    Click(sounds, CPageSound::IDC_PLAY);  // returns at once; nothing to hear here
    Click(sounds, CPageSound::IDC_SOUND_ON);
    // With the master switch off, the other controls of the page are disabled as well.
    for (UINT id : {CPageSound::IDC_SOUND_LIST, CPageSound::IDC_FILE, CPageSound::IDC_PLAY, CPageSound::IDC_BROWSE,
                    CPageSound::IDC_SOUND_ENABLE})
        EXPECT_FALSE(GetDlgItem(sounds, id)->IsEnabled()) << id;
    Shoot(sheet, "SoundPageOff");
    EXPECT_TRUE(sounds->OnApply());
    EXPECT_FALSE(owner.settings.enableSound);
    EXPECT_EQ(owner.settings.soundAsk, L"/usr/share/sounds/ask.wav");
    // Switching the sound off must not cost the user the files and flags of the single sounds, so
    // both are still there after applying.
    EXPECT_EQ(owner.settings.soundMsg, L"sound/msg.wav");
    EXPECT_TRUE(owner.settings.enableSoundMsg);
}

TEST_F(OptionsSheet, PicturePage)
{
    ShowPage(picture);
    Shoot(sheet, "PicturePage");
    ASSERT_EQ(picture->PictureList()->GetCount(), 1);
    EXPECT_EQ(picture->Model().PictureName(), L"face.png");
    EXPECT_TRUE(picture->Preview()->HasImage());
    // The message manager takes no PNG: the user is told, the page keeps
    // the choice and stays modified.
    owner.pictureTaken = false;
    // A refusal by the owner makes OnApply fail, which leaves the page open to another choice.
    EXPECT_FALSE(picture->OnApply());
    ASSERT_EQ(owner.pictures.size(), 1u);
    EXPECT_EQ(owner.pictures[0], owner.folder.Wide() + L"pics/face.png");
    EXPECT_EQ(owner.LastMessage(), CPictureSettings::kRefusedPicture);
    EXPECT_EQ(picture->Model().PictureName(), L"face.png");
    EXPECT_TRUE(picture->Model().IsModified());
    EXPECT_EQ(picture->PictureList()->GetCount(), 1);
    owner.pictureTaken = true;
    EXPECT_TRUE(picture->OnApply());
    // The second attempt asks the owner again, because the refusal left the page modified.
    ASSERT_EQ(owner.pictures.size(), 2u);
    EXPECT_FALSE(picture->Model().IsModified());

    // Removing the only picture reports no selection: applying clears it.
    picture->OnDelete();
    EXPECT_EQ(picture->Model().PictureName(), L"");
    EXPECT_FALSE(picture->Preview()->HasImage());
    EXPECT_TRUE(picture->OnApply());
    // An empty path is how the owner is told that there is no picture any more.
    EXPECT_EQ(owner.pictures.back(), L"");
}

// Creates, places and shows a dialog, then waits until it is really on the screen, so that a shot
// taken next does not catch it half mapped. The fixed position keeps a second dialog apart from
// the first when a test gives it another one.
template <class Dialog>
void ShowDialog(Dialog* dlg, int x = 80, int y = 80)
{
    dlg->Create();
    dlg->Move(x, y);
    dlg->Show();
    ASSERT_TRUE(WaitUntil([dlg] { return dlg->IsShownOnScreen(); }));
}

TEST(Dialogs, Registration)
{
    FakeOwner owner;
    // Made with new because Destroy, further down, deletes it; a dialog on the stack would be
    // destroyed twice.
    auto* dlg = new CDlgReg(owner, nullptr);
    ShowDialog(dlg);
    Shoot(dlg, "RegistrationDialog");
    wxWindow* c = dlg->GetClientPanel();
    // A slash is among the characters an account may not contain, so nothing is registered yet.
    Type(c, CDlgReg::IDC_ACCOUNT, L"a/b");
    EXPECT_FALSE(dlg->OnOK());
    EXPECT_EQ(owner.LastMessage(), L"帐号包含非法字符");
    // Spaces at both ends are dropped and the one inside is kept, as the registered name shows.
    Type(c, CDlgReg::IDC_ACCOUNT, L" zhang san ");
    Type(c, CDlgReg::IDC_PASSWORD, L"pw");
    // The comparison of the two passwords respects case, so this pair is refused.
    Type(c, CDlgReg::IDC_CONFIRM, L"PW");
    EXPECT_FALSE(dlg->OnOK());
    EXPECT_EQ(owner.LastMessage(), L"两次输入的密码不一致，请重新输入");
    // The trailing space is trimmed before comparing, so this pair matches.
    Type(c, CDlgReg::IDC_CONFIRM, L"pw ");
    Type(c, CDlgReg::IDC_MOBILE, L"13900000000");
    EXPECT_TRUE(dlg->OnOK());
    ASSERT_EQ(owner.registrations.size(), 1u);
    EXPECT_EQ(owner.registrations[0].username, "zhang san");
    EXPECT_EQ(owner.registrations[0].password, "pw");
    EXPECT_EQ(owner.registrations[0].mobile, "13900000000");
    // The dialog refers to owner, a local of this test, so it is destroyed and the toolkit given
    // time to finish before the test returns.
    dlg->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

TEST(Dialogs, Sms)
{
    FakeOwner owner;
    auto* dlg = new CDlgSms(owner, nullptr);
    ShowDialog(dlg);
    wxWindow* c = dlg->GetClientPanel();
    // One character more than the 70 that fit; the text is cut, not refused.
    Type(c, CDlgSms::IDC_TEXT, std::wstring(71, L'信'));
    EXPECT_EQ(GetItemText(c, CDlgSms::IDC_TEXT).size(), 70u);
    Shoot(dlg, "SmsDialog");
    // The user name is missing, and that is reported before any sending is tried.
    dlg->OnSend();
    EXPECT_EQ(owner.LastMessage(), L"请输入用户名");
    Type(c, CDlgSms::IDC_USER, L"gw");
    Type(c, CDlgSms::IDC_MOBILE, L"13800000000");
    dlg->OnSend();
    EXPECT_EQ(owner.LastMessage(), L"-4: 短信网关客户端不可用");
    // The dialog keeps what was typed.
    EXPECT_EQ(GetItemText(c, CDlgSms::IDC_MOBILE), L"13800000000");
    EXPECT_TRUE(dlg->IsShown());
    dlg->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

// The main window runs the SMS dialog modally on its own stack: whichever
// close box ends it, the dialog is only hidden, the toolkit never deletes
// it, and the program goes on.
TEST(Dialogs, SmsModalEndsByEachCloseBox)
{
    struct Case {
        const char* name;
        std::function<void(CDlgSms&)> close;
    };
    const Case cases[] = {
        {"its own close box", [](CDlgSms& d) { d.PostSysCommand(SC_CLOSE); }},
        {"the window manager's", [](CDlgSms& d) { kvtest::CloseByWindowManager(&d); }},
        {"both, one after the other",
         [](CDlgSms& d) {
             // The second close arrives when the first is already under way or done, and must
             // neither fail nor change the result.
             d.PostSysCommand(SC_CLOSE);
             kvtest::CloseByWindowManager(&d);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        CDlgSms dlg(owner, nullptr);
        bool placed = false;
        // DoModal blocks, so the closing has to be queued beforehand and runs inside its loop.
        dlg.CallAfter([&] {
            // A close sent before the window manager has taken over the window could get lost, so
            // the placing is awaited first.
            placed = WaitUntil(kvtest::Placed(&dlg), 10000);
            c.close(dlg);
        });
        // Ends a loop that no close reached, so that a failure is reported.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndDialog(-1); });
        // Twenty seconds leave room for the ten that placing may take, so the timer does not cut
        // short a slow but working close.
        guard.StartOnce(20000);
        // The guard would end the loop with -1, so IDCANCEL shows that the close box did it.
        EXPECT_EQ(dlg.DoModal(), static_cast<int>(IDCANCEL));
        guard.Stop();
        EXPECT_TRUE(placed);
        EXPECT_FALSE(dlg.IsShown());
        // The toolkit's idle turns, where a window it took as its own would
        // be deleted.
        ASSERT_TRUE(WaitUntil(Settled()));
        wxTheApp->ProcessIdle();
        EXPECT_FALSE(dlg.IsBeingDeleted());
    }
}

TEST(Dialogs, PhoneWindowAndUserIdPrompt)
{
    FakeOwner owner;
    std::uint32_t answer = 1005;
    // This callback replaces the prompt for a user id, so the call can be made without a second
    // window.
    auto* phone = new CDlgPhoneMini(owner, nullptr, [&](std::uint32_t& id) {
        id = answer;
        return true;
    });
    ShowDialog(phone);
    Shoot(phone, "PhoneWindow");
    phone->OnCall();
    EXPECT_EQ(owner.calls, std::vector<std::uint32_t>{1005});

    auto* prompt = new CDlgPhoneUserID(owner, nullptr);
    ShowDialog(prompt, 400, 80);
    Shoot(prompt, "PhoneUserIdPrompt");
    // The smallest number with ten digits is just over the limit; 999999999 below is the largest
    // id accepted.
    Type(prompt->GetClientPanel(), CDlgPhoneUserID::IDC_USER_ID, L"1000000000");
    EXPECT_FALSE(prompt->OnOK());
    EXPECT_FALSE(owner.LastMessage().empty());
    Type(prompt->GetClientPanel(), CDlgPhoneUserID::IDC_USER_ID, L"999999999");
    EXPECT_TRUE(prompt->OnOK());
    EXPECT_EQ(prompt->GetUserId(), 999999999u);
    prompt->Destroy();
    phone->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

TEST(Dialogs, UserIdRange)
{
    // Spaces around the number are ignored and 0 is a valid id, so an empty field has to be told
    // apart from it by the result, not by the id. A negative number, trailing letters or too many
    // digits are refused with a message.
    const struct {
        const wchar_t* text;
        bool ok;
        std::uint32_t id;
    } rows[] = {{L"0", true, 0},
                {L"42", true, 42},
                {L" 7 ", true, 7},
                {L"999999999", true, 999999999},
                {L"1000000000", false, 0},
                {L"-1", false, 0},
                {L"", false, 0},
                {L"12a", false, 0},
                {L"99999999999999", false, 0}};
    for (const auto& r : rows) {
        std::uint32_t id = 0;
        std::wstring message;
        EXPECT_EQ(ParseCallUserId(r.text, id, message), r.ok) << wxString(r.text);
        if (r.ok)
            EXPECT_EQ(id, r.id);
        else
            EXPECT_FALSE(message.empty());
    }
}

TEST(Dialogs, PictureView)
{
    ScratchAppFolder folder;
    // Red above and blue below, in a shape unlike the view's, so that both the direction and the
    // stretching can be seen in the shot.
    wxImage tall(20, 80);
    tall.SetRGB(wxRect(0, 0, 20, 80), 200, 40, 40);
    tall.SetRGB(wxRect(0, 40, 20, 40), 40, 40, 200);
    tall.SaveFile((folder.Path() / "tall.png").string(), wxBITMAP_TYPE_PNG);
    folder.Write("text.png", "this is no picture");

    auto* frame = new wxFrame(nullptr, wxID_ANY, L"picture", wxPoint(80, 80), wxSize(240, 200));
    int clicks = 0;
    frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& ev) {
        // The view announces a click as a button event with this id, which reaches the frame as
        // its parent.
        if (ev.GetId() == CDlgImage::WM_IMAGE_CLICKED)
            ++clicks;
    });
    auto* view = new CDlgImage(frame, wxPoint(0, 0), wxSize(160, 120));
    frame->Show();
    ASSERT_TRUE(WaitUntil([frame] { return frame->IsShownOnScreen(); }));

    // A file that is no picture leaves the view empty, yet a click on it must still be reported.
    EXPECT_FALSE(view->LoadImageFile(folder.Wide() + L"text.png"));
    EXPECT_TRUE(view->Picture().IsEmpty());
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    view->GetEventHandler()->ProcessEvent(down);
    EXPECT_TRUE(WaitUntil([&] { return clicks == 1; }, 2000));

    ASSERT_TRUE(view->LoadImageFile(folder.Wide() + L"tall.png"));
    // 20 x 80 pixels at 96 dots per inch.
    EXPECT_EQ(view->Picture().WidthHimetric(), 529);
    // An inch has 2540 of these units: 20 x 2540 / 96 = 529.2 and 80 x 2540 / 96 = 2116.7, rounded
    // to 529 and 2117.
    EXPECT_EQ(view->Picture().HeightHimetric(), 2117);
    ASSERT_TRUE(WaitUntil(Settled()));
    Shoot(view, "PictureView");
    // Stretched over the whole view whatever its own proportions: red on top,
    // blue below, edge to edge.
    const wxRect r = view->GetScreenRect();
    const wxImage shot = GrabScreen(CRect(r.x, r.y, r.x + r.width, r.y + r.height));
    ASSERT_TRUE(shot.IsOk());
    // The view is 160 x 120, so the colours meet at y = 60, and the points lie 2 pixels from its
    // side edges. With its own proportions the picture would be 120 x 20 / 80 = 30 wide and could
    // not reach both edges.
    EXPECT_GT(shot.GetRed(2, 10), 150);
    EXPECT_GT(shot.GetRed(157, 10), 150);
    EXPECT_GT(shot.GetBlue(157, 110), 150);
    frame->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

using kvtest::LoopbackWeb;

bool WebEngineAvailable()
{
    return kvweb::EngineAvailable();
}

TEST(WebPanes, TabPaneLoadsOncePerCompletedNavigation)
{
    if (!WebEngineAvailable())
        GTEST_SKIP() << "no web engine";
    LoopbackWeb web;
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"tab", wxPoint(60, 60), wxSize(420, 300));
    // The inside is photographed: its size must not depend on whether a
    // window manager frames the window.
    frame->SetClientSize(420, 280);
    auto* pane = new CDlgTabIE(frame);
    frame->Show();
    ASSERT_TRUE(WaitUntil([frame] { return frame->IsShownOnScreen(); }));
    // No browser before the first page is asked for.
    EXPECT_EQ(pane->Pane().Browser(), nullptr);

    const std::wstring url = web.Url("/page");
    EXPECT_TRUE(pane->Navigate(url));
    ASSERT_NE(pane->Pane().Browser(), nullptr);
    EXPECT_FALSE(pane->Navigate(url));  // still loading: not restarted
    // Both conditions are needed before the counts below are read: the navigation has ended and
    // the pane has noted the load.
    ASSERT_TRUE(
        WaitUntil([&] { return pane->Pane().Navigator().IsCompleted() && pane->Pane().LoadedCount() >= 1; }, 15000));
    // Two calls but a single request at the server, so the call made while loading did not start
    // over.
    EXPECT_EQ(web.PageRequests(), 1);
    Shoot(frame, "TabWebPane");

    // The same page asked for after it completed loads again.
    EXPECT_TRUE(pane->Navigate(url));
    ASSERT_TRUE(WaitUntil([&] { return web.PageRequests() == 2; }, 15000));
    // The browser fills the pane with its border just outside.
    const wxRect b = pane->Pane().Browser()->Window()->GetRect();
    EXPECT_EQ(b.x, -2);
    EXPECT_EQ(b.y, -2);
    // The left edge lies at -2 and the width is 2 more than the pane's, so for a pane 420 wide the
    // right edge comes to -2 + 422 = 420.
    EXPECT_EQ(b.width, pane->GetClientSize().x + 2);
    frame->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

TEST(WebPanes, OfficePaneNeverReloadsTheSamePage)
{
    if (!WebEngineAvailable())
        GTEST_SKIP() << "no web engine";
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"office", wxPoint(60, 60), wxSize(420, 300));
    // The inside is photographed: its size must not depend on whether a
    // window manager frames the window.
    frame->SetClientSize(420, 280);
    auto* pane = new CDlgIE1(frame);
    frame->Show();
    ASSERT_TRUE(WaitUntil([frame] { return frame->IsShownOnScreen(); }));
    const std::wstring url = CDlgIE1::OfficePageUrl(wxString::FromUTF8(KV_BIN_DIR "/").ToStdWstring());
    EXPECT_TRUE(pane->Navigate(url));
    ASSERT_TRUE(WaitUntil([&] { return pane->Pane().LoadedCount() >= 1; }, 15000));
    // The tab pane would load a completed page again; this one refuses the same address even after
    // it has loaded.
    EXPECT_FALSE(pane->Navigate(url));
    EXPECT_EQ(pane->Pane().NavigationCount(), 1);
    ASSERT_TRUE(WaitUntil(Settled()));
    Shoot(frame, "OfficeWebPane");
    frame->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

TEST(WebPanes, MiniPageShowsTwentySecondsAfterNavigating)
{
    // Declared before the loop, so the loop and the dialog's timer work on the driven clock from
    // the start.
    CTestClock clock;
    CHeadlessLoop loop;
    LoopbackWeb web;
    auto* mini = new CDialogIEMini(nullptr, loop);
    mini->Move(100, 100);
    mini->ShowPage(web.Url("/page"));
    mini->ShowPage(web.Url("/page"));  // one navigation, one timer
    // The second ShowPage for the same address must not navigate again or put off the moment of
    // showing.
    EXPECT_EQ(mini->Pane()->NavigationCount(), 1);
    EXPECT_FALSE(mini->IsShown());
    // One step short of twenty seconds the window is still hidden; the single step after it makes
    // 19999 + 1 = 20000 and shows it.
    clock.Advance(19999);
    loop.RunPending();
    EXPECT_FALSE(mini->IsShown());
    clock.Advance(1);
    loop.RunPending();
    EXPECT_TRUE(mini->IsShown());
    ASSERT_TRUE(WaitUntil([mini] { return mini->IsShownOnScreen(); }));
    if (WebEngineAvailable())
        WaitUntil([mini] { return mini->Pane()->LoadedCount() >= 1; }, 15000);
    Shoot(mini, "MiniHomePage");

    // Escape does not close it; closing hides it.
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    mini->GetEventHandler()->ProcessEvent(esc);
    EXPECT_TRUE(mini->IsShown());
    // Close hides the window without deleting it, so the pointer may still be used until Destroy.
    mini->Close();
    EXPECT_FALSE(mini->IsShown());
    mini->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}

}  // namespace
