// The title panel and the tab bar on a real X server (Xvfb under ./test.sh):
// screenshots in both skins and languages against reference pictures, the
// presence menu's requests, the plug-in buttons and the tab selection.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>

#include "RecordingNotify.h"
#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "frame/MainWindowPaint.h"
#include "frame/PresenceMenu.h"
#include "frame/SkinCommands.h"
#include "shell/LoginRules.h"
#include "ini/ReplyFiles.h"
#include "shell/TabButton.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "standin/StandinHarness.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"

namespace fs = std::filesystem;

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// A program folder of the test's own: the built pictures, skin (with the
// title panel's watermarks) and the shipped language files.
fs::path ProgramFolder()
{
    // The static's initialiser runs once, on the first call, and later calls return the same path.
    // The process id in the name keeps parallel runs apart, and the remove_all clears what an
    // earlier process with the same id left behind.
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / ("kv-frame-display-" + std::to_string(getpid()));
        fs::remove_all(dir);
        const fs::path bin = KV_FRAME_BIN;
        fs::create_directories(dir / "Languages");
        fs::copy(bin / "Skins", dir / "Skins", fs::copy_options::recursive);
        fs::copy(bin / "VUVIVITAB", dir / "VUVIVITAB", fs::copy_options::recursive);
        fs::copy_file(bin / "Languages" / "user_picture.bmp", dir / "Languages" / "user_picture.bmp");
        for (const char* lang : {"default-chs.xml", "default-en.xml", "default-jp.xml"})
            fs::copy_file(bin / "Languages" / lang, dir / "Languages" / lang);
        return dir;
    }();
    return folder;
}

kvtest::GuiOptions FrameGui()
{
    kvtest::GuiOptions o;
    o.programName = "shell_frame_display_tests";
    // The reference pictures are of the bare panels, taken without one.
    o.startWindowManager = false;
    // The base folder ends in a slash because the tests load skins by relative names such as
    // Languages/default-chs.xml. Calling ProgramFolder here also creates the folder before the
    // first test.
    o.afterStart = [] {
        InitSkin();
        SkinStore().SetBaseFolder(ProgramFolder().wstring() + L"/");
    };
    o.beforeStop = [] {
        UnInitSkin();
        fs::remove_all(ProgramFolder());
    };
    return o;
}

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it; the variable exists just to have the call made.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(FrameGui()));

// The main window as the panels see it.
class FakeMainWnd : public IMainTopHost, public IMainTabHost {
public:
    std::wstring GetLocalDisplayName() const override { return name; }
    // The text follows the status field, so a test plays the server's confirmation by setting
    // status and then calling UpdateUserTitle.
    std::wstring GetLocalStatusText() const override { return PresenceText(status); }
    std::uint32_t GetLocalUserID() override { return 1003; }
    bool IsWideLayout() const override { return wide; }
    void ToggleWideLayout() override
    {
        wide = !wide;
        calls.push_back(L"toggle");
    }
    void ShowReminderPanel() override { calls.push_back(L"reminder"); }
    void ShowWorkLogPanel() override { calls.push_back(L"worklog"); }
    void ShowSysMsgPanel() override { calls.push_back(L"sysmsg"); }
    void ShowSettingsSheet(int page) override { calls.push_back(L"sheet" + std::to_wstring(page)); }
    int GetAutoReplyIndex() const override { return replyIndex; }
    void SetAutoReplyIndex(int index) override { replyIndex = index; }
    // No file exists here until a test writes one, which makes an empty reply list the starting
    // point.
    std::wstring GetAutoReplyFile() const override { return (ProgramFolder() / "tqa_auto_reply.xml").wstring(); }
    std::wstring GetDefaultPictureFile() const override
    {
        return (ProgramFolder() / "Languages" / "user_picture.bmp").wstring();
    }
    // The server confirms later: the test calls Confirm.
    void UpdateUserStatus(std::uint8_t s) override { sent.push_back(s); }
    std::wstring GetUserImage(std::uint32_t) const override { return picture; }
    void ShowUserCard(const CRect&) override { calls.push_back(L"card"); }
    void ShowReplySettings() override { calls.push_back(L"replies"); }
    void ShowLocalUserDialog() override { calls.push_back(L"profile"); }

