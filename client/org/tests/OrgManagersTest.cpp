// The work-group and department managers against the stand-in servers in
// this process, each user with the real server client, a recording host and
// the headless loop as user-interface loop: the group list with its members
// reaches the tree, membership changes follow the server, department
// fetches fill the department tree, and the group-bulletin pull delivers
// what waits and then ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingNotify.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "org/DepartMgrCImpl.h"
#include "org/GroupMgrCImpl.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"

namespace {

class RecordingOrgHost : public IGroupMgrHost, public IDepartMgrHost {
public:
    IKVMTC2S* client = nullptr;
    std::uint32_t uid = 0;
    std::vector<std::wstring> logs;
    int groupTreeShown = 0;
    std::vector<tagGROUP_ITEM> groupTree;
    std::vector<tagGROUP_MEMBER_ITEM> groupMembers;
    int departTreeShown = 0;
    std::vector<tagDEPART_ITEM> departTree;
    std::vector<tagDEPART_MEMBER_ITEM> departMembers;
    std::vector<tagBULLETIN_ITEM> bulletins;

    IKVMTC2S* GetServerClient() override { return client; }
    std::uint32_t GetLocalUserID() override { return uid; }
    void Log(const std::wstring& line) override { logs.push_back(line); }
    void ShowGroupTree(const std::vector<tagGROUP_ITEM>& groups,
                       const std::vector<tagGROUP_MEMBER_ITEM>& members) override
    {
        ++groupTreeShown;
        groupTree = groups;
        groupMembers = members;
    }
    void ShowGroupBulletin(const tagBULLETIN_ITEM& item) override { bulletins.push_back(item); }
    void ShowDepartTree(const std::vector<tagDEPART_ITEM>& departs,
                        const std::vector<tagDEPART_MEMBER_ITEM>& members) override
    {
        ++departTreeShown;
        departTree = departs;
        departMembers = members;
    }

    const tagGROUP_MEMBER_ITEM* GroupMember(std::uint32_t groupid, std::uint32_t userid) const
    {
        for (const auto& m : groupMembers)
            if (m.groupid == groupid && m.userinfo.userid == userid)
                return &m;
        return nullptr;
    }
    bool HasGroup(std::uint32_t groupid) const
    {
        for (const auto& g : groupTree)
            if (g.groupid == groupid)
                return true;
        return false;
    }
};

// The session notifications; the managers start at the successful login,
// as the main window starts them, so that what the server sends right after
// it finds them.
class StartingNotify : public RecordingNotify {
public:
    std::function<void()> onSignedIn;
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override
    {
        RecordingNotify::OnLogin(ret, fromuid);
        if (ret == 0 && onSignedIn)
            onSignedIn();
    }
};

// One user's main program, less its windows.
struct OrgUser {
    StartingNotify session;
    RecordingOrgHost host;
    CGroupMgrCImpl groups;
    CDepartMgrCImpl departs;
    IKVMTC2S* client = nullptr;

    explicit OrgUser(IThreadLoop& loop) : groups(host, loop), departs(host, loop)
    {
        client = CreateKVClient(session);
        host.client = client;
        session.onSignedIn = [this] {
            groups.Start();
            departs.Start();
        };
    }
    ~OrgUser()
    {
        groups.Stop();
        departs.Stop();
        if (client)
            client->Release();
    }
    OrgUser(const OrgUser&) = delete;
    OrgUser& operator=(const OrgUser&) = delete;

    // The user's own manager of the server client, for the requests the
    // user makes through the windows of subsystems still to come.
    IGroupMgrC& ServerGroups() { return *client->GetGroupMgr(groups); }
};

std::uint32_t Uid(const std::string& name)
{
    return CStandinHarness::Demo(name).uid;
}

class OrgManagers : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentThreadLoop(&loop);
        ASSERT_TRUE(harness.Start()) << harness.LastError();
    }
    void TearDown() override
    {
        users.clear();
        loop.RunPending();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }

    OrgUser& SignIn(const std::string& name)
    {
        users.push_back(std::make_unique<OrgUser>(loop));
        OrgUser& u = *users.back();
        u.host.uid = Uid(name);
        EXPECT_TRUE(SignInClient(
            *u.client, harness, name, [&](const auto& until) { return WaitUntil(loop, until); },
            [&] { return u.session.Count("OnConnected") == 1; }, [&] { return u.session.Count("OnLogin(0,") == 1; }))
            << name;
        EXPECT_TRUE(u.groups.IsStarted());
        EXPECT_TRUE(u.departs.IsStarted());
        return u;
    }

    CTestClock clock;
    CHeadlessLoop loop;
    CStandinHarness harness;
    std::vector<std::unique_ptr<OrgUser>> users;
};

}  // namespace

