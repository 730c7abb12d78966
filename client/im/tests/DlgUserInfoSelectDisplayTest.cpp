// The target-user chooser on a real X server, against the stand-in servers
// in this process: alice's server client and department manager feed its
// organisation tree with the demo organisation, the test takes the user's
// steps and photographs the dialog against a reference.
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "uitest/DisplayTest.h"

#include <wx/image.h>
#include <wx/listctrl.h>

#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "im/DlgUserInfoSelect.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "org/DepartMgrCImpl.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"

using namespace kvtest;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"im_display_tests", true, [] { wxInitAllImageHandlers(); }, {}}));
const std::string kData = KV_IM_TEST_DATA;

tagUserInfo User(const std::string& name, const std::wstring& nick, std::uint8_t status = 1)
{
    tagUserInfo u;
    u.userid = CStandinHarness::Demo(name).uid;
    u.username = name;
    u.nickname = PW2A(nick);
    u.status = status;
    return u;
}

class Session : public CKVMTC2SNotifyBase, public IDepartMgrHost {
public:
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t ret, std::uint32_t) override { signedIn = ret == 0; }
    IKVMTC2S* GetServerClient() override { return client; }
    void ShowDepartTree(const std::vector<tagDEPART_ITEM>&, const std::vector<tagDEPART_MEMBER_ITEM>&) override {}

    IKVMTC2S* client = nullptr;
    bool connected = false;
    bool signedIn = false;
};

class Chooser : public FrameHost {
protected:
    Chooser() : FrameHost("chooser") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        SetCurrentThreadLoop(&loop);
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        session.client = CreateKVClient(session);
        ASSERT_TRUE(SignInClient(
            *session.client, harness, "alice", [&](const auto& until) { return Pump(until); },
            [&] { return session.connected; }, [&] { return session.signedIn; }));
        ASSERT_TRUE(departs.Start());
        departs.SetAnswerListeners(
            [this](const tagDEPART_ITEM& d) {
                ++departAnswers;
                if (dlg)
                    dlg->AddDepartItem(d);
            },
            [this](const tagDEPART_MEMBER_ITEM& m) {
                ++memberAnswers;
                if (dlg)
                    dlg->AddDepartMember(m);
            });
        CUserChooserServices services;
        services.ownUserId = CStandinHarness::Demo("alice").uid;
        services.appFolder = wxString::FromUTF8(KV_BIN_DIR "/").ToStdWstring();
        services.fetchDepart = [this](const tagDEPART_ITEM* d) {
            ++fetches;
            departs.FetchDepartItem(d ? d->departid : 0);
            departs.FetchDepartMemberItem(d ? d->departid : 0);
        };
        services.myFriends = [this] { return myFriends; };
        dlg = new CDlgUserInfoSelect(frame, services);
        dlg->SetPosition(wxPoint(60, 60));
    }
    void TearDown() override
    {
        if (dlg)
            dlg->Destroy();
        dlg = nullptr;
        departs.Stop();
        if (session.client)
            session.client->Release();
        loop.RunPending();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
        FrameHost::TearDown();
    }
    // The event loop and the session's loop together.
    bool Pump(const std::function<bool()>& until, int ms = 5000)
    {
        return kvtest::WaitUntil(
            [&] {
                loop.RunPending();
                return until();
            },
            ms);
    }
    std::vector<std::uint32_t> Rows() const
    {
        std::vector<std::uint32_t> rows;
        for (long r = 0; r < dlg->GetMemberList()->GetItemCount(); ++r)
            rows.push_back(dlg->RowUser(r));
        return rows;
    }
    std::vector<std::uint32_t> Ids(const std::list<tagUserInfo>& users) const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& u : users)
            ids.push_back(u.userid);
        return ids;
    }
    // Opens the department and waits for the server's members of it, every
    // one: they come an answer each, and one that has come says nothing of
    // the others.
    void Expand(std::uint32_t departid, const std::vector<std::uint32_t>& members)
    {
        const wxTreeItemId node = dlg->GetOrgTree()->FindDepartNode(departid);
        ASSERT_TRUE(node.IsOk()) << departid;
        dlg->GetOrgTree()->ActivateNode(node);
        ASSERT_TRUE(Pump([&] {
            for (std::uint32_t member : members)
                if (dlg->GetOrgTree()->FindUserNodes(member).empty())
                    return false;
            return true;
        })) << departid;
    }

    CHeadlessLoop loop;
    CStandinHarness harness;
    Session session;
    CDepartMgrCImpl departs{session, loop};
    CDlgUserInfoSelect* dlg = nullptr;
    std::vector<tagUserInfo> myFriends;
    int fetches = 0;
    int departAnswers = 0;
    int memberAnswers = 0;
    const tagUserInfo alice = User("alice", L"艾丽丝");
    const tagUserInfo bob = User("bob", L"鲍勃");
    const tagUserInfo carol = User("carol", L"卡罗尔", 0);
};

