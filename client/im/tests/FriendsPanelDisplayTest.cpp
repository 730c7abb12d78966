// The friends panel on a real X server, fed by the stand-in servers in this
// process through alice's real server client and session manager: the
// tree's nodes and captions, the menus by node kind, the search edit,
// renames, a double click, a friend's drag (its end and the drop target
// driven directly: Xvfb runs no real drag) and a picture of the panel.
#include <filesystem>

#include "ImUser.h"
#include "ScriptedChooser.h"
#include "base/TextConv.h"
#include "im/DlgUser.h"
#include "shell/MyEdit.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"
#include "ui/WxThreadLoop.h"
#include "SkinnedGui.h"
#include "uitest/DisplayTest.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace {

// The fixture dereferences this in SetUp. The environment below is handed it and is set up before
// the first test, so nothing may use the loop during static initialisation.
std::unique_ptr<CWxThreadLoop> g_loop;

// Registering from a static initialiser gets the environment in before the tests run. gtest owns
// and deletes it; the pointer must not be deleted here.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::SkinnedGui("im_panel_display_tests", FSPath2WCS(KV_BIN_DIR "/Skins/"), g_loop)));

// The main window's side of the panel, recorded.
class CRecordingPanelHost : public IFriendsPanelHost {
public:
    std::wstring GetLocalUserName() override { return L"alice"; }
    void ShowMessage(const std::wstring& text, const std::wstring& caption) override
    {
        messages.push_back(caption + L":" + text);
    }
    void ShowSearchWizard(const std::wstring& keyword, int purpose) override
    {
        wizards.push_back(keyword + L"/" + std::to_wstring(purpose));
    }
    void ShowCreateGroup() override { ++createGroups; }
    void RemoveFromFriendList(std::uint32_t userid) override { removed.push_back(userid); }
    void ShowNotice(const std::wstring& text) override { notices.push_back(text); }

    std::vector<std::wstring> messages, wizards, notices;
    std::vector<std::uint32_t> removed;
    int createGroups = 0;
};