    void ShowUserPanel() override { calls.push_back(L"user"); }
    void ShowGroupPanel() override { calls.push_back(L"group"); }
    void ShowVodozadPanel() override { calls.push_back(L"vodozad"); }
    void ShowDepartPanel() override { calls.push_back(L"depart"); }
    void ShowPhonePanel() override { calls.push_back(L"phone"); }
    void ShowMcPanel() override { calls.push_back(L"mc"); }
    void ShowTabPage(const std::wstring& address) override { calls.push_back(address); }

    std::wstring name = L"小王";
    int status = 1;
    bool wide = false;
    // -1 means away without a reply text; zero or more is a place in the reply list.
    int replyIndex = -1;
    std::wstring picture;
    std::vector<std::uint8_t> sent;
    std::vector<std::wstring> calls;
};

// The title panel with the user standing in for the menu.
class TestTop : public CDlgMainTop {
public:
    using CDlgMainTop::CDlgMainTop;
    // The id the pretended user picks; 0 stands for closing the menu without a choice.
    UINT choice = 0;
    std::vector<std::pair<UINT, std::wstring>> lastMenu;

protected:
    // Takes the place of the real popup, which would wait for a user. It records the submenu
    // entries the panel built and returns the prepared choice at once, so the code behind the
    // button runs on as if that entry had been clicked.
    UINT TrackPresenceMenu(CMenu* menu) override
    {
        lastMenu.clear();
        for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
            // Top-level entries have no submenu and are skipped. The away submenu is the only one,
            // so indexes into lastMenu are positions within it: replies first, then the two fixed
            // entries.
            if (const CMenu* sub = menu->GetSubMenu(i)) {
                for (int j = 0; j < sub->GetMenuItemCount(); ++j) {
                    const CMenuItem* s = sub->GetItem(j);
                    lastMenu.push_back({(s->flags & MF_CHECKED) ? 1u : 0u, s->text});
                }
            }
        }
        return choice;
    }
};

class FrameDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "frame test", wxPoint(40, 40), wxSize(320, 420),
                            wxBORDER_NONE | wxFRAME_NO_TASKBAR);
        frame->SetBackgroundColour(*wxWHITE);
        // The panels are children of the frame, which deletes them with itself; the raw pointers
        // must not be used after TearDown.
        top = new TestTop(host, frame, CSize(280, 57));
        top->SetPosition(wxPoint(0, 0));
        ASSERT_TRUE(top->OnInitDialog());
        // The lambda reads tabItems by slot number when it is called. A slot not in the map yields
        // an empty string, which hides that tab, so an empty map leaves the four tabs with slot 0.
        tab = new CDlgMainTab(
            host, frame, ProgramFolder().wstring() + L"/", L"http://example.org",
            [this](int n) { return tabItems.count(n) ? tabItems[n] : std::wstring(); }, CSize(37, 342));
        tab->SetPosition(wxPoint(0, 64));
        frame->Show();
        // The comparisons photograph the screen, so the frame has to be really visible and its
        // painting finished before a test begins.
        ASSERT_TRUE(WaitUntil([this] { return frame->IsShownOnScreen(); }));
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        // wxWidgets deletes a destroyed frame later, from the event loop. The condition that never
        // comes true makes WaitUntil spend its full 50, which leaves time for the deletion while
        // host, which the panels refer to, still lives.
        frame->Destroy();
        WaitUntil([] { return false; }, 50);
    }
    void Skin(const std::wstring& lang, const std::wstring& skin)
    {
        // Loading comes first because ApplySkin works from the skin now loaded. Counters and the
        // user title must be set after this call, since the bars' items come from the skin.
        LoadSkin(lang, skin);
        top->ApplySkin();
        top->Refresh();
        tab->Refresh();
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    void CompareWithReference(wxWindow* w, const std::string& name)
    {
        const wxRect r = w->GetScreenRect();
        kvtest::ExpectMatchesReference(FromWx(r), KV_FRAME_TEST_DATA, name);
    }

    FakeMainWnd host;
    std::map<int, std::wstring> tabItems;
    wxFrame* frame = nullptr;
    TestTop* top = nullptr;
    CDlgMainTab* tab = nullptr;
};

