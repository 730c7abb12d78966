// The friends panel on a real X server, fed by the stand-in servers in this
// process through alice's real server client and session manager: the
// tree's nodes and captions, the menus by node kind, the search edit,
// renames, a double click, a friend's drag (its end and the drop target
// driven directly: Xvfb runs no real drag) and a picture of the panel.
#include <filesystem>

#include "ImUser.h"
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

std::unique_ptr<CWxThreadLoop> g_loop;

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

class FriendsPanel : public kvtest::FrameHost {
protected:
    FriendsPanel() : FrameHost("friends panel") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        alice = std::make_unique<CImUser>(*g_loop);
        dlg = new CDlgUser(panel, alice->imc, host, FSPath2WCS(KV_BIN_DIR "/"));
        dlg->SetSize(0, 0, 240, 400);
        frame->SetClientSize(240, 400);
        dlg->CreateDefaultGroups();
        ASSERT_TRUE(SignInClient(
            *alice->client, harness, "alice", [&](const auto& until) { return kvtest::WaitUntil(until, 5000); },
            [&] { return alice->connected; }, [&] { return alice->signedIn; }));
        ASSERT_TRUE(
            kvtest::WaitUntil([&] { return alice->imc.IsFriendListComplete() && Tree().GetFriendNodeCount() == 3; }));
    }
    void TearDown() override
    {
        if (dlg)
            dlg->Destroy();
        dlg = nullptr;
        alice.reset();
        harness.Stop();
        FrameHost::TearDown();
    }
    CTreeUsers& Tree() { return *dlg->GetTree(); }
    std::wstring Caption(const wxTreeItemId& item) { return Tree().CaptionOf(item); }
    std::uint32_t GroupOf(std::uint32_t uid)
    {
        const FRIEND_RECORD* r = alice->imc.GetFriendTree().FindFriendRecord(uid);
        return r ? r->groupid : 0xFFFFFFFF;
    }
    // A new friend group of alice's, as the server names it.
    std::uint32_t NewGroup(const std::wstring& name)
    {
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
    void Rename(const wxTreeItemId& item, const std::wstring& text)
    {
        Tree().StartRename(item);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().GetEditControl() != nullptr; }));
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
        Tree().GetEditControl()->SetValue(text);
        Tree().EndEditLabel(item, false);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !Tree().IsRenaming(); }));
    }

    CStandinHarness harness;
    std::unique_ptr<CImUser> alice;
    CRecordingPanelHost host;
    CDlgUser* dlg = nullptr;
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
    alice->imc.OnUserItem(dave);
    tagContactGroupItem late{55, PW2A(L"后来的组")};
    dave.groupid = 55;
    alice->imc.OnUserItem(dave);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Tree().FindFriendNode(1004).IsOk(); }));
    EXPECT_EQ(Caption(Tree().FindGroupNode(3)), L"其他联系人(1/1)");
    EXPECT_EQ(Tree().GetItemImage(Tree().FindFriendNode(1004)), CFriendTree::kImageBusy);
    alice->imc.OnFriendGroupItem(late);
    alice->imc.OnUserItem(dave);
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
    dlg->OnCommandId(ID_GROUP_DELETE);
    EXPECT_EQ(host.messages, std::vector<std::wstring>{L"提示:您只能够删除空组"});
    Tree().SelectItem(Tree().FindGroupNode(own));
    dlg->OnCommandId(ID_GROUP_DELETE);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !Tree().FindGroupNode(own).IsOk(); }));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(Tree().FindGroupNode(0).IsOk());
}

TEST_F(FriendsPanel, TheSearchEditOpensTheWizardButNotForTheOwnAccount)
{
    CMyEdit& edit = *dlg->GetSearchEdit();
    EXPECT_EQ(edit.GetValue().ToStdWstring(), L"点击右侧搜索按钮添加好友");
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
    for (const Row& row :
         {Row{false, L"小鲍", L"小鲍"}, Row{false, L"小鲍", L"小鲍"}, Row{false, L"   ", L"鲍勃"},
          Row{true, L"同事", L"同事(0/0)"}, Row{true, L"  ", L"同事(0/0)"}, Row{true, L" 项目组 ", L"项目组(0/0)"}}) {
        const wxTreeItemId item = row.group ? Tree().FindGroupNode(own) : Tree().FindFriendNode(kBob);
        Rename(item, row.typed);
        RoundTrip();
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
    EXPECT_EQ(block, std::string("\x02\xea\x03\x00\x00", 5));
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

TEST_F(FriendsPanel, MatchesItsReferencePicture)
{
    Tree().Expand(Tree().FindGroupNode(0));
    Tree().Unselect();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    kvtest::ExpectMatchesReference(kvtest::ScreenRect(dlg), KV_IM_TEST_DATA, "FriendsPanel");
}

}  // namespace