// SetUp starts the servers, builds alice's client and the panel on it, signs her in and waits for
// her three friends, so a test begins with a filled tree. Requests and answers run through the
// event loop: after an action that asks the server, a test has to wait, with WaitUntil or
// RoundTrip, before it looks at the result.
class FriendsPanel : public kvtest::FrameHost {
protected:
    FriendsPanel() : FrameHost("friends panel") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        alice = std::make_unique<CImUser>(*g_loop);
        // Read once here, so a derived fixture has to set it in its constructor; a change in the
        // test body comes too late.
        if (withLibraries)
            alice->RecordLibraries();
        // The panel's commands get their chooser from this factory. Tests set the answer in the
        // script before a command and read the runs and the offered users from it afterwards.
        alice->imc.SetUserChooserFactory([this] { return std::make_unique<CScriptedChooser>(chooser); });
        dlg = new CDlgUser(panel, alice->imc, host, FSPath2WCS(KV_BIN_DIR "/"));
        dlg->SetSize(0, 0, 240, 400);
        frame->SetClientSize(240, 400);
        // The groups have to exist before the friends arrive: a friend whose group is missing gets
        // no node.
        dlg->CreateDefaultGroups();
        ASSERT_TRUE(SignInClient(
            *alice->client, harness, "alice", [&](const auto& until) { return kvtest::WaitUntil(until, 5000); },
            [&] { return alice->connected; }, [&] { return alice->signedIn; }));
        // Both conditions are needed. The list can be complete in the session manager before the
        // tree window has built its nodes.
        ASSERT_TRUE(
            kvtest::WaitUntil([&] { return alice->imc.IsFriendListComplete() && Tree().GetFriendNodeCount() == 3; }));
    }
    void TearDown() override
    {
        // The panel works on alice's session manager, so it goes before alice, and her client goes
        // before the servers it talks to. gtest calls TearDown even when an ASSERT in SetUp
        // failed, so dlg may still be null.
        if (dlg)
            dlg->Destroy();
        dlg = nullptr;
        alice.reset();
        harness.Stop();
        FrameHost::TearDown();
    }
    CTreeUsers& Tree() { return *dlg->GetTree(); }
    std::wstring Caption(const wxTreeItemId& item) { return Tree().CaptionOf(item); }
    // Reads the session manager's record, not the node; Tree().GroupOf tells what is shown, which
    // can lag behind. An unknown friend gives 0xFFFFFFFF because 0 is a real group.
    std::uint32_t GroupOf(std::uint32_t uid)
    {
        const FRIEND_RECORD* r = alice->imc.GetFriendTree().FindFriendRecord(uid);
        return r ? r->groupid : 0xFFFFFFFF;
    }
    // A new friend group of alice's, as the server names it.
    std::uint32_t NewGroup(const std::wstring& name)
    {
        // The id is the server's choice, so the group is found by its narrow name. 0 can stand for
        // "not yet", since that id belongs to a built-in group. Waiting for the node as well lets
        // the caller select it at once.
        alice->imc.AddFriendGroup(name);
        std::uint32_t id = 0;
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            for (const auto& g : alice->imc.GetFriendTree().Groups())
                if (g.record.groupname == PW2A(name))
                    id = g.record.groupid;
            return id != 0 && Tree().FindGroupNode(id).IsOk();
        }));
        return id;
    }
    // Alice's requests before now have been answered.
    void RoundTrip()
    {
        const int ends = alice->friendEnds;
        alice->imc.FetchFriendList();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return alice->friendEnds > ends; }));
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    }
    // Types into the real label editor, which appears some time after StartRename. The false
    // passed to EndEditLabel accepts the text; true would discard it. Since the event loop runs in
    // between and a change of the tree rebuilds its nodes, look the item up just before the call.
    void Rename(const wxTreeItemId& item, const std::wstring& text)
    {
        Tree().StartRename(item);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().GetEditControl() != nullptr; }));
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
        Tree().GetEditControl()->SetValue(text);
        Tree().EndEditLabel(item, false);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !Tree().IsRenaming(); }));
    }

    // The friend nodes of a group as the tree shows them, top to bottom.
    std::vector<std::uint32_t> ShownFriends(std::uint32_t groupid)
    {
        std::vector<std::uint32_t> out;
        const wxTreeItemId group = Tree().FindGroupNode(groupid);
        // Walks what is visible, so friends in a collapsed group or scrolled out of the window are
        // left out. Callers check the size before relying on the order.
        for (wxTreeItemId f = Tree().GetFirstVisibleItem(); f.IsOk(); f = Tree().GetNextVisible(f))
            if (Tree().GetItemParent(f) == group)
                out.push_back(Tree().IdOf(f));
        return out;
    }
    static std::vector<std::uint32_t> Ids(const std::list<tagUserInfo>& users)
    {
        std::vector<std::uint32_t> out;
        for (const tagUserInfo& u : users)
            out.push_back(u.userid);
        return out;
    }

    bool withLibraries = false;
    CStandinHarness harness;
    std::unique_ptr<CImUser> alice;
    CRecordingPanelHost host;
    CScriptedChooser::Script chooser;
    CDlgUser* dlg = nullptr;
};

// The same panel with alice's file-sharing library a recording one.
class FriendsPanelWithSharing : public FriendsPanel {
protected:
    // Runs before SetUp, which is where the flag is read.
    FriendsPanelWithSharing() { withLibraries = true; }
};

const std::uint32_t kBob = 1002, kCarol = 1003, kErin = 1005;