TEST_F(FrameDisplay, TopBarAndTabBarMatchTheReferences)
{
    struct Case {
        const wchar_t* lang;
        const wchar_t* skin;
        const char* name;
    };
    const Case cases[] = {
        {L"Languages/default-chs.xml", kSkinBlueStreak, "TopBar-BlueStreak-chs"},
        {L"Languages/default-en.xml", kSkinBlueStreak, "TopBar-BlueStreak-en"},
        {L"Languages/default-jp.xml", kSkinBlueStreak, "TopBar-BlueStreak-jp"},
        {L"Languages/default-chs.xml", L"", "TopBar-NoSkin-chs"},
        {L"Languages/default-en.xml", L"", "TopBar-NoSkin-en"},
    };
    host.picture = (ProgramFolder() / "Languages" / "user_picture.bmp").wstring();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Skin(c.lang, c.skin);
        top->RefreshUserTitle();
        // Set again for each case, after the skin, with values that cover a zero, one digit and
        // two digits.
        top->SetReminderCount(2);
        top->SetWorkLogCount(0);
        top->SetSysMsgCount(17);
        top->SetPairCounts(5, 1);
        EXPECT_TRUE(WaitUntil(Settled()));
        CompareWithReference(top, c.name);
    }
    tab->SelectFriendsTab();
    ASSERT_TRUE(WaitUntil(Settled()));
    CompareWithReference(tab, "TabBar");
}

TEST_F(FrameDisplay, BarsAndBackgroundComeFromTheSkin)
{
    Skin(L"Languages/default-en.xml", kSkinBlueStreak);
    ASSERT_NE(top->TitleBar().GetID(CDlgMainTop::ID_USER_BUTTON), nullptr);
    EXPECT_NE(top->TitleBar().GetWatermark(), nullptr);
    EXPECT_NE(top->GetBackground(), nullptr);
    // The text stays Chinese under the English file, because name and status come from the host.
    EXPECT_EQ(top->TitleBar().GetID(CDlgMainTop::ID_USER_BUTTON)->m_sText, L"小王[在线↓]");
    EXPECT_TRUE(top->TitleBar().IsBold());
    // No skin: the bars keep their items from the language file, the
    // watermarks are gone and the panel erases with its colour.
    Skin(L"Languages/default-en.xml", L"");
    EXPECT_EQ(top->TitleBar().GetWatermark(), nullptr);
    EXPECT_EQ(top->GetBackground(), nullptr);
    // A skin without the bars: every setter skips the missing items.
    Skin(L"", L"");
    EXPECT_EQ(top->TitleBar().GetCount(), 0);
    // Nothing is compared here: the test passes if the calls return with no items to change.
    top->SetReminderCount(3);
    top->SetUserButtonText(L"x");
    top->SetWidePressed(true);
}

TEST_F(FrameDisplay, CountersAreBlueAndShowZero)
{
    Skin(L"Languages/default-chs.xml", kSkinBlueStreak);
    top->SetWorkLogCount(0);
    top->SetPairCounts(12, 3);
    const CCoolBarItem* log = top->ToolBar().GetID(CDlgMainTop::ID_WORKLOG);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->m_sText, L"(0)");
    // COLORREF holds its bytes as 0x00BBGGRR, so 0xFF0000 is pure blue and not red.
    EXPECT_EQ(log->m_crText, COLORREF{0xFF0000});
    EXPECT_EQ(top->ToolBar().GetID(CDlgMainTop::ID_PAIR_NICELY)->m_sText, L"(12)");
    EXPECT_EQ(top->ToolBar().GetID(CDlgMainTop::ID_PAIR_BADLY)->m_sText, L"(3)");
}

