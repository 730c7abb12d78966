// Whole sessions of the server client against the stand-in servers: the two
// hops, the version check, login in both orders, refusals, registration, the
// kick-out, a lost connection, a burst of frames, the local relay's sockets,
// the room password, a message to oneself, and release at the end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "media/MediaDrops.h"
#include "nettest/Fd.h"
#include "nettest/LoopbackPort.h"
#include "snet/IOEventManager.h"
#include "StandinFixture.h"

namespace {

using Texts = std::vector<std::string>;

// Fixes the order and the thread of the calls that make up a connection: the address of the
// command server, the version check, then the connected report. The version check comes on the
// thread marked 'N' and the other two on 'U', so a host cannot treat OnCheckVersion as a call on
// its own loop.
TEST_F(StandinTest, NodeHopThenCommandHopWithTheVersionText)
{
    StandinSession& s = NewSession();
    ASSERT_TRUE(ReachCommandServer(s));
    const std::vector<NotifyCall> calls = s.notify.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "OnC2SServer(127.0.0.1," + std::to_string(harness.CommandPort()) + ")");
    EXPECT_EQ(calls[0].thread, 'U');
    EXPECT_EQ(calls[1].text, "OnCheckVersion(" + harness.VersionText() + ")");
    EXPECT_EQ(calls[1].thread, 'N');
    EXPECT_EQ(calls[2].text, "OnConnected()");
    EXPECT_EQ(calls[2].thread, 'U');
}

TEST_F(StandinTest, RefusedVersionEndsWithReasonThree)
{
    harness.UseScenario(StandinScenario::VersionMismatch);
    StandinSession& s = NewSession();
    // Must be set before Connect, since the client asks during the handshake and there is no later
    // moment to refuse.
    s.notify.acceptVersion = false;
    ASSERT_TRUE(ConnectDirect(s));
    ASSERT_TRUE(AwaitTicking([&] { return s.notify.Count("OnDisconnected") == 1; }));
    const Texts texts = s.notify.Texts();
    EXPECT_EQ(texts.back(), "OnDisconnected(3)");
    // The server offers its usual version text with -old added, and the host sees that text before
    // it refuses. The report of a connection must then be missing, for which IndexOf gives -1.
    EXPECT_NE(IndexOf(texts, "OnCheckVersion(" + harness.VersionText() + "-old)"), -1);
    EXPECT_EQ(IndexOf(texts, "OnConnected"), -1);
}

TEST_F(StandinTest, WrongHandshakeTypeEndsWithReasonZero)
{
    harness.UseScenario(StandinScenario::WrongHandshakeType);
    StandinSession& s = NewSession();
    ASSERT_TRUE(ConnectDirect(s));
    ASSERT_TRUE(AwaitTicking([&] { return s.notify.Count("OnDisconnected") == 1; }));
    // The whole list is compared. OnC2SServer is absent, so the client gave up on the first hop
    // and never learned the address of the command server.
    EXPECT_EQ(s.notify.Texts(), Texts{"OnDisconnected(0)"});
}

// Brackets the limit from both sides: quiet after 59 seconds on the driven clock, ended within
// three more ticks.
TEST_F(StandinTest, NoHandshakeAnswerEndsWithReasonZeroAfterSixtySeconds)
{
    harness.UseScenario(StandinScenario::NoHandshakeAnswer);
    StandinSession& s = NewSession();
    ASSERT_TRUE(ConnectDirect(s));
    // The connection has to exist before the clock is moved, or the seconds counted below would
    // start before the wait they are meant to measure.
    ASSERT_TRUE(WaitUntil([&] { return harness.Server().ConnectionCount() >= 1; }));
    // Whichever hop waits for its answer started waiting at this reading of
    // the driven clock.
    loop.RunUntil([] { return false; }, 100);
    // 59 steps of 1000 ms make 59 seconds. The short run after each step lets the loop handle that
    // tick before the next one comes.
    for (int i = 0; i < 59; ++i) {
        clock.Advance(1000);
        loop.RunUntil([] { return false; }, 5);
    }
    EXPECT_EQ(s.notify.Count("OnDisconnected"), 0u);
    ASSERT_TRUE(AwaitTicking([&] { return s.notify.Count("OnDisconnected") == 1; }, 3));
    EXPECT_EQ(s.notify.Texts().back(), "OnDisconnected(0)");
    EXPECT_EQ(s.notify.Count("OnConnected"), 0u);
}

