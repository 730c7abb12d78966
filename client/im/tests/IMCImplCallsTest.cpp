// The session sub-commands, the calls, the windows opened to start
// something, the chooser's flows and the hosting of the file libraries,
// between users signed in at the stand-in servers in this process with the
// real server client, recording windows and recording libraries.
#include <atomic>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ImSessions.h"
#include "RecordingClient.h"
#include "ScriptedChooser.h"
#include "org/GroupMgrCImpl.h"
#include "ui/Gdi.h"

namespace {

tagUserInfo User(const std::string& name)
{
    tagUserInfo u;
    u.userid = CStandinHarness::Demo(name).uid;
    u.username = name;
    return u;
}

std::vector<std::string> CallsSince(const CWindowRecord* w, std::size_t from)
{
    if (!w || w->calls.size() < from)
        return {};
    return std::vector<std::string>(w->calls.begin() + static_cast<std::ptrdiff_t>(from), w->calls.end());
}

class ImCalls : public ImSessions {
protected:
    CImUser& WithLibraries(const std::string& name)
    {
        CImUser& u = NewUser();
        u.RecordLibraries();
        EXPECT_TRUE(SignIn(u, name)) << name;
        EXPECT_TRUE(Pump([&] { return u.imc.IsFriendListComplete(); })) << name;
        return u;
    }
    // from's marker through the file-sharing sub-command: to's recording
    // library has it once everything from sent before was handled.
    void ShareMarker(CImUser& from, CImUser& to)
    {
        const std::string marker = std::to_string(++m_markers);
        CCmdPacket p;
        p.PutAttribUS("subcmd", 100);
        p.PutAttrib("marker", marker);
        from.client->SendUserData(to.Uid(), p);
        ASSERT_TRUE(Pump([&] { return to.libraries.shares.Count("OnP2PCommand 100 " + marker) == 1; })) << marker;
    }

private:
    int m_markers = 0;
};

// One row: what alice's user data holds, and what bob's manager does with
// it while bob has no window with alice, and while he has one.
struct UserDataRow {
    const char* subcmd;  // as written; null: none
    const char* msgtype;
    std::vector<std::string> closed;  // the calls on the window made (none: no window)
    bool closedMinimised;
    std::vector<std::string> open;  // the calls on the open window
    int shares;                     // calls into the file-sharing library
};

TEST_F(ImCalls, UserDataIsRoutedBySubcommandToOpenOrMinimisedWindows)
{
    const std::vector<UserDataRow> rows = {
        {nullptr, "shake", {}, false, {}, 0},
        {"0", "shake", {}, false, {}, 0},
        {"abc", "shake", {}, false, {}, 0},
        {"65637", "shake", {}, false, {}, 0},
        {"1", "shake", {"OnPeerPacket shake"}, true, {"OnPeerPacket shake"}, 0},
        {"1", "wb_putcall", {"OnPeerPacket wb_putcall"}, true, {"OnPeerPacket wb_putcall"}, 0},
        {"1", "desktop_call", {"OnPeerPacket desktop_call"}, true, {"OnPeerPacket desktop_call"}, 0},
        {"1", "run_item", {}, false, {"OnPeerPacket run_item"}, 0},
        {"1", nullptr, {}, false, {}, 0},
        {"2", nullptr, {"OnFileOffer"}, true, {"OnFileOffer"}, 0},
        {"3", nullptr, {}, false, {"OnFileAccept"}, 0},
        {"4", nullptr, {}, false, {"OnFileReject"}, 0},
        {"5", nullptr, {}, false, {"OnFileStop"}, 0},
        {"6", nullptr, {"OnDataOffer"}, true, {"OnDataOffer"}, 0},
        {"7", nullptr, {}, false, {"OnDataStop"}, 0},
        {"8", nullptr, {"OnAudioCallInvite"}, true, {"OnAudioCallInvite"}, 0},
        {"9", nullptr, {}, false, {"OnAudioCallAccept"}, 0},
        {"10", nullptr, {}, false, {"OnAudioCallReject"}, 0},
        {"11", nullptr, {}, false, {"OnAudioCallHangup"}, 0},
        {"12", nullptr, {}, false, {}, 0},
        // The main window keeps 13 for its peer-to-peer manager; one that
        // reaches the session manager is ignored.
        {"13", nullptr, {}, false, {}, 0},
        {"50", nullptr, {}, false, {}, 0},
        {"100", nullptr, {}, false, {}, 1},
        {"101", nullptr, {}, false, {}, 1},
        {"102", nullptr, {}, false, {}, 0},
    };
    CImUser& alice = SignedIn("alice");
    CImUser& bob = WithLibraries("bob");
    for (const UserDataRow& row : rows) {
        for (const bool open : {false, true}) {
            const std::string what = std::string(row.subcmd ? row.subcmd : "(none)") + " " +
                                     (row.msgtype ? row.msgtype : "") + (open ? " open" : " closed");
            if (open) {
                ASSERT_TRUE(bob.imc.OpenSessionWindow(alice.Uid(), false)) << what;
            } else {
                bob.imc.CloseDlgMsg(alice.Uid());
            }
            const std::size_t made = bob.windows.Count();
            const CWindowRecord* before = bob.windows.For(alice.Uid());
            const std::size_t callsBefore = open && before ? before->calls.size() : 0;
            const int sharesBefore =
                bob.libraries.shares.Count("OnP2PCommand " + std::string(row.subcmd ? row.subcmd : ""));

            CCmdPacket p;
            if (row.subcmd)
                p.PutAttrib("subcmd", row.subcmd);
            if (row.msgtype)
                p.PutAttrib("msgtype", row.msgtype);
            alice.client->SendUserData(bob.Uid(), p);
            ShareMarker(alice, bob);

            const CWindowRecord* w = bob.windows.For(alice.Uid());
            if (open) {
                EXPECT_EQ(bob.windows.Count(), made) << what;
                EXPECT_EQ(CallsSince(w, callsBefore), row.open) << what;
            } else if (row.closed.empty()) {
                EXPECT_EQ(bob.windows.Count(), made) << what << ": no window";
            } else {
                ASSERT_EQ(bob.windows.Count(), made + 1) << what;
                EXPECT_EQ(w->minimised, row.closedMinimised) << what;
                EXPECT_EQ(w->calls, row.closed) << what;
            }
            if (row.subcmd && std::string(row.subcmd).size() == 3) {
                // The marker is one more of sub-command 100.
                const int marker = std::string(row.subcmd) == "100" ? 1 : 0;
                EXPECT_EQ(bob.libraries.shares.Count("OnP2PCommand " + std::string(row.subcmd)) - sharesBefore,
                          row.shares + marker)
                    << what;
            }
        }
    }
    // Each kind of bad user data is logged once.
    EXPECT_EQ(bob.host.LogCount(L"is ignored"), 2) << "bad sub-commands, unknown ones";
    EXPECT_EQ(bob.host.LogCount(L"without \"msgtype\""), 1);
}

TEST_F(ImCalls, VideoCallsOpenTheCalleesWindowNormallyAndAnswersRouteBack)
{
    CImUser& alice = WithLibraries("alice");
    CImUser& bob = WithLibraries("bob");
    ASSERT_TRUE(alice.imc.OpenSessionWindow(bob.Uid(), false));
    CWindowRecord* aliceWindow = alice.windows.For(bob.Uid());

    EXPECT_TRUE(alice.imc.PutVideoCall(bob.Uid()));
    ASSERT_TRUE(Pump([&] { return !CallsSince(bob.windows.For(alice.Uid()), 0).empty(); }));
    const CWindowRecord* bobWindow = bob.windows.For(alice.Uid());
    EXPECT_FALSE(bobWindow->minimised) << "a video invitation opens the window normally";
    EXPECT_EQ(bobWindow->calls, std::vector<std::string>{"OnVideoCallInvite"});

    bob.imc.AcceptVideoCall(alice.Uid());
    ASSERT_TRUE(Pump([&] { return aliceWindow->calls.size() == 1; }));
    bob.imc.RejectVideoCall(alice.Uid());
    ASSERT_TRUE(Pump([&] { return aliceWindow->calls.size() == 2; }));
    EXPECT_TRUE(bob.imc.HangupVideoCall(alice.Uid()));
    ASSERT_TRUE(Pump([&] { return aliceWindow->calls.size() == 3; }));
    EXPECT_EQ(aliceWindow->calls,
              (std::vector<std::string>{"OnVideoCallAccept", "OnVideoCallReject", "OnVideoCallHangup"}));

    // While the caller's window reports a pending invitation or an open
    // call pane, nothing is sent.
    for (bool* flag : {&aliceWindow->videoCallPending, &aliceWindow->remoteAVOpen}) {
        *flag = true;
        EXPECT_FALSE(alice.imc.PutVideoCall(bob.Uid()));
        *flag = false;
    }
    ShareMarker(alice, bob);
    EXPECT_EQ(bobWindow->calls.size(), 1u) << "no second invitation";

    // Answers for a window closed meanwhile are dropped.
    alice.imc.CloseDlgMsg(bob.Uid());
    bob.imc.AcceptVideoCall(alice.Uid());
    bob.imc.HangupVideoCall(alice.Uid());
    ShareMarker(bob, alice);
    EXPECT_EQ(alice.windows.Count(), 1u);

    // carol is alice's friend but off line: the server refuses in her name,
    // and the caller's window hears it.
    const std::uint32_t carol = Uid("carol");
    ASSERT_TRUE(alice.imc.OpenSessionWindow(carol, false));
    EXPECT_TRUE(alice.imc.PutVideoCall(carol));
    ASSERT_TRUE(Pump([&] { return !alice.windows.For(carol)->calls.empty(); }));
    EXPECT_EQ(alice.windows.For(carol)->calls, std::vector<std::string>{"OnVideoCallReject"});

    // Without a server client the call commands say so.
    alice.host.client = nullptr;
    EXPECT_FALSE(alice.imc.PutVideoCall(bob.Uid()));
    EXPECT_FALSE(alice.imc.HangupVideoCall(bob.Uid()));
    alice.host.client = alice.client;
}

TEST_F(ImCalls, AVoiceCallInvitesAMinimisedWindowAndItsAnswersRouteBack)
{
    CImUser& alice = WithLibraries("alice");
    CImUser& bob = WithLibraries("bob");
    ASSERT_TRUE(alice.imc.OpenSessionWindow(bob.Uid(), false));
    CWindowRecord* aliceWindow = alice.windows.For(bob.Uid());

    EXPECT_TRUE(alice.imc.PutAudioCall(bob.Uid()));
    ASSERT_TRUE(Pump([&] { return bob.windows.For(alice.Uid()) != nullptr; }));
    const CWindowRecord* bobWindow = bob.windows.For(alice.Uid());
    EXPECT_TRUE(bobWindow->minimised);
    EXPECT_EQ(bobWindow->calls, std::vector<std::string>{"OnAudioCallInvite"});

    bob.imc.AcceptAudioCall(alice.Uid());
    bob.imc.RejectAudioCall(alice.Uid());
    ASSERT_TRUE(Pump([&] { return aliceWindow->calls.size() == 2; }));
    EXPECT_EQ(aliceWindow->calls, (std::vector<std::string>{"OnAudioCallAccept", "OnAudioCallReject"}));
    EXPECT_TRUE(alice.imc.HangupAudioCall(bob.Uid()));
    ShareMarker(alice, bob);
    EXPECT_EQ(bobWindow->calls, (std::vector<std::string>{"OnAudioCallInvite", "OnAudioCallHangup"}));

    // The offers and answers carry the window's packet with the
    // sub-command set.
    CCmdPacket offer;
    offer.PutAttrib("filename", "plan.doc");
    EXPECT_TRUE(alice.imc.SendFileOffer(bob.Uid(), offer));
    CCmdPacket data;
    EXPECT_TRUE(alice.imc.SendDataStop(bob.Uid(), data));
    ShareMarker(alice, bob);
    EXPECT_EQ(CallsSince(bobWindow, 2), (std::vector<std::string>{"OnFileOffer", "OnDataStop"}));

    // Without a server client the user-data senders still say true.
    alice.imc.Stop();
    CCmdPacket lost;
    EXPECT_TRUE(alice.imc.SendFileAccept(bob.Uid(), lost));
    EXPECT_TRUE(alice.imc.PutAudioCall(bob.Uid()));
}

TEST_F(ImCalls, OpenSessionByIdAsksForAStrangerOnceAndOpensOnlyOnTheAnswer)
{
    CImUser& alice = SignedIn("alice");
    SignedIn("grace");
    // The own id: nothing.
    alice.imc.OpenSessionById(alice.Uid());
    EXPECT_EQ(alice.windows.Count(), 0u);
    // A friend: at once, normally.
    alice.imc.OpenSessionById(Uid("bob"));
    ASSERT_EQ(alice.windows.Count(), 1u);
    EXPECT_FALSE(alice.windows.At(0).minimised);
    EXPECT_EQ(alice.tempFriendAnswers, 0);

    // A stranger: one request, even when asked twice, and the window only
    // with the server's "err_no".
    const std::uint32_t grace = Uid("grace");
    alice.imc.OpenSessionById(grace);
    EXPECT_EQ(alice.windows.Count(), 1u);
    // Asked again before the answer (or once the server's record of her
    // came, which opens the window at once): still one request.
    alice.imc.OpenSessionById(grace);
    ASSERT_TRUE(Pump([&] { return alice.tempFriendAnswers == 1; }));
    ASSERT_EQ(alice.windows.Count(), 2u);
    EXPECT_EQ(alice.windows.At(1).peer.userid, grace);
    EXPECT_FALSE(alice.windows.At(1).minimised);
    EXPECT_TRUE(StaysTrue([&] { return alice.tempFriendAnswers == 1; })) << "one ADD_TEMP_FRIEND";

    // Answers never asked for, or refused: no window, logged once each.
    alice.imc.CloseDlgMsg(grace);
    EXPECT_FALSE(alice.imc.OnAddTempFriend("err_no", grace));
    EXPECT_FALSE(alice.imc.OnAddTempFriend("err_no", 4242));
    alice.imc.OpenSessionById(4242);  // no such user: the server refuses
    ASSERT_TRUE(Pump([&] { return alice.tempFriendAnswers == 2; }));
    EXPECT_EQ(alice.windows.Count(), 2u);
    EXPECT_EQ(alice.host.LogCount(L"never asked for"), 1);
    EXPECT_EQ(alice.host.LogCount(L"refused a temporary friend"), 1);

    // A chat request of type 2 from a contact opens normally; others not.
    alice.imc.OnRequestAsk(1, Uid("bob"));
    alice.imc.OnRequestAsk(2, 4242);
    EXPECT_EQ(alice.windows.Count(), 2u);
    alice.imc.CloseDlgMsg(Uid("bob"));
    alice.imc.OnRequestAsk(2, Uid("bob"));
    ASSERT_EQ(alice.windows.Count(), 3u);
    EXPECT_FALSE(alice.windows.At(2).minimised);
    EXPECT_EQ(alice.host.LogCount(L"chat request of type"), 1);
}

TEST_F(ImCalls, StartOperationsOpenTheWindowNormallyAndStartInIt)
{
    CImUser& alice = SignedIn("alice");
    const std::uint32_t bob = Uid("bob");
    EXPECT_TRUE(alice.imc.StartVideoCall(bob));
    EXPECT_TRUE(alice.imc.StartAudioCall(bob));
    alice.imc.SendFile(bob);
    ASSERT_EQ(alice.windows.Count(), 1u);
    EXPECT_FALSE(alice.windows.At(0).minimised);
    EXPECT_EQ(alice.windows.At(0).calls, (std::vector<std::string>{"StartVideoCall", "StartAudioCall", "SendFile"}));
    alice.windows.For(bob)->startResult = false;
    EXPECT_FALSE(alice.imc.StartVideoCall(bob));
    // A stranger gets no window this way.
    EXPECT_FALSE(alice.imc.StartVideoCall(Uid("grace")));

    // A user with receivers: null does nothing; a stranger is made a
    // temporary friend and gets the window with the receivers.
    std::list<tagUserInfo> receivers = {User("carol"), User("erin")};
    alice.imc.SendToUserWithReceivers(nullptr, receivers);
    EXPECT_EQ(alice.windows.Count(), 1u);
    const tagUserInfo grace = User("grace");
    alice.imc.SendToUserWithReceivers(&grace, receivers);
    ASSERT_EQ(alice.windows.Count(), 2u);
    const CWindowRecord* w = alice.windows.For(grace.userid);
    EXPECT_EQ(w->calls, std::vector<std::string>{"AddReceivers"});
    ASSERT_EQ(w->receivers.size(), 2u);
    EXPECT_EQ(w->receivers.front().userid, Uid("carol"));
    ASSERT_TRUE(Pump([&] { return alice.tempFriendAnswers == 1; }));
}

TEST_F(ImCalls, TheChooserFlowsOpenTheFirstChosenUserWithTheOthersAsReceivers)
{
    CImUser& alice = SignedIn("alice");
    CScriptedChooser::Script script;
    alice.imc.SetUserChooserFactory([&] { return std::make_unique<CScriptedChooser>(script); });
    const tagUserInfo bob = User("bob");
    const tagUserInfo carol = User("carol");
    const tagUserInfo grace = User("grace");

    script.answer = {bob, carol};
    alice.imc.SendVoiceMailToSelectedUsers({carol});
    EXPECT_EQ(script.offered.size(), 1u) << "the preselected users";
    ASSERT_EQ(alice.windows.Count(), 1u);
    const CWindowRecord* w = alice.windows.For(bob.userid);
    EXPECT_FALSE(w->minimised);
    EXPECT_EQ(w->calls, (std::vector<std::string>{"AddReceivers", "RecordVoiceMail"}));
    ASSERT_EQ(w->receivers.size(), 1u);
    EXPECT_EQ(w->receivers.front().userid, carol.userid);

    // Cancel, or nothing chosen: nothing happens.
    script.submit = false;
    alice.imc.SendMessageToSelectedUsers({});
    script.submit = true;
    script.answer.clear();
    alice.imc.SendMessageToSelectedUsers({});
    EXPECT_EQ(w->calls.size(), 2u);

    // A file to users without the chooser, then with it; a stranger first
    // is made a temporary friend.
    std::list<tagUserInfo> users = {carol, bob};
    alice.imc.SendFileToUsers(users, false, L"/tmp/plan.doc");
    EXPECT_EQ(alice.windows.For(carol.userid)->orgFiles, std::vector<std::wstring>{L"/tmp/plan.doc"});
    EXPECT_EQ(script.runs, 3);
    script.answer = {grace, bob};
    alice.imc.SendFileToUsers(users, true, L"");
    EXPECT_EQ(script.runs, 4);
    ASSERT_NE(alice.windows.For(grace.userid), nullptr);
    EXPECT_EQ(alice.windows.For(grace.userid)->orgFiles, std::vector<std::wstring>{L""});
    ASSERT_TRUE(Pump([&] { return alice.tempFriendAnswers == 1; }));

    // A second request while the chooser is open does nothing; department
    // answers reach the open chooser only.
    int nestedRuns = -1;
    script.whileOpen = [&] {
        alice.imc.SendMessageToSelectedUsers({bob});
        nestedRuns = script.runs;
        alice.imc.OnChooserDepartItem(tagDEPART_ITEM{});
        alice.imc.OnChooserDepartMember(tagDEPART_MEMBER_ITEM{});
    };
    script.answer = {bob};
    alice.imc.SendMessageToSelectedUsers({});
    EXPECT_EQ(nestedRuns, 5);
    EXPECT_EQ(script.departs, 1);
    EXPECT_EQ(script.members, 1);
    script.whileOpen = nullptr;
    alice.imc.OnChooserDepartItem(tagDEPART_ITEM{});
    EXPECT_EQ(script.departs, 1);
    EXPECT_EQ(alice.host.LogCount(L"chooser already closed"), 1);

    // Stop ends an open chooser as Cancel: its flow sends nothing.
    const std::size_t windows = alice.windows.Count();
    script.whileOpen = [&] { alice.imc.Stop(); };
    alice.imc.SendMessageToSelectedUsers({});
    EXPECT_EQ(script.closes, 1);
    EXPECT_EQ(alice.windows.Count(), windows);
    EXPECT_FALSE(alice.imc.IsChooserOpen());
}

TEST_F(ImCalls, TemporaryGroupMembersGoToTheGroupManagerCreatorFirst)
{
    CImUser& alice = SignedIn("alice");
    CScriptedChooser::Script script;
    alice.imc.SetUserChooserFactory([&] { return std::make_unique<CScriptedChooser>(script); });
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> sent;
    tagGROUP_ITEM group;
    group.groupid = 1;
    group.groupcreator = alice.Uid();
    group.groupusername = "alice";

    script.answer = {User("erin"), User("bob")};
    alice.imc.AddTempGroupMembers(group, {User("bob")});
    EXPECT_EQ(alice.host.LogCount(L"no work-group manager"), 1);

    alice.imc.SetGroupMemberSender([&](std::uint32_t groupid, std::list<tagUserInfo>& members) {
        std::vector<std::uint32_t> ids;
        for (const auto& m : members)
            ids.push_back(m.userid);
        sent.emplace_back(groupid, ids);
        return true;
    });
    alice.imc.AddTempGroupMembers(group, {User("bob")});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 1u);
    EXPECT_EQ(sent[0].second, (std::vector<std::uint32_t>{alice.Uid(), Uid("erin"), Uid("bob")}));
    script.submit = false;
    alice.imc.AddTempGroupMembers(group, {});
    EXPECT_EQ(sent.size(), 1u);
}

