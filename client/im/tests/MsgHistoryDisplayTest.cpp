// The message-history window on a real X server, opened through alice's
// session manager (real server client, stand-in servers in this process)
// on a real tqa.db seeded with one-to-one and group lines: the page shown
// on opening, the view of a row, the search bar, the export's bytes and
// questions, the delete and refresh buttons, the tree's double click and
// menu, a friendship ended from either side, the rectangles at two sizes
// and pictures of a conversation page and a search result.
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ImUser.h"
#include "base/TextConv.h"
#include "im/DlgMsgHisList.h"
#include "im/DlgMsgHisUser.h"
#include "im/DlgMsgHisView.h"
#include "im/DlgMsgHistorySearch.h"
#include "im/DlgMsgHistroy.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"
#include "ui/WxThreadLoop.h"
#include "uibase/ButtonST.h"
#include "uibase/RichEditCtrlEx.h"
#include "SkinnedGui.h"
#include "uitest/DisplayTest.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Passed to the environment below and dereferenced in SetUp, so it has to be filled before the
// first test runs. The clients of alice and bob share this one loop.
std::unique_ptr<CWxThreadLoop> g_loop;

// Registered during static initialization, ahead of the test run. gtest takes ownership of the
// environment, so nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("im_history_display_tests", FSPath2WCS(KV_BIN_DIR "/Skins/"), g_loop)));

// The SQL conditions further down spell bob's id as 1002, so a change here has to be made there
// too. kTeam is a group id and dave is a user who is not among alice's contacts.
constexpr std::uint32_t kAlice = 1001, kBob = 1002, kCarol = 1003, kDave = 1004, kTeam = 1;

// Message texts and group names are kept as GBK bytes, while the window's labels are compared as
// wide strings.
std::string Gbk(const std::wstring& text)
{
    return PW2A(text);
}

// The n-th second after 08:00:00, so 61 gives 08:01:01; after an hour the minutes start over.
std::string Time(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "2024-05-01 08:%02d:%02d", n / 60 % 60, n % 60);
    return text;
}

// The main window's lists, cut from the pictures beside the program.
void LoadList(CImageList& list, const char* file)
{
    // A picture that does not load leaves the list empty and fails nothing here.
    wxImage strip;
    if (strip.LoadFile(wxString::FromUTF8(std::string(KV_BIN_DIR "/Languages/") + file), wxBITMAP_TYPE_BMP))
        list.AddStrip(strip, RGB(255, 0, 255));
}