TEST_F(Chooser, HandedInUsersBecomeRowsTheOwnUserNeverDoes)
{
    dlg->Show();
    std::list<tagUserInfo> users = {bob, alice, carol, carol};
    dlg->Begin(users);
    EXPECT_TRUE(users.empty()) << "the records are taken out of the caller's list";
    EXPECT_EQ(Rows(), (std::vector<std::uint32_t>{bob.userid, carol.userid, carol.userid}))
        << "no row for the own user; the same user twice gives two rows";
    CTreeUserInfo* tree = dlg->GetUserTree();
    EXPECT_EQ(tree->GetCount(), 4u);
    const wxTreeItemId own = tree->FindUser(alice.userid);
    ASSERT_TRUE(own.IsOk());
    EXPECT_FALSE(tree->IsChecked(own));
    EXPECT_EQ(tree->GetItemText(own), L"艾丽丝");
    tree->ToggleCheckBox(own);
    EXPECT_FALSE(tree->IsChecked(own)) << "checking the own user is refused";
    EXPECT_EQ(Rows().size(), 3u);

    // An unchecked row stays but is left out of the result.
    dlg->GetMemberList()->CheckItem(0, false);
    dlg->OnSubmit();
    EXPECT_EQ(Ids(dlg->Result()), (std::vector<std::uint32_t>{carol.userid, carol.userid}));
    EXPECT_EQ(Rows().size(), 3u);

    // Unchecking a user in the middle tree takes its row; checking it
    // again brings a row back.
    tree->ToggleCheckBox(tree->FindUser(bob.userid));
    EXPECT_EQ(Rows(), (std::vector<std::uint32_t>{carol.userid, carol.userid}));
    tree->ToggleCheckBox(tree->FindUser(bob.userid));
    EXPECT_EQ(Rows(), (std::vector<std::uint32_t>{carol.userid, carol.userid, bob.userid}));

    // "加入我的好友": a known user keeps its node, a new one is added checked;
    // rows are found, not doubled.
    myFriends = {bob, User("erin", L"艾琳")};
    dlg->OnAddMyFriends();
    EXPECT_EQ(tree->GetCount(), 5u);
    EXPECT_TRUE(tree->IsChecked(tree->FindUser(User("erin", L"").userid)));
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(Chooser, TheOrganisationFillsAsTheServerAnswersAndDoubleClicksClearBothTrees)
{
    dlg->Show();
    std::list<tagUserInfo> users = {bob};
    dlg->Begin(users);
    CTreeGroupMember* org = dlg->GetOrgTree();
    EXPECT_EQ(fetches, 1) << "the top level is asked for at once";
    ASSERT_TRUE(Pump([&] { return org->FindDepartNode(1).IsOk(); }));
    EXPECT_EQ(org->GetItemText(org->FindDepartNode(1)), L"演示公司");
    Expand(1, {User("oscar", L"").userid});
    ASSERT_TRUE(Pump([&] { return org->FindDepartNode(2).IsOk() && org->FindDepartNode(4).IsOk(); }));
    Expand(2, {alice.userid, bob.userid, User("carol", L"").userid, User("dave", L"").userid,
               User("mallory", L"").userid});
    // A department with children only expands or collapses.
    const int before = fetches;
    org->ActivateNode(org->FindDepartNode(1));
    EXPECT_EQ(fetches, before);

    // bob is handed in and a member of 研发部: checking him in the tree
    // finds his row; the own user is refused there too.
    const std::vector<wxTreeItemId> bobs = org->FindUserNodes(bob.userid);
    ASSERT_EQ(bobs.size(), 1u);
    org->ToggleCheckBox(bobs[0]);
    EXPECT_TRUE(org->IsChecked(bobs[0]));
    EXPECT_EQ(Rows(), std::vector<std::uint32_t>{bob.userid});
    const std::vector<wxTreeItemId> own = org->FindUserNodes(alice.userid);
    ASSERT_EQ(own.size(), 1u);
    org->ToggleCheckBox(own[0]);
    EXPECT_FALSE(org->IsChecked(own[0]));
    // A member only the organisation tree knows comes from there on submit.
    const std::uint32_t dave = User("dave", L"").userid;
    org->ToggleCheckBox(org->FindUserNodes(dave)[0]);
    EXPECT_EQ(Rows(), (std::vector<std::uint32_t>{bob.userid, dave}));
    dlg->OnSubmit();
    ASSERT_EQ(dlg->Result().size(), 2u);
    EXPECT_EQ(dlg->Result().back().username, "dave");

    // A double click on bob's row removes it and clears both trees' boxes.
    dlg->RemoveRow(0);
    EXPECT_EQ(Rows(), std::vector<std::uint32_t>{dave});
    EXPECT_FALSE(dlg->GetUserTree()->IsChecked(dlg->GetUserTree()->FindUser(bob.userid)));
    EXPECT_FALSE(org->IsChecked(bobs[0]));

    // Checking a department passes to its direct users, each as the owner
    // answers: the own user stays clear.
    org->ToggleCheckBox(org->FindDepartNode(2));
    EXPECT_TRUE(org->IsChecked(bobs[0]));
    EXPECT_FALSE(org->IsChecked(own[0]));
    EXPECT_EQ(Rows(),
              (std::vector<std::uint32_t>{dave, bob.userid, User("carol", L"").userid, User("mallory", L"").userid}))
        << "dave's row is found, bob, carol and mallory get theirs";

    ASSERT_TRUE(kvtest::WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(dlg), kData, "user_chooser");
}

TEST_F(Chooser, CloseEndsARunningChooserAsCancel)
{
    std::list<tagUserInfo> users = {bob};
    dlg->CallAfter([this] {
        dlg->GetMemberList()->CheckItem(0, true);
        dlg->Close();
    });
    EXPECT_FALSE(dlg->Run(users));
    EXPECT_TRUE(users.empty());
}

TEST_F(Chooser, SubmitEndsARunningChooserWithTheChosenUsers)
{
    std::list<tagUserInfo> users = {bob, carol};
    dlg->CallAfter([this] { dlg->OnSubmit(); });
    EXPECT_TRUE(dlg->Run(users));
    EXPECT_EQ(Ids(users), (std::vector<std::uint32_t>{bob.userid, carol.userid}));
}

}  // namespace