TEST_F(OrgManagers, GroupListWithItsMembersReachesTheTree)
{
    OrgUser& alice = SignIn("alice");
    // Alice made group 1 (four members besides her) and belongs to erin's
    // group 2 (three besides erin).
    ASSERT_TRUE(
        WaitUntil(loop, [&] { return alice.host.groupTree.size() == 2 && alice.host.groupMembers.size() == 9; }));
    EXPECT_EQ(alice.host.groupTree[0].groupid, 1u);
    EXPECT_EQ(PA2W(alice.host.groupTree[0].groupname), L"客户端项目组");
    EXPECT_EQ(alice.host.groupTree[0].groupcreator, Uid("alice"));
    EXPECT_EQ(alice.host.groupTree[1].groupid, 2u);

    struct Role {
        std::uint32_t groupid;
        const char* user;
        const char* type;
    };
    for (const Role& r : {Role{1, "alice", "creator"}, Role{1, "bob", "manager"}, Role{1, "carol", "normal"},
                          Role{1, "mallory", "normal"}, Role{2, "erin", "creator"}, Role{2, "alice", "normal"}}) {
        SCOPED_TRACE(std::string(r.user) + " in " + std::to_string(r.groupid));
        const tagGROUP_MEMBER_ITEM* m = alice.host.GroupMember(r.groupid, Uid(r.user));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->membertype, r.type);
        EXPECT_EQ(m->userinfo.username, r.user);
    }
    EXPECT_EQ(alice.groups.GetMembers(1).size(), 5u);
    EXPECT_EQ(alice.groups.GetMembers(2).size(), 4u);

    // Records that come in a burst on the network thread make one refresh
    // of the tree, with all of them.
    const int shown = alice.host.groupTreeShown;
    for (std::uint32_t id = 20; id < 23; ++id) {
        tagGROUP_ITEM item;
        item.groupid = id;
        alice.groups.OnGroupItem(item);
    }
    loop.RunPending();
    EXPECT_EQ(alice.host.groupTreeShown, shown + 1);
    EXPECT_EQ(alice.host.groupTree.size(), 5u);

    // Logout empties the lists and the tree; what the server still sends
    // for the old session is not kept.
    alice.groups.Stop();
    tagGROUP_ITEM late;
    late.groupid = 9;
    alice.groups.OnGroupItem(late);
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.groupTree.empty(); }));
    EXPECT_TRUE(alice.groups.GetGroups().empty());
    EXPECT_TRUE(alice.host.groupMembers.empty());
}

TEST_F(OrgManagers, MembershipChangesFollowTheServer)
{
    OrgUser& alice = SignIn("alice");
    OrgUser& bob = SignIn("bob");
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.GroupMember(1, Uid("bob")) && bob.host.HasGroup(1); }));
    // Bob's sign-in reached alice as his presence in their group.
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.GroupMember(1, Uid("bob"))->userinfo.status != 0; }));

    // The creator makes carol a manager, then removes bob: bob loses the
    // group, alice keeps it without him.
    alice.ServerGroups().SetMemberType(1, Uid("carol"), "manager");
    ASSERT_TRUE(WaitUntil(loop, [&] {
        const tagGROUP_MEMBER_ITEM* carol = bob.host.GroupMember(1, Uid("carol"));
        return carol && carol->membertype == "manager";
    }));
    alice.ServerGroups().DeleteGroupMember(1, Uid("bob"));
    ASSERT_TRUE(WaitUntil(loop, [&] { return !bob.host.HasGroup(1) && !alice.host.GroupMember(1, Uid("bob")); }));
    EXPECT_TRUE(bob.groups.GetMembers(1).empty());
    EXPECT_TRUE(alice.host.HasGroup(1));
    EXPECT_EQ(alice.groups.GetMembers(1).size(), 4u);

    // Alice leaves erin's group herself.
    alice.ServerGroups().ExitGroup(2);
    ASSERT_TRUE(WaitUntil(loop, [&] { return !alice.host.HasGroup(2); }));
    EXPECT_TRUE(alice.groups.GetMembers(2).empty());
}