// Each test signs alice in against servers of its own and opens the window through her session
// manager. The window's questions and messages go to callbacks that read and fill the fixture's
// members, so no dialog has to be answered.
class History : public ::testing::Test {
protected:
    // The order is fixed: servers first, then the sign-in with its friend list, then the history
    // factory, which must be in place before a test opens the window.
    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        alice = std::make_unique<CImUser>(*g_loop);
        ASSERT_TRUE(SignIn(*alice, "alice"));
        LoadList(small, "qov_imglist.bmp");
        LoadList(large, "qov_32x32.bmp");
        tagGROUP_ITEM team;
        team.groupid = kTeam;
        team.groupname = Gbk(L"客户端项目组");
        workGroups = {team};
        // The callbacks capture the fixture and read its members when they are called, so a test
        // can change exportPath or overwrite between two exports. The store and image lists are
        // handed over as plain pointers and must outlive the window.
        alice->imc.SetMsgHistoryFactory(MakeMsgHistoryFactory([this] {
            CMsgHistoryServices s;
            s.store = &alice->imc.GetMessageStore();
            // The return type is written out because a lambda without it would return a copy of
            // the tree instead of a reference to the live one.
            s.friends = [this]() -> const CFriendTree& { return alice->imc.GetFriendTree(); };
            s.self = [this]() -> const tagUserInfo& { return alice->host.self; };
            s.workGroups = [this] { return workGroups; };
            s.openSession = [this](const tagUserInfo& user) { alice->imc.OpenSession(user, 0); };
            s.deleteFriend = [this](std::uint32_t uid) { alice->imc.DeleteFriend(uid); };
            s.appFolder = FSPath2WCS(KV_BIN_DIR "/");
            s.smallImages = &small;
            s.largeImages = &large;
            // An empty path stands for a cancelled file dialog.
            s.askExportPath = [this](wxWindow*) { return exportPath; };
            // Counts the question and gives the answer the test has set.
            s.askOverwrite = [this](wxWindow*, const std::wstring&) {
                ++overwriteQuestions;
                return overwrite;
            };
            // The prefix keeps the kind of message next to its text: "! " for a warning, "i " for
            // information.
            s.tell = [this](wxWindow*, const std::wstring& text, bool warning) {
                told.push_back((warning ? L"! " : L"i ") + text);
            };
            return s;
        }));
    }
    // gtest calls this even when SetUp failed, and bob exists in one test only, so either pointer
    // may be null. The clients go before the servers they are connected to, and what they left
    // pending is worked off before the servers stop.
    void TearDown() override
    {
        bob.reset();
        alice.reset();
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
        harness.Stop();
    }
    // True once the friend list is complete and not empty, because the tree and the search range
    // are built from it. If the sign-in itself fails, the wait for friends is skipped.
    bool SignIn(CImUser& user, const std::string& name)
    {
        return SignInClient(
                   *user.client, harness, name, [&](const auto& until) { return kvtest::WaitUntil(until, 5000); },
                   [&] { return user.connected; }, [&] { return user.signedIn; }) &&
               kvtest::WaitUntil(
                   [&] { return user.imc.IsFriendListComplete() && user.imc.GetFriendTree().GetFriendCount() > 0; });
    }
    // A failed ASSERT returns from this helper, not from the test calling it; the same goes for
    // Open.
    void Put(std::uint32_t from, std::uint32_t to, const std::string& text, int group = 0)
    {
        ++lines;
        ASSERT_TRUE(alice->imc.GetMessageStore().Insert(from, to, Time(lines), text, "Tahoma", 9, 0, 0, group));
    }
    // n lines between alice and bob, alice first.
    void Conversation(int n)
    {
        for (int i = 1; i <= n; ++i)
            Put(i % 2 ? kAlice : kBob, i % 2 ? kBob : kAlice, "line " + std::to_string(i));
    }
    // Counts through the sqlite3 program, past the store and the window, so the result is what the
    // file holds. The condition "1" counts the whole table; the answer stays text, with its line
    // end cut off.
    std::string Count(const std::string& where)
    {
        const std::string out = alice->store.Sql("select count(*) from res_msg where " + where + ";");
        return out.substr(0, out.find('\n'));
    }
    // Looked up afresh on every call because Esc, the close box and Stop destroy the window; it is
    // null while none is open. The helpers below dereference it and need an open window.
    CDlgMsgHistroy* Window() { return GetMsgHistroyWindow(alice->imc.GetMsgHistory()); }
    CDlgMsgHisList& List() { return *Window()->ListPane(); }
    CTreeMsgHisUser& Tree() { return *Window()->Tree(); }
    wxListCtrl& Rows() { return *List().List(); }
    std::wstring Cell(long row, int column) { return List().CellText(row, column); }
    std::wstring Label() { return List().Label()->GetLabel().ToStdWstring(); }
    // Whether 首页, 上页, 下页, 末页 are enabled, as "1100".
    std::string Buttons()
    {
        // The order of the ids gives the digits their meaning: "1100" is a last page, "0011" a
        // first page with more to follow.
        std::string s;
        for (int id :
             {CDlgMsgHisList::IDC_FIRST, CDlgMsgHisList::IDC_PREV, CDlgMsgHisList::IDC_NEXT, CDlgMsgHisList::IDC_LAST})
            s += List().Button(id)->IsEnabled() ? '1' : '0';
        return s;
    }
    void Open(std::uint32_t uid)
    {
        alice->imc.ShowMessageHistory(uid);
        ASSERT_NE(Window(), nullptr);
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    }
    void Search(std::uint32_t uid, const std::wstring& keyword)
    {
        CDlgMsgHistorySearch& bar = *Window()->SearchBar();
        // Entry 0 is 全部, with user 0. A uid that is not in the range leaves entry at 0, so the
        // search then covers everybody.
        int entry = 0;
        for (unsigned i = 0; i < bar.Range()->GetCount(); ++i)
            if (bar.RangeUser(static_cast<int>(i)) == uid)
                entry = static_cast<int>(i);
        bar.Range()->SetSelection(entry);
        bar.Keyword()->SetValue(keyword);
        // Called directly, so the rows are ready when this returns.
        bar.OnSearch();
    }
    void Key(int code)
    {
        // The event is handed straight to the window and handled before the call returns, so a
        // test can check the result on the next line.
        wxKeyEvent ev(wxEVT_CHAR_HOOK);
        ev.m_keyCode = code;
        ev.SetEventObject(Window());
        Window()->ProcessWindowEvent(ev);
    }

    // Declared first and so destroyed last, after the clients that talk to it.
    CStandinHarness harness;
    std::unique_ptr<CImUser> alice;
    std::unique_ptr<CImUser> bob;
    // These would be destroyed before alice if it were left to the member order; resetting her in
    // TearDown keeps the pointers in the services valid while she exists.
    CImageList small{16};
    CImageList large{32};
    std::vector<tagGROUP_ITEM> workGroups;
    std::wstring exportPath;
    // The answer given when the export asks about an existing file.
    bool overwrite = true;
    int overwriteQuestions = 0;
    std::vector<std::wstring> told;
    // Number of lines stored so far; it supplies the time of the next one.
    int lines = 0;
};