// The work-group manager of the main program over each user's server
// client.
class CGroupHost : public IGroupMgrHost {
public:
    explicit CGroupHost(CImUser& u) : m_user(u) {}
    IKVMTC2S* GetServerClient() override { return m_user.client; }
    std::uint32_t GetLocalUserID() override { return m_user.Uid(); }
    void Log(const std::wstring&) override {}
    void ShowGroupTree(const std::vector<tagGROUP_ITEM>&, const std::vector<tagGROUP_MEMBER_ITEM>&) override {}
    void ShowGroupBulletin(const tagBULLETIN_ITEM&) override {}

private:
    CImUser& m_user;
};

TEST_F(ImCalls, TheServerTakesATemporaryGroupsMembersFromItsCreatorOnly)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    CGroupHost aliceHost(alice), bobHost(bob);
    CGroupMgrCImpl aliceGroups(aliceHost, loop), bobGroups(bobHost, loop);
    ASSERT_TRUE(aliceGroups.Start());
    ASSERT_TRUE(bobGroups.Start());
    auto memberIds = [](const CGroupMgrCImpl& g) {
        std::set<std::uint32_t> ids;
        for (const auto& m : g.GetMembers(1))
            ids.insert(m.userinfo.userid);
        return ids;
    };
    // Group 1 of the demo: alice's, with bob, carol, dave and mallory.
    ASSERT_TRUE(Pump([&] { return memberIds(aliceGroups).count(Uid("mallory")) == 1; }));
    tagGROUP_ITEM group;
    for (const auto& g : aliceGroups.GetGroups())
        if (g.groupid == 1)
            group = g;
    ASSERT_EQ(group.groupcreator, alice.Uid());

    CScriptedChooser::Script script;
    script.answer = {User("bob"), User("carol"), User("erin")};
    for (CImUser* u : {&alice, &bob}) {
        u->imc.SetUserChooserFactory([&] { return std::make_unique<CScriptedChooser>(script); });
        CGroupMgrCImpl& groups = u == &alice ? aliceGroups : bobGroups;
        u->imc.SetGroupMemberSender([&groups](std::uint32_t groupid, std::list<tagUserInfo>& members) {
            return groups.ModifyGroupMember(groupid, members);
        });
    }
    // bob, a manager but not the creator, is refused.
    bob.imc.AddTempGroupMembers(group, {User("bob")});
    ASSERT_TRUE(Pump([&] { return harness.LogContains("MODIFY_GROUP_MEMBER refused (not the creator)"); }));
    EXPECT_EQ(memberIds(aliceGroups).count(Uid("erin")), 0u);

    // alice's list, herself first: erin joins, dave and mallory leave.
    alice.imc.AddTempGroupMembers(group, {User("bob"), User("carol"), User("dave"), User("mallory")});
    EXPECT_EQ(script.offered.size(), 4u);
    ASSERT_TRUE(Pump([&] { return memberIds(aliceGroups).count(Uid("erin")) == 1; }));
    ASSERT_TRUE(Pump([&] { return memberIds(aliceGroups).count(Uid("mallory")) == 0; }));
    EXPECT_EQ(memberIds(aliceGroups).count(Uid("dave")), 0u);
    EXPECT_EQ(memberIds(aliceGroups).count(Uid("bob")), 1u);
    aliceGroups.Stop();
    bobGroups.Stop();
}