TEST_F(FriendsPanel, ShowsTheBuiltInGroupsAndTheFriendsWithPresence)
{
    const std::vector<std::wstring> groups = [&] {
        std::vector<std::wstring> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId g = Tree().GetFirstChild(Tree().GetRootItem(), cookie); g.IsOk();
             g = Tree().GetNextChild(Tree().GetRootItem(), cookie))
            out.push_back(Caption(g));
        return out;
    }();
    ASSERT_EQ(groups.size(), 4u);
    // All three friends are offline. Groups 1 and 3 have had no friend yet and show the bare name;
    // once group 3 has held dave it keeps a count, "(0/0)", even when empty again.
    EXPECT_EQ(groups[0], L"我的好友(0/3)");
    EXPECT_EQ(groups[1], L"我的同学");
    EXPECT_EQ(groups[3], L"其他联系人");
    const wxTreeItemId bob = Tree().FindFriendNode(kBob);
    ASSERT_TRUE(bob.IsOk());
    EXPECT_EQ(Caption(bob), L"鲍勃");
    EXPECT_EQ(Tree().GetItemImage(bob), CFriendTree::kImageOffline);
    EXPECT_TRUE(Tree().IsExpanded(Tree().FindGroupNode(0)));

    // A friend's new group is missing: the friend stays where it is, and
    // moves once the group and the friend come again.
    tagUSER_ITEM dave;
    dave.userid = 1004;
    dave.username = "dave";
    dave.status = 2;
    dave.groupid = 3;
    // These items go straight into the session manager, not through the server, so dave exists on
    // this side alone. Unlike a new friend of a missing group, who would be dropped, one already
    // shown keeps its old place.
    alice->imc.OnUserItem(dave);
    tagContactGroupItem late{55, PW2A(L"后来的组")};
    dave.groupid = 55;
    alice->imc.OnUserItem(dave);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().FindFriendNode(1004).IsOk(); }));
    EXPECT_EQ(Caption(Tree().FindGroupNode(3)), L"其他联系人(1/1)");
    EXPECT_EQ(Tree().GetItemImage(Tree().FindFriendNode(1004)), CFriendTree::kImageBusy);
    alice->imc.OnFriendGroupItem(late);
    alice->imc.OnUserItem(dave);
    // The node is looked up again on each try, because the rebuild that moves dave replaces it.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().GroupOf(Tree().FindFriendNode(1004)) == 55u; }));
    EXPECT_EQ(Caption(Tree().FindGroupNode(3)), L"其他联系人(0/0)");
    EXPECT_EQ(Caption(Tree().FindGroupNode(55)), L"后来的组(1/1)");

    // bob comes on line: the image and the count follow.
    CImUser bobUser(*g_loop);
    ASSERT_TRUE(SignInClient(
        *bobUser.client, harness, "bob", [&](const auto& until) { return kvtest::WaitUntil(until, 5000); },
        [&] { return bobUser.connected; }, [&] { return bobUser.signedIn; }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().GetItemImage(Tree().FindFriendNode(kBob)) == 0; }));
    EXPECT_EQ(Caption(Tree().FindGroupNode(0)), L"我的好友(1/3)");
    EXPECT_EQ(dlg->GetUserDisplayName(kBob), L"鲍勃");
}

TEST_F(FriendsPanel, MenusByNodeKindAndTheBuiltInGroupsGreyed)
{
    const std::uint32_t own = NewGroup(L"同事");
    // The menus are prepared without the event loop running: the nodes
    // looked up here stay.
    struct Row {
        wxTreeItemId item;
        const wchar_t* menu;
        bool deleteAndRenameEnabled;
    };
    // An empty item stands for a click beside the nodes. Group 3 has no friends and is still
    // greyed, while alice's own empty group is not: being built in decides, not being empty. The
    // flag is checked for the group menu alone; the first two rows leave the loop before that.
    for (const Row& row :
         {Row{wxTreeItemId(), L"CTreeUsers1", true}, Row{Tree().FindFriendNode(kBob), L"CTreeUsers2", true},
          Row{Tree().FindGroupNode(0), L"CTreeUsers3", false}, Row{Tree().FindGroupNode(3), L"CTreeUsers3", false},
          Row{Tree().FindGroupNode(own), L"CTreeUsers3", true}}) {
        const wchar_t* name = nullptr;
        CMenu* menu = Tree().PrepareMenu(row.item, &name);
        ASSERT_NE(menu, nullptr) << PW2A(row.menu);
        EXPECT_STREQ(name, row.menu);
        if (std::wstring(row.menu) != L"CTreeUsers3")
            continue;
        for (UINT id : {ID_GROUP_DELETE, ID_GROUP_RENAME}) {
            ASSERT_NE(menu->FindCommand(id), nullptr);
            EXPECT_EQ((menu->FindCommand(id)->flags & MF_GRAYED) == 0, row.deleteAndRenameEnabled) << id;
        }
    }
    // A group holding a friend is not deleted and nothing is sent; the
    // emptied one is.
    Tree().SelectItem(Tree().FindGroupNode(0));
    // The command is sent directly, past the greyed menu entry, so the handler's own check has to
    // stop it.
    dlg->OnCommandId(ID_GROUP_DELETE);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"提示:您只能够删除空组"});
    Tree().SelectItem(Tree().FindGroupNode(own));
    dlg->OnCommandId(ID_GROUP_DELETE);
    // The node goes some time after the command, so its absence is waited for. The single message
    // is still the one from group 0.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !Tree().FindGroupNode(own).IsOk(); }));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(Tree().FindGroupNode(0).IsOk());
}