TEST_F(History, OpeningOnAContactShowsItsLastPageAndEscClosesTheWindowOnly)
{
    Conversation(30);
    Put(kAlice, kCarol, "carol's");
    Put(kBob, kTeam, "group line", 1);
    Open(kBob);
    EXPECT_TRUE(Window()->IsShown());
    EXPECT_EQ(Window()->GetTitle(), L"历史消息记录");
    EXPECT_EQ(Window()->GetId(), CDlgMsgHistroy::IDD);
    ASSERT_EQ(Rows().GetItemCount(), 4);
    EXPECT_EQ(Cell(0, 0), L"艾丽丝");
    EXPECT_EQ(Cell(0, 1), L"鲍勃");
    EXPECT_EQ(Cell(0, 3), L"line 27");
    EXPECT_EQ(Cell(3, 0), L"鲍勃");
    EXPECT_EQ(Cell(3, 3), L"line 30");
    EXPECT_EQ(Label(), L"当前第2/2页");
    EXPECT_EQ(Buttons(), "1100");
    ASSERT_NE(Tree().SelectedNode(), nullptr);
    EXPECT_EQ(Tree().SelectedNode()->id, kBob);
    EXPECT_EQ(Rows().GetColumnCount(), 4);
    EXPECT_EQ(Rows().GetColumnWidth(3), 320);

    // Back on page one: 26 rows, with only the two forward buttons enabled.
    List().OnPrev();
    EXPECT_EQ(Rows().GetItemCount(), 26);
    EXPECT_EQ(Buttons(), "0011");

    // Enter does nothing; Esc destroys the window, the object stays for
    // the next opening, which builds the window again.
    Key(WXK_RETURN);
    ASSERT_NE(Window(), nullptr);
    Key(WXK_ESCAPE);
    // The window counts as gone at once, without waiting for pending events.
    EXPECT_EQ(Window(), nullptr);
    ASSERT_NE(alice->imc.GetMsgHistory(), nullptr);
    EXPECT_FALSE(alice->imc.GetMsgHistory()->IsWindowOpen());
    Open(kBob);
    // The new window starts on the last page again, not on the first page shown before Esc.
    EXPECT_EQ(Rows().GetItemCount(), 4);
    // The close box as well; at Stop an open window goes with the session.
    Window()->Close();
    EXPECT_EQ(Window(), nullptr);
    Open(kBob);
    alice->imc.Stop();
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(History, AUserWhoIsNoContactShowsNothingNew)
{
    // The file does hold a line to dave, so the empty list comes from his missing node in the
    // tree, not from missing data.
    Conversation(3);
    Put(kAlice, kDave, "to dave");
    Open(kDave);
    EXPECT_EQ(Rows().GetItemCount(), 0);
    EXPECT_EQ(Label(), L"当前第0/0页");
    EXPECT_EQ(Buttons(), "0000");
    // With bob's three lines on show, asking for dave leaves them in place; the unknown group 99
    // below does the same.
    Open(kBob);
    Open(kDave);
    EXPECT_EQ(Rows().GetItemCount(), 3);
    tagGROUP_ITEM gone;
    gone.groupid = 99;
    alice->imc.ShowGroupMessageHistory(gone);
    EXPECT_EQ(Rows().GetItemCount(), 3);
}

TEST_F(History, ASelectedRowFillsTheThreeLabelsAndTheWholeText)
{
    // The line break separates what the list cell shows from what only the view pane shows.
    Put(kBob, kAlice, Gbk(L"开会\r\n下午三点 http://example.invalid/a"));
    // The length is four characters, the three bytes that are no GBK, and four more: 11.
    Put(kAlice, kBob, std::string("bad \xff\x81\xff gbk", 11));
    Open(kBob);
    ASSERT_EQ(Rows().GetItemCount(), 2);
    // The list shows the first line of a text.
    EXPECT_EQ(Cell(0, 3), L"开会");
    List().SelectRow(0);
    CDlgMsgHisView& view = *Window()->ViewPane();
    EXPECT_EQ(view.Sender()->GetLabel(), L"发信人：鲍勃");
    EXPECT_EQ(view.Receiver()->GetLabel(), L"收信人：艾丽丝");
    EXPECT_EQ(view.Time()->GetLabel(), wxString(L"时间：") + wxString(Time(1)));
    std::wstring text = view.Text()->GetText();
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    // The two lines are looked for separately, so the check does not depend on how the control
    // stores the break between them.
    EXPECT_NE(text.find(L"开会"), std::wstring::npos);
    EXPECT_NE(text.find(L"下午三点 http://example.invalid/a"), std::wstring::npos);
    // Bytes that are not GBK show as something, and nothing fails.
    List().SelectRow(1);
    EXPECT_EQ(view.Sender()->GetLabel(), L"发信人：艾丽丝");
    EXPECT_FALSE(view.Text()->GetText().empty());
}

TEST_F(History, TheSearchBarRangeAndKeywords)
{
    // Bob's conversation comes to five lines: these four and 明天开会. The word 开会 stands in two
    // one-to-one lines and in two group lines, so equal counts alone cannot tell the two modes
    // apart.
    Conversation(4);
    Put(kBob, kAlice, Gbk(L"明天开会"));
    Put(kAlice, kCarol, Gbk(L"开会吗"));
    Put(kCarol, kAlice, "100% done");
    Put(kCarol, kAlice, "100 done");
    Put(kBob, kTeam, Gbk(L"小组开会"), 1);
    Put(kDave, kTeam, Gbk(L"开会了"), 1);
    Open(kBob);
    CDlgMsgHistorySearch& bar = *Window()->SearchBar();
    EXPECT_EQ(bar.Find()->GetCount(), 1u);
    EXPECT_EQ(bar.Find()->GetString(0), L"内容");
    // "全部", then the contacts in the friends tree's order.
    std::vector<std::wstring> expected = {L"全部"};
    // Taken from the live tree, so the test depends on the order being the same and not on a fixed
    // list of contacts.
    for (const auto& g : alice->imc.GetFriendTree().Groups())
        for (const auto& f : g.friends)
            expected.push_back(PA2W(CFriendTree::DisplayName(f)));
    std::vector<std::wstring> range;
    for (unsigned i = 0; i < bar.Range()->GetCount(); ++i)
        range.push_back(bar.Range()->GetString(i).ToStdWstring());
    EXPECT_EQ(range, expected);
    EXPECT_EQ(bar.Range()->GetSelection(), 0);
    EXPECT_EQ(bar.RangeUser(0), 0u);

    // Blanks start nothing: bob's lines stay.
    Search(0, L"  \t ");
    EXPECT_EQ(Rows().GetItemCount(), 5);
    // Everybody's one-to-one lines, first page.
    Search(0, L" 开会 ");
    // The blanks around the keyword are cut off, and the two group lines with the same word stay
    // out.
    ASSERT_EQ(Rows().GetItemCount(), 2);
    EXPECT_EQ(Cell(0, 3), L"明天开会");
    EXPECT_EQ(Cell(1, 0), L"艾丽丝");
    EXPECT_EQ(Cell(1, 1), L"卡罗尔");
    EXPECT_EQ(Label(), L"当前第1/1页");
    // One contact.
    Search(kCarol, L"开会");
    ASSERT_EQ(Rows().GetItemCount(), 1);
    EXPECT_EQ(Cell(0, 3), L"开会吗");
    // "%" is a character like any other.
    Search(0, L"%");
    // As a wildcard the sign would have found "100 done" and the other lines as well.
    ASSERT_EQ(Rows().GetItemCount(), 1);
    EXPECT_EQ(Cell(0, 3), L"100% done");
    Search(0, L"无此内容");
    EXPECT_EQ(Rows().GetItemCount(), 0);
    EXPECT_EQ(Label(), L"当前第0/0页");
    EXPECT_EQ(Buttons(), "0000");

    // In work-group mode the group's lines, the group as receiver.
    alice->imc.ShowGroupMessageHistory(workGroups[0]);
    ASSERT_EQ(Rows().GetItemCount(), 2);
    EXPECT_EQ(Cell(0, 0), L"鲍勃");
    // Dave is no contact, so his number stands in for a name, while bob in the row above is shown
    // by name.
    EXPECT_EQ(Cell(1, 0), L"1004");
    EXPECT_EQ(Cell(1, 1), L"客户端项目组");
    Search(0, L"开会");
    ASSERT_EQ(Rows().GetItemCount(), 2);
    // The receiver proves that the search stayed inside the group: outside it, the same word also
    // gives two rows.
    EXPECT_EQ(Cell(0, 1), L"客户端项目组");
    EXPECT_EQ(Cell(0, 0), L"鲍勃");
}

TEST_F(History, ExportWritesTheLoadedRowsAsTheGoldenFileAndSaysWhatHappened)
{
    kvtest::ScratchDir dir;
    // The export is compared with this file byte for byte, so a change to the export's format
    // needs a new golden file.
    const std::string golden = kvtest::ReadFile(KV_IM_TEST_DATA "/history_export.txt");
    // The stored times start from this counter: the three lines get 08:00:01 to 08:00:03 on every
    // run.
    lines = 0;
    Put(kAlice, kBob, Gbk(L"你好，今天开会吗？"));
    Put(kBob, kAlice, Gbk(L"开会\r\n下午三点，100% 到场"));
    Put(kAlice, kCarol, Gbk(L"开会吗"));

    // Nothing loaded.
    Open(kDave);
    // exportPath is still empty here. If the path were asked for before the rows were checked,
    // this would pass as a silent cancel instead of giving the warning.
    Window()->OnExport();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back(), L"! 导出的交流记录不能为空！");

    Open(kBob);
    // Cancelled: nothing.
    exportPath.clear();
    Window()->OnExport();
    EXPECT_EQ(told.size(), 1u);

    // A name without extension gets ".txt".
    exportPath = FSPath2WCS(dir.Path() + "/bob");
    Window()->OnExport();
    EXPECT_EQ(told.back(), L"i 导出成功！");
    EXPECT_EQ(kvtest::ReadFile(dir.Path() + "/bob.txt"), golden);
    EXPECT_EQ(overwriteQuestions, 0);

    // The file is there now: asked first; "no" keeps it.
    exportPath = FSPath2WCS(dir.Path() + "/bob.txt");
    // The word stands in both of bob's lines and in carol's, so three rows are loaded and an
    // export that went through would change the file.
    Search(0, L"开会");
    ASSERT_EQ(List().Model().Rows().size(), 3u);
    overwrite = false;
    const std::size_t before = told.size();
    Window()->OnExport();
    EXPECT_EQ(overwriteQuestions, 1);
    EXPECT_EQ(told.size(), before);
    EXPECT_EQ(kvtest::ReadFile(dir.Path() + "/bob.txt"), golden);
    // "yes" writes the search result.
    overwrite = true;
    Window()->OnExport();
    EXPECT_EQ(overwriteQuestions, 2);
    EXPECT_EQ(told.back(), L"i 导出成功！");
    const std::string written = kvtest::ReadFile(dir.Path() + "/bob.txt");
    // The first two rows are the ones exported before, so the new file must begin with the golden
    // bytes and carry on with carol's record.
    EXPECT_EQ(written.substr(0, golden.size()), golden);
    EXPECT_NE(written.find(Gbk(L"收信人：卡罗尔")), std::string::npos);

    // A folder that cannot be written: the reason, no success.
    if (::geteuid() != 0) {
        // Skipped for root, who may write in spite of the permission bits. Mode 0500 allows
        // entering the folder but not creating files in it; the write permission is given back so
        // that the scratch folder can be removed.
        const std::string locked = dir.Path() + "/locked";
        std::filesystem::create_directory(locked);
        ::chmod(locked.c_str(), 0500);
        exportPath = FSPath2WCS(locked + "/x.txt");
        Window()->OnExport();
        ::chmod(locked.c_str(), 0700);
        // Only the start of the message is compared, since the reason that follows it depends on
        // the system.
        EXPECT_EQ(told.back().rfind(L"! 导出失败", 0), 0u) << told.back();
        EXPECT_FALSE(std::filesystem::exists(locked + "/x.txt"));
    }
}