TEST_F(ImCalls, PeerPacketsFromEightThreadsArriveEachOnce)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = WithLibraries("bob");
    ASSERT_TRUE(bob.imc.OpenSessionWindow(alice.Uid(), false));
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                CCmdPacket p;
                p.PutAttrib("msgtype", "video_mcu_change");
                p.PutAttribUL("seq", static_cast<std::uint32_t>(t * kEach + i));
                alice.imc.SendPeerPacket(bob.Uid(), p);
            }
        });
    go = true;
    for (auto& th : threads)
        th.join();
    const CWindowRecord* w = bob.windows.For(alice.Uid());
    ASSERT_TRUE(Pump([&] { return w->calls.size() >= static_cast<std::size_t>(kThreads * kEach); }, 10000));
    ShareMarker(alice, bob);
    EXPECT_EQ(w->calls.size(), static_cast<std::size_t>(kThreads * kEach));
}

// --- hosting ---

TEST_F(ImCalls, TheLibrariesLiveFromStartToStopAndGetTheirCommands)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = NewUser();
    bob.RecordLibraries();
    // Before login (no library yet) sub-command 100 is dropped.
    CCmdPacket early;
    early.PutAttribUS("subcmd", 100);
    bob.imc.OnUserData(alice.Uid(), early);
    EXPECT_EQ(bob.libraries.shares.made, 0);
    EXPECT_EQ(bob.host.LogCount(L"no file-sharing library"), 1);
    ASSERT_TRUE(SignIn(bob, "bob"));
    ASSERT_TRUE(Pump([&] { return bob.imc.IsFriendListComplete(); }));
    EXPECT_EQ(bob.libraries.shares.made, 1);
    EXPECT_EQ(bob.libraries.files.made, 1);
    // The user file manager gets no password text.
    EXPECT_EQ(bob.libraries.passwordTexts, std::vector<std::wstring>{L""});
    EXPECT_EQ(bob.libraries.ownIds, std::vector<std::uint32_t>{bob.Uid()});

    ShareMarker(alice, bob);
    CCmdPacket answer;
    answer.PutAttribUS("subcmd", 101);
    alice.client->SendUserData(bob.Uid(), answer);
    ASSERT_TRUE(Pump([&] { return bob.libraries.shares.Count("OnP2PCommand 101") == 1; }));

    // alice goes off line: the sharing library hears it.
    alice.client->Release();
    alice.client = nullptr;
    alice.host.client = nullptr;
    ASSERT_TRUE(Pump([&] { return bob.libraries.shares.Count("OnUserOffline " + std::to_string(Uid("alice"))) == 1; }));

    IDlgMsgNotify& notify = bob.imc;
    notify.ShowPeerShare(1003);
    bob.imc.ShowUserFileMgr();
    EXPECT_EQ(bob.libraries.shares.Count("ShowUserShares 1003"), 1);
    EXPECT_EQ(bob.libraries.files.Count("ShowFileCabinet"), 1);

    // A file-cabinet command of the network thread reaches the manager on
    // the user-interface thread.
    CCmdPacket files("VUD_IM_UF", "GET_USER_FILE", bob.Uid(), bob.Uid());
    std::thread([&] { bob.imc.OnUserFileCommand(files); }).join();
    ASSERT_TRUE(Pump([&] { return bob.libraries.files.Count("OnPacket VUD_IM_UF GET_USER_FILE") == 1; }));
    EXPECT_EQ(bob.libraries.files.offThread, 0);

    bob.imc.Stop();
    EXPECT_EQ(bob.libraries.shares.released, 1);
    EXPECT_EQ(bob.libraries.files.released, 1);
    EXPECT_EQ(bob.imc.GetFileShare(), nullptr);
    // After Stop the calls are skipped.
    notify.ShowPeerShare(1003);
    bob.imc.OnUserOffline(1003);
    EXPECT_EQ(bob.libraries.shares.Count("ShowUserShares"), 1);
}

