// Two signed-in users against the stand-in servers, each with the real
// server client and the host's notification dispatch: an invitation sent by
// one reaches the other's notifier, and the click answers it on the wire.
#include <gtest/gtest.h>

#include <memory>

#include "HostFakes.h"
#include "NotifierFakes.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"

namespace {

// Runs invitations between complete users who share one headless loop and one server harness. Each
// UserStack joins a real client, a dispatch and a notifier core to fakes that append to a common
// call log. A test signs users in, has an inviter join a room and send an INVITE_MEMBER packet,
// then clicks the invitee's notifier or lets its time run out. Everything arrives through the
// loop, so a test waits with RunUntil for a log entry or a notifier state before it takes the next
// step.
class CountingSession : public IHostSession {
public:
    int connected = 0, logins = 0, infos = 0;
    std::uint32_t uid = 0;
    void OnConnected() override { ++connected; }
    void OnDisconnected(int) override {}
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override
    {
        if (ret == 0) {
            ++logins;
            uid = fromuid;
        }
    }
    void OnLocalUserInfo(tagUserInfo&) override { ++infos; }
    void OnRegister(const std::string&) override {}
    bool OnCheckVersion(const std::string&) override { return true; }
    void OnLogText(const std::wstring&, bool) override {}
    void OnC2SServer(const std::string&, std::uint16_t) override {}
};

// One user's main program, less its windows.
struct UserStack {
    // Declared before the fakes that take it, so it is built before them and destroyed after them.
    CallLog log;
    CountingSession session;
    FakeWindow window{log};
    FakeContacts contacts{log};
    FakeVodozad vodozad{log};
    CPluginSet plugins;
    FakeNotifierView view;
    CServerNotifyDispatch dispatch{session, window, contacts, vodozad, plugins};
    std::unique_ptr<CVodozadNotifierCore> notifier;
    IKVMTC2S* client = nullptr;

    explicit UserStack(IThreadLoop& loop)
    {
        // The notifier and the dispatch need each other: the dispatch is passed in as the
        // notifier's owner, then told of the notifier. This is done before the client exists, so
        // an invitation it delivers finds a notifier.
        notifier = std::make_unique<CVodozadNotifierCore>(loop, dispatch, view);
        notifier->SetSkinSize(200, 100);
        dispatch.SetNotifier(notifier.get());
        client = CreateKVClient(dispatch);
        window.client = client;
    }
    ~UserStack()
    {
        notifier.reset();
        // Members are destroyed only after this body, so the dispatch that the client was created
        // with still exists while the client is released.
        if (client != nullptr)
            client->Release();
    }
    // Compares whole entries, so "vodozad.OpenVodozadRoom 1" does not match room 10. The order and
    // number of the entries play no part.
    bool Has(const std::string& entry) const
    {
        for (const auto& e : log)
            if (e == entry)
                return true;
        return false;
    }
};

class StandinInvitation : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentThreadLoop(&loop);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no user tries to sign
        // in to servers that did not start.
        ASSERT_TRUE(harness.Start()) << harness.LastError();
    }
    void TearDown() override
    {
        // The users go first, while the loop is still the current one and the servers still run,
        // because destroying a stack releases its client.
        users.clear();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }

    UserStack& SignIn(const std::string& name)
    {
        // Held by pointer because the dispatch refers to its sibling members and the tests keep
        // the returned references. Signing in Bob may grow the vector, but Alice's stack stays
        // where it is.
        users.push_back(std::make_unique<UserStack>(loop));
        UserStack& u = *users.back();
        // EXPECT is used because ASSERT needs a function that returns void. Exactly one connection
        // and one successful login are required, so a second of either also fails the wait.
        EXPECT_TRUE(SignInClient(
            *u.client, harness, name, [&](const auto& until) { return loop.RunUntil(until, 5000); },
            [&] { return u.session.connected == 1; }, [&] { return u.session.logins == 1 && u.session.infos >= 1; }));
        u.window.localUser.userid = CStandinHarness::Demo(name).uid;
        return u;
    }

    CTestClock clock;
    CHeadlessLoop loop;
    CStandinHarness harness;
    std::vector<std::unique_ptr<UserStack>> users;
};

}  // namespace

TEST_F(StandinInvitation, AcceptedInvitationEntersTheRoom)
{
    UserStack& alice = SignIn("alice");
    UserStack& bob = SignIn("bob");
    const std::uint32_t aliceId = CStandinHarness::Demo("alice").uid;
    const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;

    // Alice created room 1; she enters it, then invites Bob.
    alice.client->JoinVodozad(1);
    ASSERT_TRUE(loop.RunUntil([&] { return alice.Has("vodozad.OpenVodozadRoom 1"); }, 5000));
    // The fake's room state is set by hand, once the log shows that the room was opened and before
    // the invitation is sent.
    alice.vodozad.inVodozad = true;
    alice.vodozad.openId = 1;
    CCmdPacket invite("VUD_VODOZAD", "INVITE_MEMBER", aliceId, bobId);
    invite.PutAttribUL("vodozadid", 1);
    alice.client->SendCmdPacket(invite);

    ASSERT_TRUE(loop.RunUntil([&] { return !bob.notifier->IsIdle(); }, 5000));
    EXPECT_EQ(bob.notifier->GetVodozadId(), 1u);
    EXPECT_EQ(bob.notifier->GetInviter(), aliceId);
    EXPECT_EQ(bob.notifier->GetTitle(), L"会议室邀请");
    EXPECT_EQ(bob.notifier->GetState(), CVodozadNotifierCore::STATE_APPEARING);

    // Bob clicks the text: the answer goes out and the server lets him in.
    bob.notifier->OnLeftButtonUp(100, 50);
    EXPECT_TRUE(bob.notifier->IsIdle());
    ASSERT_TRUE(loop.RunUntil([&] { return bob.Has("vodozad.OpenVodozadRoom 1"); }, 5000));
    ASSERT_TRUE(loop.RunUntil([&] { return alice.Has("vodozad.OnVodozadCommand ACCEPT_INVITATION"); }, 5000));
}