TEST_F(History, DeleteAndRefreshActOnContactsAndWorkGroupsOnly)
{
    // Five lines with bob, one with carol and two in the group: the eight that the counts below
    // start from.
    Conversation(5);
    Put(kAlice, kCarol, "carol's");
    Put(kBob, kTeam, "bob in the group", 1);
    Put(kAlice, kTeam, "alice in the group", 1);
    Open(kBob);

    // A friend-group node and the work-groups node: nothing.
    for (const wxTreeItemId& top : Tree().TopNodes()) {
        // Selecting a top node loads nothing new, so refresh and delete have no contact or group
        // to act on and bob's five rows stay.
        Tree().SelectItem(top);
        Window()->OnRefresh();
        Window()->OnDelete();
    }
    EXPECT_EQ(Count("1"), "8");
    EXPECT_EQ(Rows().GetItemCount(), 5);

    // A contact: both directions go, the group lines stay.
    Tree().ClickNode(Tree().FindUser(kBob));
    Window()->OnDelete();
    EXPECT_EQ(Count("isgroup is null and (fromid = 1002 or toid = 1002)"), "0");
    // Three of the eight remain: carol's line and both group lines, including the one bob sent.
    EXPECT_EQ(Count("1"), "3");
    EXPECT_EQ(Rows().GetItemCount(), 0);
    EXPECT_EQ(Label(), L"当前第0/0页");

    // A work group: its lines go.
    Tree().ClickNode(Tree().FindGroup(kTeam));
    EXPECT_EQ(Rows().GetItemCount(), 2);
    EXPECT_EQ(Cell(1, 0), L"艾丽丝");
    // Stored behind the window's back: the list still holds two rows until the refresh reads the
    // third.
    Put(kBob, kTeam, "later", 1);
    Window()->OnRefresh();
    EXPECT_EQ(Rows().GetItemCount(), 3);
    Window()->OnDelete();
    EXPECT_EQ(Count("isgroup = 1"), "0");
    // What is left is carol's line, which shows that deleting the group did not reach into the
    // one-to-one lines.
    EXPECT_EQ(Count("1"), "1");
    EXPECT_EQ(Rows().GetItemCount(), 0);
}