TEST_F(FriendsPanel, TheSearchEditOpensTheWizardButNotForTheOwnAccount)
{
    CMyEdit& edit = *dlg->GetSearchEdit();
    EXPECT_EQ(edit.GetValue().ToStdWstring(), L"点击右侧搜索按钮添加好友");
    // Three searches: the prompt opens the wizard with an empty keyword ("/1"), the own name gives
    // a message and no wizard, and bob opens it with "bob/1".
    dlg->OnSearch();
    edit.ChangeValue(L"alice");
    dlg->OnSearch();
    edit.ChangeValue(L"bob");
    dlg->OnSearch();
    EXPECT_EQ(host.wizards, (std::vector<std::wstring>{L"/1", L"bob/1"}));
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"提示:不能添加自己"});
}

TEST_F(FriendsPanel, RenamesSendOnlyChangedNames)
{
    const std::uint32_t own = NewGroup(L"同事");
    struct Row {
        bool group;
        std::wstring typed;
        std::wstring caption;  // afterwards
    };
    // The rows build on each other. The first sets bob's name, the second types it again, and the
    // third clears it with blanks, which brings back the caption he started with. For the group
    // blanks change nothing, and " 项目组 " is stored trimmed.
    for (const Row& row :
         {Row{false, L"小鲍", L"小鲍"}, Row{false, L"小鲍", L"小鲍"}, Row{false, L"   ", L"鲍勃"},
          Row{true, L"同事", L"同事(0/0)"}, Row{true, L"  ", L"同事(0/0)"}, Row{true, L" 项目组 ", L"项目组(0/0)"}}) {
        const wxTreeItemId item = row.group ? Tree().FindGroupNode(own) : Tree().FindFriendNode(kBob);
        Rename(item, row.typed);
        RoundTrip();
        // The list fetched by RoundTrip can rebuild the tree, so the item from before the rename
        // may no longer be valid.
        const wxTreeItemId after = row.group ? Tree().FindGroupNode(own) : Tree().FindFriendNode(kBob);
        EXPECT_EQ(Caption(after), row.caption) << PW2A(row.typed);
    }
    // A built-in group cannot be renamed from the menu.
    Tree().SelectItem(Tree().FindGroupNode(1));
    dlg->OnCommandId(ID_GROUP_RENAME);
    EXPECT_FALSE(Tree().IsRenaming());
}

TEST_F(FriendsPanel, ADoubleClickOpensASessionWindow)
{
    const wxTreeItemId bob = Tree().FindFriendNode(kBob);
    wxRect rect;
    ASSERT_TRUE(Tree().GetBoundingRect(bob, rect, true));
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    wxUIActionSimulator sim;
    // The simulator takes screen coordinates, while the rectangle is in the tree's own. It covers
    // the label alone (the true above), so its middle is sure to hit bob's node.
    sim.MouseMove(Tree().ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    sim.MouseDblClick();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return alice->imc.FindSessionWindow(kBob) != nullptr; }));
    EXPECT_FALSE(alice->windows.For(kBob)->minimised);
    EXPECT_EQ(Tree().GetSelectedFriend(), kBob);
}