TEST_F(FrameDisplay, PresenceChoiceIsSentAndTheButtonWaitsForTheServer)
{
    Skin(L"Languages/default-chs.xml", kSkinBlueStreak);
    // Three replies, so the away submenu will have five entries. The file must be there before
    // OnUserButton opens the menu.
    ASSERT_TRUE(WriteReplyFile(host.GetAutoReplyFile(), L"AutoReply", {L"外出", L"开会", L"午休"}));
    top->UpdateUserTitle();
    const CCoolBarItem* button = top->TitleBar().GetID(CDlgMainTop::ID_USER_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_sText, L"小王[在线↓]");

    // Index -1: the check on "无回复信息"; choosing the second reply.
    top->choice = ID_PRESENCE_REPLY_FIRST + 1;
    top->OnUserButton();
    ASSERT_EQ(top->lastMenu.size(), 5u);
    // Replies take indexes 0 to 2, which puts the no-reply entry at 3; the 1u says it is checked.
    EXPECT_EQ(top->lastMenu[3], (std::pair<UINT, std::wstring>{1u, L"无回复信息"}));
    // The id ID_PRESENCE_REPLY_FIRST + 1 is decoded to reply index 1. Storing it and requesting
    // the away status belong to one choice.
    EXPECT_EQ(host.replyIndex, 1);
    EXPECT_EQ(host.sent, std::vector<std::uint8_t>{PRESENCE_AWAY});
    EXPECT_EQ(button->m_sText, L"小王[在线↓]") << "unchanged until the server confirms";

    // The server's notification for the own user.
    host.status = PRESENCE_AWAY;
    top->UpdateUserTitle();
    EXPECT_EQ(button->m_sText, L"小王[离开↓]");

    // The menu now checks the second reply; invisible is requested as 4.
    top->choice = ID_PRESENCE_INVISIBLE;
    top->OnUserButton();
    EXPECT_EQ(top->lastMenu[1].first, 1u);
    EXPECT_EQ(host.sent.back(), PRESENCE_INVISIBLE);
    host.status = PRESENCE_INVISIBLE;
    top->UpdateUserTitle();
    EXPECT_EQ(button->m_sText, L"小王[隐身↓]");

    // Nothing chosen, and "自定义..." which changes no status.
    const std::size_t before = host.sent.size();
    top->choice = 0;
    top->OnUserButton();
    top->choice = ID_PRESENCE_CUSTOM_REPLY;
    top->OnUserButton();
    EXPECT_EQ(host.sent.size(), before);
    EXPECT_EQ(host.calls.back(), L"replies");

    // Without a reply file the away submenu has its two fixed entries.
    fs::remove(host.GetAutoReplyFile());
    // replyIndex is still 1 while the list is now empty, so this also covers an index with no
    // reply behind it.
    top->OnUserButton();
    EXPECT_EQ(top->lastMenu.size(), 2u);
}

TEST_F(FrameDisplay, PluginButtonsWidenTheNarrowWindowFirst)
{
    Skin(L"Languages/default-en.xml", kSkinBlueStreak);
    const CCoolBarItem* wideButton = top->TitleBar().GetID(CDlgMainTop::ID_WIDE_BUTTON);
    ASSERT_NE(wideButton, nullptr);
    // The window starts narrow, so the panel widens it before asking for the reminder. The order
    // of the two calls is part of the check.
    top->OnReminderButton();
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"toggle", L"reminder"}));
    EXPECT_TRUE(wideButton->m_bChecked);
    host.calls.clear();
    top->OnSysMsgButton();
    EXPECT_EQ(host.calls, std::vector<std::wstring>{L"sysmsg"});
    host.calls.clear();
    // Going narrow opens nothing, whereas going wide by the same button also brings up the work
    // log.
    top->OnWideButton();
    EXPECT_EQ(host.calls, std::vector<std::wstring>{L"toggle"});
    EXPECT_FALSE(wideButton->m_bChecked);
    host.calls.clear();
    top->OnWideButton();
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"toggle", L"worklog"}));
    EXPECT_TRUE(wideButton->m_bChecked);
}

TEST_F(FrameDisplay, PictureFallsBackToTheDefault)
{
    host.picture = L"/nonexistent/me.bmp";
    top->RefreshUserTitle();
    EXPECT_TRUE(top->HasUserPicture());
}