TEST_F(History, ADoubleClickAndReplyOpenTheSessionWindow)
{
    Open(kBob);
    Tree().DoubleClickNode(Tree().FindUser(kCarol));
    ASSERT_NE(alice->imc.FindSessionWindow(kCarol), nullptr);
    // Closed again so that the count of zero below speaks for the group nodes alone.
    alice->imc.CloseDlgMsg(kCarol);
    // On a group node: nothing.
    Tree().DoubleClickNode(Tree().TopNodes().front());
    Tree().DoubleClickNode(Tree().FindGroup(kTeam));
    EXPECT_EQ(alice->imc.GetSessionWindowCount(), 0u);
    // The menu command works on the selected node, so the selection has to come first.
    Tree().SelectItem(Tree().FindUser(kCarol));
    Tree().OnMenuCommand(CTreeMsgHisUser::ID_REPLY);
    ASSERT_NE(alice->imc.FindSessionWindow(kCarol), nullptr);
}

TEST_F(History, TheOwnDeleteFromTheTreeTakesTheLinesWhenTheServerAnswers)
{
    Conversation(3);
    Put(kAlice, kCarol, "carol's");
    Put(kBob, kTeam, "group", 1);
    Open(kBob);
    Tree().SelectItem(Tree().FindUser(kBob));
    Tree().OnMenuCommand(CTreeMsgHisUser::ID_DELETE_FRIEND);
    // Only the answer removes the node.
    EXPECT_TRUE(Tree().FindUser(kBob).IsOk());
    // The wait lets the loop run, which is what brings in the server's answer; the check before it
    // ran without the loop and so still found the node.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !Tree().FindUser(kBob).IsOk(); }));
    EXPECT_EQ(Count("isgroup is null and (fromid = 1002 or toid = 1002)"), "0");
    // Carol's line and bob's group line stay.
    EXPECT_EQ(Count("1"), "2");
    EXPECT_EQ(Rows().GetItemCount(), 0);
    EXPECT_FALSE(alice->imc.GetFriendTree().IsFriend(kBob));
    // Once answered, the request is no longer kept as waiting.
    EXPECT_TRUE(Window()->DeleteRequests().empty());
}