class StandinLoginOrder : public StandinTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StandinLoginOrder, LoginSucceedsInEitherOrder)
{
    const bool loginFirst = GetParam();
    // Without this scenario the user's own record arrives before the login answer; with it the two
    // are exchanged.
    if (loginFirst)
        harness.UseScenario(StandinScenario::ReversedLoginOrder);
    StandinSession& s = NewSession();
    ASSERT_TRUE(ReachCommandServer(s));
    s.notify.Clear();
    const CDemoAccount alice = CStandinHarness::Demo("alice");
    Login(s, alice.username, alice.password);
    ASSERT_TRUE(Await([&] { return s.notify.Count("OnLogin") == 1 && s.notify.Count("OnLocalUserInfo") == 1; }));
    const Texts texts = s.notify.Texts();
    const int login = IndexOf(texts, "OnLogin(0," + std::to_string(alice.uid) + ")");
    const int info = IndexOf(texts, "OnLocalUserInfo(" + std::to_string(alice.uid) + ",alice)");
    ASSERT_NE(login, -1);
    ASSERT_NE(info, -1);
    // Both indexes come from one recorded list, so comparing them gives the order of arrival.
    EXPECT_EQ(login < info, loginFirst);

    // Signed in: the next packets carry the own id, which the server relays
    // as the sender of a message.
    StandinSession& bob = NewSession();
    ASSERT_TRUE(SignIn(bob, "bob"));
    CCmdPacket message;
    message.PutAttrib("text", "hello bob");
    // The client is given only the recipient. Bob sees alice's uid as the sender, so the client
    // took over its own id in either order of the two answers.
    s.client->SendMessage(CStandinHarness::Demo("bob").uid, message);
    ASSERT_TRUE(Await([&] { return bob.notify.Count("OnMessage") == 1; }));
    EXPECT_NE(IndexOf(bob.notify.Texts(), "OnMessage(" + std::to_string(alice.uid) + ",hello bob)"), -1);
    // The session goes on.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(1000);
        loop.RunUntil([] { return false; }, 20);
    }
    // Three quiet seconds after the login show that the order of the answers does not end the
    // session later on.
    EXPECT_EQ(s.notify.Count("OnDisconnected"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, StandinLoginOrder, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("LoginFirst") : std::string("UserInfoFirst");
                         });

struct RefusalCase {
    const char* name;
    std::string user;
    std::string password;
    std::string domain;
    int code;
};

// Each refusal ends its connection, so each case gets a session of its own.
TEST_F(StandinTest, RefusedLoginsGiveTheirCodeThenReasonOneOnce)
{
    const CDemoAccount alice = CStandinHarness::Demo("alice");
    const RefusalCase cases[] = {
        {"wrong password", alice.username, "not-the-password", CStandinHarness::DemoDomain(), 4},
        {"unknown account", "nobody", "x", CStandinHarness::DemoDomain(), 3},
        {"unknown domain", alice.username, alice.password, "no-such-domain", 6},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandinSession& s = NewSession();
        ASSERT_TRUE(ReachCommandServer(s));
        s.notify.Clear();
        Login(s, c.user, c.password, c.domain);
        ASSERT_TRUE(AwaitTicking([&] { return s.notify.Count("OnDisconnected") == 1; }));
        // More ticks: nothing more.
        for (int i = 0; i < 3; ++i) {
            clock.Advance(1000);
            loop.RunUntil([] { return false; }, 20);
        }
        // The exact list shows both the order and that nothing repeats. For the wrong password it
        // is OnLogin(4,0), with no uid given, and then OnDisconnected(1).
        EXPECT_EQ(s.notify.Texts(), (Texts{"OnLogin(" + std::to_string(c.code) + ",0)", "OnDisconnected(1)"}));
    }
}