TEST_F(StandinInvitation, ClosedNotifierDeclinesOnTheWire)
{
    UserStack& alice = SignIn("alice");
    UserStack& carol = SignIn("carol");
    const std::uint32_t aliceId = CStandinHarness::Demo("alice").uid;
    alice.client->JoinVodozad(1);
    ASSERT_TRUE(loop.RunUntil([&] { return alice.Has("vodozad.OpenVodozadRoom 1"); }, 5000));
    CCmdPacket invite("VUD_VODOZAD", "INVITE_MEMBER", aliceId, CStandinHarness::Demo("carol").uid);
    invite.PutAttribUL("vodozadid", 1);
    alice.client->SendCmdPacket(invite);
    ASSERT_TRUE(loop.RunUntil([&] { return !carol.notifier->IsIdle(); }, 5000));
    // The point lies in the close zone (x 183 to 193, y 5 to 15), which declines.
    carol.notifier->OnLeftButtonUp(188, 10);
    ASSERT_TRUE(loop.RunUntil([&] { return alice.Has("vodozad.OnVodozadCommand REJECT_INVITATION"); }, 5000));
    // Checked after the refusal has reached Alice, so that the exchange has run its course before
    // the absence of an entry is tested.
    EXPECT_FALSE(carol.Has("vodozad.OpenVodozadRoom 1"));
}

// On the driven clock: Bob lets Alice's invitation into room 1 slide in and
// out again unanswered. Oscar's into room 2, which came meanwhile, waited
// behind it; Alice hears no, and Oscar's comes out and is accepted.
TEST_F(StandinInvitation, IgnoredInvitationIsDeclinedOnTheWireAndTheNextOneComesOut)
{
    UserStack& alice = SignIn("alice");
    UserStack& oscar = SignIn("oscar");
    UserStack& bob = SignIn("bob");
    const std::uint32_t aliceId = CStandinHarness::Demo("alice").uid;
    const std::uint32_t oscarId = CStandinHarness::Demo("oscar").uid;
    const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;

    // Each inviter is inside the room he created.
    struct Inside {
        // A pointer, because the initializer list copies each Inside; the copies must still lead
        // to the same stack.
        UserStack* user;
        std::uint32_t room;
    };
    for (const Inside& in : {Inside{&alice, 1}, Inside{&oscar, 2}}) {
        in.user->client->JoinVodozad(in.room);
        ASSERT_TRUE(loop.RunUntil([&] { return in.user->Has("vodozad.OpenVodozadRoom " + std::to_string(in.room)); },
                                  5000));
        in.user->vodozad.inVodozad = true;
        in.user->vodozad.openId = in.room;
    }

    CCmdPacket first("VUD_VODOZAD", "INVITE_MEMBER", aliceId, bobId);
    first.PutAttribUL("vodozadid", 1);
    alice.client->SendCmdPacket(first);
    // The two inviters use separate connections, so the second packet is sent only when the first
    // invitation is showing. Otherwise either could come out first.
    ASSERT_TRUE(loop.RunUntil([&] { return !bob.notifier->IsIdle(); }, 5000));
    CCmdPacket second("VUD_VODOZAD", "INVITE_MEMBER", oscarId, bobId);
    second.PutAttribUL("vodozadid", 2);
    oscar.client->SendCmdPacket(second);
    ASSERT_TRUE(loop.RunUntil([&] { return bob.notifier->QueuedCount() == 1; }, 5000));
    EXPECT_EQ(bob.notifier->GetInviter(), aliceId);

    // In (500 ms), its time to stay (10 s), and out again (500 ms).
    for (int ms = 0; ms < 11100 && bob.notifier->GetInviter() == aliceId; ++ms) {
        clock.Advance(1);
        loop.RunPending();
    }
    ASSERT_EQ(bob.notifier->GetInviter(), oscarId);
    EXPECT_EQ(bob.notifier->GetVodozadId(), 2u);
    EXPECT_FALSE(bob.notifier->IsIdle());
    EXPECT_EQ(bob.notifier->QueuedCount(), 0u);
    EXPECT_EQ(bob.notifier->GetState(), CVodozadNotifierCore::STATE_APPEARING);
    ASSERT_TRUE(loop.RunUntil([&] { return alice.Has("vodozad.OnVodozadCommand REJECT_INVITATION"); }, 5000));

    bob.notifier->OnLeftButtonUp(100, 50);
    ASSERT_TRUE(loop.RunUntil([&] { return oscar.Has("vodozad.OnVodozadCommand ACCEPT_INVITATION"); }, 5000));
    ASSERT_TRUE(loop.RunUntil([&] { return bob.Has("vodozad.OpenVodozadRoom 2"); }, 5000));
    // Each inviter must get only the answer to his own invitation; these checks would catch an
    // answer sent to the wrong one.
    EXPECT_FALSE(oscar.Has("vodozad.OnVodozadCommand REJECT_INVITATION"));
    EXPECT_FALSE(alice.Has("vodozad.OnVodozadCommand ACCEPT_INVITATION"));
    EXPECT_FALSE(bob.Has("vodozad.OpenVodozadRoom 1"));
}