TEST_F(FriendsPanel, ADropOnAnotherGroupAsksTheServerAndTheTreeMovesOnTheAnswer)
{
    const std::uint32_t own = NewGroup(L"同事");
    // Cancelled or dropped elsewhere: nothing is asked.
    std::string block;
    ASSERT_TRUE(Tree().BeginFriendDrag(Tree().FindFriendNode(kBob), &block));
    // The byte 2, then bob's id in four bytes, lowest first: 1002 is 0x3EA, so EA 03 00 00. The
    // length of 5 is given because the zero bytes would otherwise end the string early.
    EXPECT_EQ(block, std::string("\x02\xea\x03\x00\x00", 5));
    // A copy is suggested and a move is answered. After EndFriendDrag the same call answers none,
    // so the target accepts something only while a friend's drag is running.
    EXPECT_EQ(Tree().DropEnter(5, 5, wxDragCopy), wxDragMove);
    Tree().EndFriendDrag();
    EXPECT_EQ(Tree().DropEnter(5, 5, wxDragCopy), wxDragNone);

    // Nodes are looked up at each drop: every change of the tree rebuilds
    // them.
    struct Row {
        const char* note;
        std::function<wxTreeItemId()> over;  // the node under the pointer at the drop
        std::uint32_t group;                 // bob's afterwards
    };
    // A friend's node stands for the group it is in, so carol's counts as group 0. The last row
    // has to stay last: it takes bob out of group 0, and after it the first two would be real
    // moves.
    const std::vector<Row> rows = {{"on its own group", [&] { return Tree().FindGroupNode(0); }, 0},
                                   {"on a friend of its group", [&] { return Tree().FindFriendNode(kCarol); }, 0},
                                   {"on another group", [&] { return Tree().FindGroupNode(own); }, own}};
    for (const Row& row : rows) {
        const wxTreeItemId over = row.over();
        ASSERT_TRUE(over.IsOk()) << row.note;
        wxRect rect;
        ASSERT_TRUE(Tree().GetBoundingRect(over, rect, true)) << row.note;
        ASSERT_TRUE(Tree().BeginFriendDrag(Tree().FindFriendNode(kBob)));
        EXPECT_EQ(Tree().DropOver(rect.x + 2, rect.y + rect.height / 2, wxDragCopy), wxDragMove);
        EXPECT_TRUE(Tree().Drop(rect.x + 2, rect.y + rect.height / 2));
        Tree().EndFriendDrag();
        // Makes the first two rows mean something: a request sent by mistake would have been
        // answered before bob's group is read.
        RoundTrip();
        EXPECT_EQ(GroupOf(kBob), row.group) << row.note;
    }
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().GroupOf(Tree().FindFriendNode(kBob)) == own; }));
    // Back by dropping on a friend of group 0.
    wxRect rect;
    ASSERT_TRUE(Tree().GetBoundingRect(Tree().FindFriendNode(kErin), rect, true));
    ASSERT_TRUE(Tree().BeginFriendDrag(Tree().FindFriendNode(kBob)));
    Tree().DropOver(rect.x + 2, rect.y + rect.height / 2, wxDragMove);
    Tree().Drop(rect.x + 2, rect.y + rect.height / 2);
    Tree().EndFriendDrag();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return GroupOf(kBob) == 0; }));
}