TEST_F(History, AFriendshipEndedByTheOtherUserKeepsTheLines)
{
    // The counterpart of the test before: the node goes and the list is emptied, but the three
    // lines remain in the file because alice did not end the friendship herself.
    Conversation(3);
    Open(kBob);
    // A second signed-in client in the same process, on the same loop as alice's.
    bob = std::make_unique<CImUser>(*g_loop);
    ASSERT_TRUE(SignIn(*bob, "bob"));
    bob->imc.DeleteFriend(kAlice);
    // Bob's request has to pass through the server before alice's tree changes.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !Tree().FindUser(kBob).IsOk(); }));
    EXPECT_EQ(Rows().GetItemCount(), 0);
    EXPECT_EQ(Count("isgroup is null and (fromid = 1002 or toid = 1002)"), "3");
    // The other contacts stay.
    EXPECT_TRUE(Tree().FindUser(kCarol).IsOk());
}

// The position is relative to the parent, so the panes are measured in the window and the list's
// buttons in the list pane.
CRect RectOf(wxWindow* w)
{
    return FromWx(w->GetRect());
}

TEST_F(History, PanesAndButtonsAtTwoSizes)
{
    Open(kBob);
    struct Case {
        wxSize client;
        CRect exportButton, deleteButton, refreshButton, search, tree, list, view;
    };
    // Left, top, right, bottom. From the first size to the second the buttons and the tree's width
    // stay as they are, the search bar and the right-hand panes follow the width, and the list
    // takes all the extra height: the view is 202 high in both, 246 to 448 and 496 to 698.
    const Case cases[] = {
        {{500, 450},
         {2, 2, 76, 37},
         {76, 2, 150, 37},
         {150, 2, 224, 37},
         {236, 2, 498, 37},
         {2, 39, 183, 448},
         {186, 39, 498, 243},
         {186, 246, 498, 448}},
        {{900, 700},
         {2, 2, 76, 37},
         {76, 2, 150, 37},
         {150, 2, 224, 37},
         {236, 2, 898, 37},
         {2, 39, 183, 698},
         {186, 39, 898, 493},
         {186, 496, 898, 698}},
    };
    for (const Case& c : cases) {
        Window()->SetClientSize(c.client);
        // The X server applies a new size asynchronously, so the rectangles are read after the
        // size has arrived and the events have been handled.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Window()->GetClientSize() == c.client; }));
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
        EXPECT_EQ(RectOf(Window()->Button(CDlgMsgHistroy::IDC_EXPORT)), c.exportButton);
        EXPECT_EQ(RectOf(Window()->Button(CDlgMsgHistroy::IDC_DELETE)), c.deleteButton);
        EXPECT_EQ(RectOf(Window()->Button(CDlgMsgHistroy::IDC_REFRESH)), c.refreshButton);
        EXPECT_EQ(RectOf(Window()->SearchBar()), c.search);
        EXPECT_EQ(RectOf(Window()->UserPane()), c.tree);
        EXPECT_EQ(RectOf(Window()->ListPane()), c.list);
        EXPECT_EQ(RectOf(Window()->ViewPane()), c.view);
        // The list pane's strip from its bottom right.
        const int w = c.list.Width(), h = c.list.Height();
        // Measured from the pane's own corner: at the first size the list is 312 by 204, which
        // puts this button at 255, 179, 310, 200 and leaves the rows 177 high.
        EXPECT_EQ(RectOf(List().Button(CDlgMsgHisList::IDC_LAST)), CRect(w - 57, h - 25, w - 2, h - 4));
        EXPECT_EQ(RectOf(List().Button(CDlgMsgHisList::IDC_FIRST)), CRect(w - 212, h - 25, w - 157, h - 4));
        EXPECT_EQ(RectOf(&Rows()), CRect(0, 0, w, h - 27));
        EXPECT_EQ(RectOf(Window()->ViewPane()->Text()), CRect(0, 28, c.view.Width(), c.view.Height()));
    }
    // Never below the minimum.
    Window()->SetClientSize(300, 200);
    // The request for 300 by 200 must end at 500 by 450 or more, the smaller of the two sizes
    // above.
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        const wxSize size = Window()->GetClientSize();
        return size.x >= 500 && size.y >= 450;
    })) << Window()->GetClientSize().x
        << "x" << Window()->GetClientSize().y;
}

TEST_F(History, PicturesOfAConversationPageAndASearchResult)
{
    // 28 lines make one full page and a short second one, so the first picture shows a list with
    // pages to turn.
    Conversation(28);
    Put(kAlice, kCarol, Gbk(L"line 与卡罗尔"));
    Open(kBob);
    // Fixed position and size, since the pictures are compared with stored ones.
    Window()->SetPosition(wxPoint(40, 40));
    Window()->SetClientSize(720, 560);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Window()->GetClientSize() == wxSize(720, 560); }));
    List().OnFirst();
    List().SelectRow(1);
    // No caret blinks in the pictures.
    Window()->ListPane()->SetFocus();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    kvtest::ExpectMatchesReference(kvtest::ScreenRect(Window()), KV_IM_TEST_DATA, "history_conversation");
    Search(0, L"line 2");
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    kvtest::ExpectMatchesReference(kvtest::ScreenRect(Window()), KV_IM_TEST_DATA, "history_search");
}

}  // namespace