TEST_F(OrgManagers, DepartmentFetchesFillTheTree)
{
    OrgUser& alice = SignIn("alice");
    // At login only the top of the organisation.
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.departTree.size() == 1; }));
    EXPECT_EQ(alice.host.departTree[0].departid, 1u);
    EXPECT_EQ(PA2W(alice.host.departTree[0].departname), L"演示公司");

    alice.departs.FetchDepartItem(1);
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.departTree.size() == 4; }));
    std::vector<std::uint32_t> ids;
    for (const auto& d : alice.departs.GetDeparts())
        ids.push_back(d.departid);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(alice.host.departTree[1].parentid, 1u);

    alice.departs.FetchDepartMemberItem(2);
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.departMembers.size() == 5; }));
    std::vector<std::string> names;
    for (const auto& m : alice.departs.GetMembers(2))
        names.push_back(m.userinfo.username);
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob", "carol", "dave", "mallory"}));
    EXPECT_TRUE(alice.departs.GetMembers(3).empty());

    // Bob signing in reaches alice's department tree as his presence.
    SignIn("bob");
    ASSERT_TRUE(WaitUntil(loop, [&] {
        for (const auto& m : alice.host.departMembers)
            if (m.userinfo.userid == Uid("bob"))
                return m.userinfo.status != 0;
        return false;
    }));

    // Stopped, the manager asks for nothing and keeps nothing.
    alice.departs.Stop();
    alice.departs.FetchDepartItem(2);
    alice.departs.FetchDepartMemberItem(3);
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.departTree.empty(); }));
    EXPECT_TRUE(alice.departs.GetDeparts().empty());
    EXPECT_TRUE(alice.host.departMembers.empty());
}

TEST_F(OrgManagers, GroupBulletinPullDeliversWhatWaitsAndEnds)
{
    // Erin and frank ask to join alice's group while she is away.
    for (const char* name : {"erin", "frank"}) {
        OrgUser& u = SignIn(name);
        ASSERT_TRUE(WaitUntil(loop, [&] { return u.host.groupMembers.size() == 4; })) << name;
        CCmdPacket apply;
        apply.PutAttribUL("groupid", 1);
        apply.PutAttrib("msg", std::string("let ") + name + " in");
        u.ServerGroups().ApplyJoinGroup(Uid("alice"), apply);
        // The answer to a later request shows the server has taken this one.
        const int shown = u.host.groupTreeShown;
        u.ServerGroups().FetchGroupList();
        ASSERT_TRUE(WaitUntil(loop, [&] { return u.host.groupTreeShown > shown; })) << name;
    }

    // At her sign-in the server says bulletins wait; the pull brings both,
    // oldest first, and asks once more without an answer.
    OrgUser& alice = SignIn("alice");
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.bulletins.size() == 2; }));
    EXPECT_EQ(alice.host.bulletins[0].fromuid, Uid("erin"));
    EXPECT_EQ(alice.host.bulletins[0].msg, "let erin in");
    EXPECT_EQ(alice.host.bulletins[0].groupid, 1u);
    EXPECT_EQ(alice.host.bulletins[1].fromuid, Uid("frank"));

    // A request made while she is signed in starts a pull of its own.
    OrgUser& grace = SignIn("grace");
    CCmdPacket apply;
    apply.PutAttribUL("groupid", 1);
    apply.PutAttrib("msg", "me too");
    grace.ServerGroups().ApplyJoinGroup(Uid("alice"), apply);
    ASSERT_TRUE(WaitUntil(loop, [&] { return alice.host.bulletins.size() == 3; }));
    EXPECT_EQ(alice.host.bulletins[2].fromuid, Uid("grace"));
    // Nothing is delivered twice: each pull ended when the server had no
    // more to give.
    EXPECT_FALSE(WaitUntil(
        loop, [&] { return alice.host.bulletins.size() > 3; }, 200));
}