TEST_F(FriendsPanel, FriendMenuCommandsReachTheSelectedFriendsSessionWindow)
{
    struct Row {
        unsigned command;
        std::string call;  // the window's operation
    };
    Tree().SelectItem(Tree().FindFriendNode(kCarol));
    // carol has no window at first. The first command creates it and the next two find it again,
    // so all three calls end up in one record, in order.
    for (const Row& row : {Row{ID_FRIEND_FILE, "SendFile"}, Row{ID_FRIEND_AUDIO, "StartAudioCall"},
                           Row{ID_FRIEND_VIDEO, "StartVideoCall"}}) {
        dlg->OnCommandId(row.command);
        ASSERT_NE(alice->windows.For(kCarol), nullptr) << row.call;
        EXPECT_EQ(alice->windows.For(kCarol)->calls.back(), row.call) << row.command;
    }
    EXPECT_EQ(alice->windows.Count(), 1u) << "one window for the three commands";
    EXPECT_EQ(alice->windows.For(kCarol)->calls,
              (std::vector<std::string>{"SendFile", "StartAudioCall", "StartVideoCall"}));
    // Without a file-sharing library the shared files say so.
    dlg->OnCommandId(ID_FRIEND_SHARE);
    // The notice comes from the session manager's host, not from the panel's, which must stay
    // silent or the user would be told twice.
    EXPECT_EQ(alice->host.notices, std::vector<std::wstring>{L"文件共享暂未提供"});
    EXPECT_TRUE(host.notices.empty());
}

TEST_F(FriendsPanel, GroupMenuCommandsTakeTheGroupsFriendsInTreeOrder)
{
    const std::vector<std::uint32_t> shown = ShownFriends(0);
    ASSERT_EQ(shown.size(), 3u);
    const std::uint32_t first = shown[0];
    const std::vector<std::uint32_t> others(shown.begin() + 1, shown.end());

    // 2046: the first friend's window, the others its receivers; no chooser.
    Tree().SelectItem(Tree().FindGroupNode(0));
    dlg->OnCommandId(ID_GROUP_MESSAGE);
    ASSERT_NE(alice->windows.For(first), nullptr);
    EXPECT_EQ(alice->windows.For(first)->calls, std::vector<std::string>{"AddReceivers"});
    EXPECT_EQ(Ids(alice->windows.For(first)->receivers), others);
    EXPECT_EQ(chooser.runs, 0);

    // 2047 and 2048: the chooser opens with the group's friends chosen; its
    // answer goes to the window of the first user it chose.
    const tagUserInfo* bob = alice->imc.GetFriendTree().FindFriendRecord(kBob);
    const tagUserInfo* erin = alice->imc.GetFriendTree().FindFriendRecord(kErin);
    ASSERT_TRUE(bob && erin);
    // erin is put first on purpose: the window must follow the chooser's answer, not the order of
    // the group. Hers gets the call and bob is the only receiver. The records are copied, so later
    // changes of the tree do not touch the answer.
    chooser.answer = {*erin, *bob};
    struct Row {
        unsigned command;
        std::string call;
    };
    for (const Row& row : {Row{ID_GROUP_FILE, "SendOrgFile"}, Row{ID_GROUP_VOICEMAIL, "RecordVoiceMail"}}) {
        SCOPED_TRACE(row.call);
        const int runs = chooser.runs;
        Tree().SelectItem(Tree().FindGroupNode(0));
        dlg->OnCommandId(row.command);
        EXPECT_EQ(chooser.runs, runs + 1);
        EXPECT_EQ(Ids(chooser.offered), shown);
        const CWindowRecord* w = alice->windows.For(kErin);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->calls.back(), row.call);
        EXPECT_EQ(Ids(w->receivers), std::vector<std::uint32_t>{kBob});
    }
    EXPECT_EQ(alice->windows.For(kErin)->orgFiles, std::vector<std::wstring>{L""}) << "an empty path: the picker";

    // A cancelled chooser sends nothing.
    chooser.submit = false;
    // Both numbers are needed: a cancelled run could still open a new window, or add a call to the
    // one erin already has. Group 0 is still selected from the loop above.
    const std::size_t windows = alice->windows.Count();
    const std::size_t erinCalls = alice->windows.For(kErin)->calls.size();
    dlg->OnCommandId(ID_GROUP_VOICEMAIL);
    EXPECT_EQ(alice->windows.Count(), windows);
    EXPECT_EQ(alice->windows.For(kErin)->calls.size(), erinCalls);
}