TEST_F(ImCalls, ARoomOrSharedFilesNoWindowCanShowGiveANoticeAndAskNothing)
{
    CImUser& alice = SignedIn("alice");
    IDlgMsgNotify& notify = alice.imc;
    std::list<tagUserInfo> members{User("bob")};
    notify.CreateTempVodozad(PW2A(L"临时会议"), members);
    notify.ShowPeerShare(User("bob").userid);
    EXPECT_EQ(alice.host.notices, (std::vector<std::wstring>{L"会议暂未提供", L"文件共享暂未提供"}));
    // Once a room window can take it, the server is asked and answers; had
    // the first one gone out, its answer would have come first.
    alice.host.roomWindows = true;
    notify.CreateTempVodozad(PW2A(L"临时会议"), members);
    ASSERT_TRUE(Pump([&] { return alice.tempRoomAnswers == 1; }));
    const int ends = alice.friendEnds;
    alice.imc.FetchFriendList();
    ASSERT_TRUE(Pump([&] { return alice.friendEnds > ends; }));
    EXPECT_EQ(alice.tempRoomAnswers, 1);
    EXPECT_EQ(alice.host.notices.size(), 2u);
}

TEST_F(ImCalls, FileCabinetCommandsRacingStopReachOnlyALiveManager)
{
    CImUser& bob = WithLibraries("bob");
    std::atomic<bool> done{false};
    std::atomic<int> handed{0};
    std::thread network([&] {
        CCmdPacket p("VUD_FS_UF", "UPLOAD_DATA", 0, 0);
        while (!done) {
            bob.imc.OnUserFileCommand(p);
            ++handed;
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        const int seen = bob.libraries.files.Count("OnPacket");
        ASSERT_TRUE(Pump([&] { return bob.libraries.files.Count("OnPacket") > seen; })) << round;
        bob.imc.Stop();
        const int afterStop = bob.libraries.files.Count("OnPacket");
        CCmdPacket late("VUD_IM_UF", "GET_USER_FILE", 0, 0);
        bob.imc.OnUserFileCommand(late);
        loop.RunPending();
        loop.RunPending();
        EXPECT_EQ(bob.libraries.files.Count("OnPacket"), afterStop) << "nothing after Stop";
        ASSERT_TRUE(bob.imc.Start());
    }
    done = true;
    network.join();
    loop.RunPending();
    EXPECT_EQ(bob.libraries.files.offThread, 0);
    EXPECT_EQ(bob.libraries.files.made, 21);
    EXPECT_EQ(bob.libraries.files.released, 20);
    EXPECT_EQ(bob.host.LogCount(L"no user file manager"), 1);
}

TEST_F(ImCalls, EveryForwardingSlotSendsTheCommandItNames)
{
    CImUser& bob = SignedIn("bob");
    IFileShareNotify& share = bob.imc;
    IUserFileMgrNotify& files = bob.imc;
    // The look-ups.
    EXPECT_TRUE(share.IsContact(Uid("alice")));
    EXPECT_FALSE(share.IsContact(Uid("grace")));
    // Account names, not nicknames: a browse tab is captioned with them.
    EXPECT_EQ(share.GetUserName(bob.Uid()), L"bob");
    EXPECT_EQ(share.GetUserName(Uid("alice")), L"alice");
    EXPECT_EQ(share.GetUserName(Uid("grace")), L"");
    EXPECT_EQ(files.GetFileCabinetFolder(), bob.settings.GetFileCabinetFolder());
    EXPECT_EQ(share.GetFileCacheFolder(), bob.host.folder + L"VODOZAD_file_cache/");
    EXPECT_EQ(share.GetShareFileFolder(), bob.settings.ResolvePath(bob.settings.shareFilePath));
    // One icon per file type.
    const int doc = files.GetFileIconIndex(L"a.doc", true);
    const int count = files.GetFileIconList()->GetImageCount();
    EXPECT_EQ(files.GetFileIconIndex(L"/tmp/b.DOC", true), doc);
    EXPECT_EQ(files.GetFileIconIndex(L".doc", true), doc);
    EXPECT_EQ(files.GetFileIconList()->GetImageCount(), count);

    CRecordingClient recorder;
    bob.host.client = &recorder;
    bob.imc.Stop();
    ASSERT_TRUE(bob.imc.Start());  // the send gate takes the recorder
    CCmdPacket p;
    recorder.calls.clear();
    share.GetP2PUser("h1");
    share.SendUserData(1001, p);
    share.AddP2PFile(p);
    share.GetP2PSource("h2");
    share.GetP2PDir(1001);
    share.SearchP2PFile(p);
    EXPECT_EQ(share.GetP2PFile(5, 0), 0);
    share.AddP2PUser(p);
    share.DelP2PFile(p);
    files.SendServerCommand(p);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"GetP2PUser", "SendUserData 1001", "AddP2PFile", "GetP2PSource", "GetP2PDir",
                                        "SearchP2PFile", "GetP2PFile", "AddP2PUser", "DelP2PFile", "SendCmdPacket"}));
    // The relay rings cross: the sharing library's "Recv" getters read the
    // first ring, a session window's the second (the recorder answers 7
    // from the second ring and -1 from an empty first one).
    std::uint32_t ip[3];
    std::uint16_t port = 0;
    IDlgMsgNotify& dlg = bob.imc;
    EXPECT_EQ(share.GetFirstRecvMCU(ip[0], ip[1], ip[2], port), -1);
    EXPECT_EQ(dlg.GetFirstRecvMCU(ip[0], ip[1], ip[2], port), 7);
    EXPECT_EQ(share.GetFirstSendMCU(ip[0], ip[1], ip[2], port), 7);
    EXPECT_EQ(dlg.GetFirstSendMCU(ip[0], ip[1], ip[2], port), -1);
    EXPECT_EQ(share.GetNextSendMCU(3, ip[0], ip[1], ip[2], port), 8);
    recorder.calls.clear();
    share.GetNextRecvMCU(0, ip[0], ip[1], ip[2], port);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"GetNextMCU"});

    bob.imc.Stop();
    bob.host.client = bob.client;
}

}  // namespace