TEST_F(StandinTest, RegistrationAnswers)
{
    StandinSession& fresh = NewSession();
    ASSERT_TRUE(ReachCommandServer(fresh));
    fresh.notify.Clear();
    tagUserInfo erin;
    erin.username = "newcomer";
    erin.password = "erin-pass";
    erin.nickname = "Erin";
    erin.domain = CStandinHarness::DemoDomain();
    fresh.client->Register(erin);
    ASSERT_TRUE(Await([&] { return fresh.notify.Count("OnRegister") == 1; }));
    // A successful registration is reported alone; there is no OnDisconnected beside it at this
    // point.
    EXPECT_EQ(fresh.notify.Texts(), Texts{"OnRegister(ok)"});

    StandinSession& taken = NewSession();
    ASSERT_TRUE(ReachCommandServer(taken));
    taken.notify.Clear();
    tagUserInfo alice;
    alice.username = "alice";
    alice.password = "whatever";
    alice.domain = CStandinHarness::DemoDomain();
    taken.client->Register(alice);
    // A name already taken is answered with exist, and the connection then ends with the same
    // reason as a refused login.
    ASSERT_TRUE(AwaitTicking([&] { return taken.notify.Count("OnDisconnected") == 1; }));
    EXPECT_EQ(taken.notify.Texts(), (Texts{"OnRegister(exist)", "OnDisconnected(1)"}));

    // The new account signs in.
    StandinSession& later = NewSession();
    ASSERT_TRUE(ReachCommandServer(later));
    // Depends on the first part of the test: the account must be stored on the server and be
    // usable from a new connection with the password it was registered with.
    Login(later, "newcomer", "erin-pass");
    ASSERT_TRUE(Await([&] { return later.notify.Count("OnLogin") == 1; }));
    EXPECT_NE(IndexOf(later.notify.Texts(), "OnLogin(0,"), -1);
}

TEST_F(StandinTest, SecondLoginElsewhereKicksTheFirstOutWithReasonTwo)
{
    StandinSession& first = NewSession();
    ASSERT_TRUE(SignIn(first, "alice"));
    StandinSession& second = NewSession();
    ASSERT_TRUE(SignIn(second, "alice"));
    ASSERT_TRUE(AwaitTicking([&] { return first.notify.Count("OnDisconnected") == 1; }));
    EXPECT_EQ(first.notify.Texts().back(), "OnDisconnected(2)");
    // Further ticks after the kick-out: the first session must not report its end twice, and the
    // second one must stay connected.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(1000);
        loop.RunUntil([] { return false; }, 20);
    }
    EXPECT_EQ(first.notify.Count("OnDisconnected"), 1u);
    EXPECT_EQ(second.notify.Count("OnDisconnected"), 0u);
}

TEST_F(StandinTest, LostConnectionEndsWithReasonZeroAndReleaseInsideIsSafe)
{
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    // The host releases the client from within the client's own callback. The pointer is cleared
    // too, because TearDown releases each client that is still set.
    s.notify.onDisconnected = [&](int) {
        s.client->Release();
        s.client = nullptr;
    };
    ASSERT_TRUE(harness.Server().DropUser(CStandinHarness::Demo("alice").uid));
    ASSERT_TRUE(AwaitTicking([&] { return s.notify.Count("OnDisconnected") == 1; }));
    EXPECT_EQ(s.notify.Texts().back(), "OnDisconnected(0)");
    EXPECT_EQ(s.client, nullptr);
    // Gives the loop time to run whatever was posted before the release; nothing of it may reach
    // the host as a second report.
    loop.RunUntil([] { return false; }, 50);
    EXPECT_EQ(s.notify.Count("OnDisconnected"), 1u);
}

// Counts the calls posted to the test's loop, to see how many drains a burst
// of frames costs.
class CountingLoop : public IThreadLoop {
public:
    explicit CountingLoop(IThreadLoop& inner) : m_inner(inner) {}
    void Post(std::function<void()> fn) override
    {
        // Only posted calls are counted. Timers are handed on uncounted, so a tick does not add to
        // the number.
        ++posts;
        m_inner.Post(std::move(fn));
    }
    TimerId SetTimer(std::uint32_t ms, std::function<void()> fn, bool repeat) override
    {
        return m_inner.SetTimer(ms, std::move(fn), repeat);
    }
    void KillTimer(TimerId id) override { m_inner.KillTimer(id); }
    // Atomic because the client may post from its network thread while the test thread reads the
    // number.
    std::atomic<int> posts{0};

private:
    IThreadLoop& m_inner;
};