TEST_F(FrameDisplay, TabBarWithoutConfigShowsTheFourFixedTabsAndSelectsOne)
{
    for (const CTabButtonDef& d : TabButtonDefs()) {
        CTabButton* b = tab->GetButton(d.id);
        ASSERT_NE(b, nullptr);
        // tabItems is empty, so the five tabs with a slot are hidden and the four with slot 0
        // stay.
        EXPECT_EQ(b->IsShown(), d.slot == 0) << d.id;
        EXPECT_TRUE(b->AreImagesReady()) << d.id;
        // The pointer difference is the entry's index in the table. Hidden tabs keep their place:
        // the ninth button sits at 8 * 38 = 304 and ends at 342, the height of the bar.
        EXPECT_EQ(b->GetPosition(), wxPoint(0, 38 * static_cast<int>(&d - &TabButtonDefs()[0])));
    }
    tab->SelectFriendsTab();
    tab->OnTabClicked(IDC_TAB_VODOZAD);
    for (const CTabButtonDef& d : TabButtonDefs())
        EXPECT_EQ(tab->GetButton(d.id)->IsChecked(), d.id == IDC_TAB_VODOZAD) << d.id;
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"user", L"vodozad"}));
}

// The server client's notifications, with the own status handed on.
class PresenceNotify : public RecordingNotify {
public:
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override
    {
        RecordingNotify::OnLogin(ret, fromuid);
        ownId = fromuid;
    }
    void OnUserStatus(std::uint32_t fromuid, std::uint8_t status) override
    {
        RecordingNotify::OnUserStatus(fromuid, status);
        if (onStatus)
            onStatus(fromuid, status);
    }
    // 0 until the login is answered, which the test also uses as its sign that the id is known.
    std::uint32_t ownId = 0;
    std::function<void(std::uint32_t, std::uint8_t)> onStatus;
};

// The main window's part as it will be: the session manager sends the
// status through the server client, and the own status (hence the user
// button) changes when the server's notification arrives.
class StandinMainWnd : public FakeMainWnd {
public:
    void UpdateUserStatus(std::uint8_t s) override
    {
        // Records the request and passes it on, but leaves status alone. That field changes in
        // notify.onStatus when the server answers, which is what keeps the button's old text in
        // between.
        FakeMainWnd::UpdateUserStatus(s);
        if (client)
            client->UpdateUserStatus(s);
    }
    IKVMTC2S* client = nullptr;
};