TEST_F(FriendsPanel, CommandsWithoutASelectionOrOnAnEmptyGroupSendAndSayNothing)
{
    struct Row {
        const char* note;
        std::function<void()> select;
    };
    // The empty group also covers friend commands sent while a group is selected: they must not
    // take the group for a friend.
    for (const Row& row : {Row{"no selection", [&] { Tree().Unselect(); }},
                           Row{"an empty group", [&] { Tree().SelectItem(Tree().FindGroupNode(3)); }}}) {
        row.select();
        for (unsigned command : {ID_FRIEND_FILE, ID_FRIEND_AUDIO, ID_FRIEND_VIDEO, ID_FRIEND_SHARE, ID_GROUP_MESSAGE,
                                 ID_GROUP_FILE, ID_GROUP_VOICEMAIL})
            dlg->OnCommandId(command);
        EXPECT_EQ(alice->windows.Count(), 0u) << row.note;
        EXPECT_EQ(chooser.runs, 0) << row.note;
        EXPECT_TRUE(host.notices.empty()) << row.note;
        EXPECT_TRUE(alice->host.notices.empty()) << row.note;
    }
}

TEST_F(FriendsPanelWithSharing, TheSharedFilesOfAFriendOpenInTheSharingLibrary)
{
    Tree().SelectItem(Tree().FindFriendNode(kBob));
    dlg->OnCommandId(ID_FRIEND_SHARE);
    // The library is asked for "ShowUserShares 1002" exactly once, and no session window is opened
    // on the way.
    EXPECT_EQ(alice->libraries.shares.Count("ShowUserShares " + std::to_string(kBob)), 1);
    EXPECT_TRUE(alice->host.notices.empty());
    EXPECT_EQ(alice->windows.Count(), 0u);
}

TEST_F(FriendsPanel, DraggingNearAnEdgeScrollsTheTreeThatWay)
{
    // A tree smaller than its nodes: it can scroll both ways.
    Tree().SetSize(0, 26, 60, 60);
    Tree().ExpandAll();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    const wxSize size = Tree().GetClientSize();
    // The points below lie 3 pixels inside the edges of the client area, so the test first makes
    // sure that the tree really took the small size.
    ASSERT_LE(size.x, 60);
    const auto view = [&] {
        int x = 0, y = 0;
        Tree().GetViewStart(&x, &y);
        return wxPoint(x, y);
    };
    ASSERT_TRUE(Tree().BeginFriendDrag(Tree().FindFriendNode(kBob)));
    struct Row {
        const char* edge;
        wxPoint at;
        int dx, dy;  // the sign of the view's move
    };
    const int midX = size.x / 2, midY = size.y / 2;
    // The order matters: a view at its start cannot move left or up, so right comes before left
    // and bottom before top. The middle row shows that a drag away from the edges leaves the view
    // alone.
    for (const Row& row :
         {Row{"middle", {midX, midY}, 0, 0}, Row{"right", {size.x - 3, midY}, 1, 0},
          Row{"bottom", {midX, size.y - 3}, 0, 1}, Row{"left", {3, midY}, -1, 0}, Row{"top", {midX, 3}, 0, -1}}) {
        const wxPoint before = view();
        EXPECT_EQ(Tree().DropOver(row.at.x, row.at.y, wxDragMove), wxDragMove) << row.edge;
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
        const wxPoint after = view();
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        // Only the direction is compared, so the size of a scroll step can change without breaking
        // the test.
        EXPECT_EQ(sign(after.x - before.x), row.dx) << row.edge;
        EXPECT_EQ(sign(after.y - before.y), row.dy) << row.edge;
    }
    Tree().EndFriendDrag();
}

TEST_F(FriendsPanel, MatchesItsReferencePicture)
{
    Tree().Expand(Tree().FindGroupNode(0));
    Tree().Unselect();
    // The picture is taken from the screen, so expanding, unselecting and painting have to be
    // finished first. Group 0 is opened and the selection cleared to give the same picture on each
    // run.
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    kvtest::ExpectMatchesReference(kvtest::ScreenRect(dlg), KV_IM_TEST_DATA, "FriendsPanel");
}

}  // namespace