TEST_F(StandinTest, ABurstOfTenFramesInOneWriteIsDrainedInOnePass)
{
    CountingLoop counting(loop);
    // Installed before the client is made, so that the client's posts pass through the counter.
    SetCurrentThreadLoop(&counting);
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    ASSERT_TRUE(Await([&] { return s.notify.Count("OnMCUList") >= 1; }));
    loop.RunUntil([] { return false; }, 100);  // whatever else the sign-in brings
    s.notify.Clear();

    const std::uint32_t uid = CStandinHarness::Demo("alice").uid;
    std::string burst;
    for (int i = 0; i < 10; ++i) {
        CCmdPacket packet("VUD_IM", "MESSAGE", 1002, uid);
        packet.PutAttrib("text", std::to_string(i));
        char* data = nullptr;
        const std::uint32_t len = packet.GetData(&data);
        // The length goes in front as four bytes, highest first: a packet of 300 bytes gets 0, 0,
        // 1, 44.
        const char header[4] = {static_cast<char>(len >> 24), static_cast<char>(len >> 16),
                                static_cast<char>(len >> 8), static_cast<char>(len)};
        burst.append(header, 4);
        burst.append(data, len);
        // GetData hands over a new buffer for each packet, and the caller has to free it.
        delete[] data;
    }
    const int before = counting.posts;
    ASSERT_TRUE(harness.Server().PushRaw(uid, burst));
    // Let the select loop take the whole write before the drain runs: the
    // current loop is the counting one, not a headless loop, so this wait
    // only polls and drains nothing.
    ASSERT_TRUE(WaitUntil([&] { return counting.posts > before; }));
    ASSERT_TRUE(Await([&] { return s.notify.Count("OnMessage") == 10; }));
    // One post for ten messages: frames that arrive while a drain is pending must join it instead
    // of posting again.
    EXPECT_EQ(counting.posts - before, 1);
    Texts expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back("OnMessage(1002," + std::to_string(i) + ")");
    EXPECT_EQ(s.notify.Texts(), expected);
    // The counting loop is a local object and is gone before TearDown runs, so the clients that
    // post to it have to be released here.
    for (auto& session : sessions) {
        session->client->Release();
        session->client = nullptr;
    }
    SetCurrentThreadLoop(&loop);
}

// The server sends its frames in pieces in this scenario, so the sign-in succeeds only if the
// client joins them before reading a packet.
TEST_F(StandinTest, SplitFramesArriveWhole)
{
    harness.UseScenario(StandinScenario::SplitFrames);
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    EXPECT_NE(IndexOf(s.notify.Texts(), "OnLocalUserInfo(" + std::to_string(CStandinHarness::Demo("alice").uid)),
              -1);
}