TEST(FramePresenceStandin, ChosenStatusIsSentAndTheTitleFollowsTheServer)
{
    CHeadlessLoop loop;
    // Set before the client is created and cleared after it is released, while the loop object
    // still exists.
    SetCurrentThreadLoop(&loop);
    CStandinHarness harness;
    ASSERT_TRUE(harness.Start()) << harness.LastError();
    PresenceNotify notify;
    IKVMTC2S* client = CreateKVClient(notify);
    ASSERT_NE(client, nullptr);

    StandinMainWnd host;
    host.client = client;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "presence", wxPoint(40, 520), wxSize(300, 80),
                              wxBORDER_NONE | wxFRAME_NO_TASKBAR);
    auto* top = new TestTop(host, frame, CSize(280, 57));
    ASSERT_TRUE(top->OnInitDialog());
    frame->Show();
    LoadSkin(L"Languages/default-chs.xml", kSkinBlueStreak);
    top->ApplySkin();
    notify.onStatus = [&](std::uint32_t uid, std::uint8_t status) {
        // Notifications about other users must not change this user's title.
        if (uid == notify.ownId) {
            host.status = status;
            top->UpdateUserTitle();
        }
    };

    ASSERT_TRUE(client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", ""));
    ASSERT_TRUE(loop.RunUntil([&] { return notify.Count("OnConnected") == 1; }, 5000));
    const CDemoAccount carol = CStandinHarness::Demo("carol");
    client->Login(carol.username, carol.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
    ASSERT_TRUE(loop.RunUntil([&] { return notify.Count("OnLogin") == 1 && notify.ownId != 0; }, 5000));
    top->UpdateUserTitle();
    const CCoolBarItem* button = top->TitleBar().GetID(CDlgMainTop::ID_USER_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_sText, L"小王[在线↓]");

    struct Step {
        UINT choice;
        std::uint8_t status;
        const wchar_t* title;
    };
    // Each step asks for a status other than the one before it, starting from online, so that
    // every confirmation changes the title.
    const Step steps[] = {
        {ID_PRESENCE_BUSY, PRESENCE_BUSY, L"小王[忙碌↓]"},
        {ID_PRESENCE_NO_REPLY, PRESENCE_AWAY, L"小王[离开↓]"},
        {ID_PRESENCE_INVISIBLE, PRESENCE_INVISIBLE, L"小王[隐身↓]"},
        {ID_PRESENCE_ONLINE, PRESENCE_ONLINE, L"小王[在线↓]"},
    };
    for (const Step& st : steps) {
        const std::wstring before = button->m_sText;
        // Counted before the click, so the wait below looks for a notification newer than the
        // request and not for one from an earlier step.
        const std::size_t confirmations = notify.Count("OnUserStatus");
        top->choice = st.choice;
        top->OnUserButton();
        ASSERT_FALSE(host.sent.empty());
        EXPECT_EQ(host.sent.back(), st.status);
        // Sent, not yet confirmed: the button keeps its text.
        EXPECT_EQ(button->m_sText, before);
        ASSERT_TRUE(loop.RunUntil([&] { return notify.Count("OnUserStatus") > confirmations; }, 5000))
            << "the server confirms status " << unsigned(st.status);
        EXPECT_EQ(button->m_sText, st.title);
        // Holds for the invisible step too: the server still has the user online.
        EXPECT_TRUE(harness.Server().IsOnline(notify.ownId));
    }

    // The client goes first, so no late notification can reach the title panel through onStatus
    // after the frame has gone.
    client->Release();
    frame->Destroy();
    WaitUntil([] { return false; }, 50);
    SetCurrentThreadLoop(nullptr);
    harness.Stop();
}

TEST_F(FrameDisplay, WorkAreaIsTheDisplaysClientArea)
{
    const wxRect client = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(GetWorkAreaOf(frame), CRect(CPoint(client.x, client.y), CSize(client.width, client.height)));
    // A null window means display 0, where the frame at (40, 40) also lies.
    EXPECT_EQ(GetWorkAreaOf(nullptr), GetWorkAreaOf(frame));
    EXPECT_GT(GetWorkAreaOf(frame).Width(), 0);
}

TEST_F(FrameDisplay, TileBitmapCoversTheStripUnscaled)
{
    // A 16 x 20 tile, red on its left half, over the bottom strip of a
    // 100 x 80 area (from y 25).
    wxImage tileImage(16, 20);
    // Two colours per tile make the repeat visible: x 0 to 7 is red and x 8 to 15 blue.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x)
            tileImage.SetRGB(x, y, x < 8 ? 255 : 0, 0, x < 8 ? 0 : 255);
    const CBitmap tile(tileImage);
    wxBitmap target(100, 80);
    wxMemoryDC dc(target);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    EXPECT_TRUE(TileBitmap(&dc, CRect(0, 25, 100, 80), &tile));
    EXPECT_FALSE(TileBitmap(nullptr, CRect(0, 25, 100, 80), &tile));
    EXPECT_FALSE(TileBitmap(&dc, CRect(0, 25, 100, 80), nullptr));
    EXPECT_FALSE(TileBitmap(&dc, CRect(0, 25, 0, 80), &tile));
    // The bitmap has to leave the DC before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage out = target.ConvertToImage();
    EXPECT_EQ(out.GetRed(0, 10), 255) << "above the strip stays white";
    EXPECT_EQ(out.GetBlue(0, 10), 255);
    EXPECT_EQ(out.GetRed(3, 30), 255);
    EXPECT_EQ(out.GetBlue(3, 30), 0);
    EXPECT_EQ(out.GetBlue(12, 30), 255);
    // Tile rows start at 25, 45 and 65, so y 79 lies in the third; x 19 is 3 pixels into the
    // second column.
    EXPECT_EQ(out.GetRed(16 + 3, 79), 255) << "the next column starts a new tile";
    EXPECT_EQ(out.GetBlue(99, 79), 0) << "the last tile is cut at the edge (x 96..111)";
}

}  // namespace