TEST_F(StandinTest, PublicAddressRelaysAndFriendsAfterSignIn)
{
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    ASSERT_TRUE(Await([&] { return s.notify.Count("OnMCUList") >= 1 && !s.client->GetNATIPText().empty(); }));
    std::uint32_t ip0 = 0, ip1 = 0, ip2 = 0;
    std::uint16_t port = 0;
    EXPECT_EQ(s.client->GetFirstMCU(ip0, ip1, ip2, port), 0);
    EXPECT_EQ(ip0 >> 24, 127u);
    EXPECT_EQ(s.client->GetNATIPText().rfind("127.", 0), 0u);
    // The media library's local relay runs, on UDP and on TCP at one number.
    ASSERT_TRUE(Await([&] { return s.client->GetLocalUDPPort() != 0; }));
    const std::uint16_t relayPort = s.client->GetLocalUDPPort();
    // Read before the datagram is sent. The test looks for an increase of one, since the counter
    // may already stand above zero.
    const std::uint64_t dropped = GetMediaDropCount(EMediaDrop::UnknownMediaType);
    {
        nettest::CFd udp(::socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(nettest::kLoopback);
        to.sin_port = htons(relayPort);
        // A datagram of one byte with a type the relay does not know. Its being counted as dropped
        // proves that the relay reads from this UDP port.
        const char unknownMedium = 8;
        ::sendto(udp.Get(), &unknownMedium, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    EXPECT_TRUE(Await([&] { return GetMediaDropCount(EMediaDrop::UnknownMediaType) == dropped + 1; }));
    EXPECT_TRUE(nettest::ConnectTcp(relayPort));

    s.client->FetchFriendList();
    ASSERT_TRUE(Await([&] { return s.notify.Count("OnFetchFriendEnd") == 1; }));
    for (const NotifyCall& call : s.notify.Calls()) {
        if (call.text.rfind("OnUserItem", 0) == 0) {
            // User items are delivered directly on the thread marked 'N', not through the loop, so
            // a host has to guard what it does with them.
            EXPECT_EQ(call.thread, 'N');
        }
    }
    EXPECT_GE(s.notify.Count("OnUserItem"), 1u);
}

// Room 2 of the demo seed has the entry password "board-demo"; erin is a
// member, so only the password decides.
TEST_F(StandinTest, TheServerChecksTheRoomPasswordTheUserTyped)
{
    StandinSession& erin = NewSession();
    ASSERT_TRUE(SignIn(erin, "erin"));
    struct Attempt {
        const char* name;
        std::string pass;
        std::string answer;
    };
    const Attempt attempts[] = {
        {"none", "", "OnJoinVodozad(1,2)"},
        {"wrong case", "Board-demo", "OnJoinVodozad(1,2)"},
        {"wrong", "chair-demo", "OnJoinVodozad(1,2)"},
        {"right", "board-demo", "OnJoinVodozad(0,2)"},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        erin.notify.Clear();
        erin.client->JoinVodozad(2, a.pass);
        ASSERT_TRUE(Await([&] { return erin.notify.Count("OnJoinVodozad") == 1; }));
        EXPECT_NE(IndexOf(erin.notify.Texts(), a.answer), -1);
    }
    for (const std::string& line : harness.LogLines()) {
        // Searching without the first letter finds both Board-demo and board-demo, so neither the
        // right nor the mistyped password may appear in the server's log.
        EXPECT_EQ(line.find("oard-demo"), std::string::npos) << line;
        EXPECT_EQ(line.find("chair-demo"), std::string::npos) << line;
    }
}

TEST_F(StandinTest, AMessageToOneselfComesBackToTheOwnSession)
{
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    const std::uint32_t uid = CStandinHarness::Demo("alice").uid;
    s.notify.Clear();
    CCmdPacket message;
    message.PutAttrib("text", "note to self");
    // Sender and recipient are the same uid; the message still goes through the server and comes
    // back as an ordinary OnMessage.
    s.client->SendMessage(uid, message);
    ASSERT_TRUE(Await([&] { return s.notify.Count("OnMessage") == 1; }));
    EXPECT_NE(IndexOf(s.notify.Texts(), "OnMessage(" + std::to_string(uid) + ",note to self)"), -1);
}

// The stand-in makes no room without a name: the refusal reaches the host
// as well as the room that was made.
TEST_F(StandinTest, TemporaryRoomAnswersReachTheHostMadeOrRefused)
{
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    struct Attempt {
        const char* name;
        std::string roomName;
        std::string answerPrefix;
    };
    const Attempt attempts[] = {
        {"refused", "", "OnCreateTempVodozad(failed,0)"},
        {"made", "Stand-up", "OnCreateTempVodozad(success,"},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        s.notify.Clear();
        // Made anew for each attempt, because the call empties it.
        std::list<std::uint32_t> members{CStandinHarness::Demo("bob").uid};
        // True even for the room that is refused afterwards: the result only says that the request
        // went out, and the outcome arrives as OnCreateTempVodozad.
        EXPECT_TRUE(s.client->CreateTempVodozad(a.roomName, members));
        EXPECT_TRUE(members.empty());
        ASSERT_TRUE(Await([&] { return s.notify.Count("OnCreateTempVodozad") == 1; }));
        const auto texts = s.notify.Texts();
        const int at = IndexOf(texts, a.answerPrefix);
        ASSERT_NE(at, -1);
        // The prefix for the made room would also match a success with room number 0, so that case
        // is ruled out separately.
        EXPECT_NE(texts[static_cast<std::size_t>(at)], "OnCreateTempVodozad(success,0)");
    }
}

TEST_F(StandinTest, ReleasingTheRouterLeavesTheSharedSelectLoopToItsOtherUsers)
{
    // The test takes its own hold on the shared select loop before the client exists. The client's
    // release may then give up only the client's share, and the instance must still be there.
    ASSERT_TRUE(CIOEventManager::CreateInstance());
    StandinSession& s = NewSession();
    ASSERT_TRUE(SignIn(s, "alice"));
    s.client->Release();
    s.client = nullptr;
    EXPECT_NE(CIOEventManager::Instance(), nullptr);
    // Gives back the hold taken at the start of the test; the two calls have to stay paired.
    CIOEventManager::FreeInstance();
}

}  // namespace
