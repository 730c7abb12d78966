// The stand-in over real loopback TCP, seen by a raw client of the test's own
// bytes: node hop, command hop, login, relays, refusals, bad input and the
// scripted scenarios.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "standin/StandinHarness.h"

namespace {

// Checks the server's protocol byte by byte and packet by packet, with the server running inside
// the test process so that a test can also ask it directly who is online or what it logged. Each
// test gets its own started server from the fixture, then either takes the SignIn shortcut or does
// handshake, version and login by hand where those steps are the subject. Replies are read in
// strict arrival order where order matters and otherwise awaited by namespace and command. Tests
// on named scenarios choose one on the harness before they connect, and the parameterised suite at
// the end repeats one login under four of them.
class Loopback : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start.
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }

    // A failed sign-in is recorded but not fatal, since ASSERT cannot be used in a function that
    // returns a value. The caller gets null then and must check the pointer before using it.
    std::unique_ptr<CRawClient> SignIn(const std::string& user, std::uint32_t* uid = nullptr)
    {
        auto client = harness.SignIn(user, CStandinHarness::Demo(user).password, uid);
        EXPECT_TRUE(client) << user;
        return client;
    }

    // Held by value: gtest builds a new fixture for each test, so no accounts, rooms or log lines
    // carry over. Clients are locals of the test body and are gone before the server is.
    CStandinHarness harness;
};

TEST_F(Loopback, SignsInThroughTheNodeHopAndTheCommandHop)
{
    // Node hop: handshake type 100 answered with 100 and no data, then the
    // command server's address.
    CRawClient node;
    ASSERT_TRUE(node.Connect(harness.NodePort()));
    ASSERT_TRUE(node.SendHandshake(100));
    std::uint32_t type = 0;
    // Starts non-empty so that the check for empty data below passes only if ReadHandshake really
    // cleared it.
    std::string data = "x";
    ASSERT_TRUE(node.ReadHandshake(type, data));
    EXPECT_EQ(type, 100u);
    EXPECT_EQ(data, "");
    ASSERT_TRUE(node.SendPacket(CCmdPacket("VUD_C2N", "CONNECT", 0, 0)));
    auto where = node.ReadPacket();
    ASSERT_TRUE(where);
    // The whole text is compared, so an extra, missing or reordered attribute fails too. The
    // attributes stand in alphabetical order.
    EXPECT_EQ(where->GetString(), "<cmd=CONNECT><errcode=ok><fromuid=0><ip=127.0.0.1><port=" +
                                      std::to_string(harness.CommandPort()) + "><touid=0><vud=VUD_C2N>");

    // Command hop: handshake type 0 answered with 0 and the version text as
    // one string (u32 length counting the NUL, text, NUL).
    CRawClient client;
    // Follows the address from the node's answer, as a real client would, instead of asking the
    // harness for the port.
    ASSERT_TRUE(client.Connect(where->GetAttribUS("port"), where->GetAttrib("ip")));
    ASSERT_TRUE(client.SendHandshake(0));
    ASSERT_TRUE(client.ReadHandshake(type, data));
    EXPECT_EQ(type, 0u);
    const std::string version = harness.VersionText();
    // The length is big-endian and only its last byte is filled, which holds for versions of up to
    // 254 characters. A text of 9 characters gives 0, 0, 0, 10, then the text and its NUL: 14
    // bytes.
    std::string expected = {0, 0, 0, static_cast<char>(version.size() + 1)};
    expected += version + std::string(1, '\0');
    EXPECT_EQ(data, expected);

    ASSERT_TRUE(client.SendPacket(MakeLogin("carol", "carol-demo", "demo", version)));
    std::vector<std::string> order;
    // ReadPacket takes whatever comes next, so the collected names show the true order. Attributes
    // are checked by command inside the loop, and the order only after it.
    for (int i = 0; i < 4; ++i) {
        auto p = client.ReadPacket();
        ASSERT_TRUE(p) << i;
        order.push_back(p->GetCmd());
        if (p->GetCmd() == "LOCAL_USER_INFO") {
            EXPECT_EQ(p->GetAttribUL("userid"), 1003u);
        } else if (p->GetCmd() == "LOGIN") {
            EXPECT_EQ(p->GetAttribUS("ret"), 0);
            EXPECT_EQ(p->GetFromUID(), 1003u);
        } else if (p->GetCmd() == "LOCAL_NAT_ADDR") {
            EXPECT_EQ(p->GetAttribUL("natip"), 0x7F000001u);
            EXPECT_EQ(p->GetAttribUS("natport"), client.LocalPort());
        } else if (p->GetCmd() == "MCU_ITEM") {
            in_addr addr{};
            // inet_pton returns 1 only for a well-formed dotted address. Shifting the host-order
            // value by 24 leaves the first octet, so any 127.x.x.x passes, not just 127.0.0.1.
            EXPECT_EQ(inet_pton(AF_INET, p->GetAttrib("ip0").c_str(), &addr), 1);
            EXPECT_EQ(ntohl(addr.s_addr) >> 24, 127u) << "every address handed out is loopback";
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"LOCAL_USER_INFO", "LOGIN", "LOCAL_NAT_ADDR", "MCU_ITEM"}));
    // Polled, so the test does not rely on the server having set this state by the time the client
    // has read its packets.
    EXPECT_TRUE(WaitUntil([&] { return harness.Server().IsOnline(1003); }));
}

TEST_F(Loopback, RefusalsCarryTheCodesAndEndTheConnection)
{
    struct Case {
        const char* user;
        const char* password;
        const char* domain;
        std::uint16_t code;
    };
    // One cause per row: a wrong password for a known user gives 4, an unknown user 3, an unknown
    // domain 6. The last row uses alice's own password, so only the domain can be the reason.
    for (Case c : {Case{"alice", "wrong", "demo", 4}, Case{"nobody", "x", "demo", 3},
                   Case{"alice", "alice-demo", "no-such-domain", 6}}) {
        CRawClient client;
        std::string version;
        ASSERT_TRUE(OpenCommandConnection(client, harness.CommandPort(), version));
        ASSERT_TRUE(client.SendPacket(MakeLogin(c.user, c.password, c.domain)));
        // Read directly, not awaited by name: the refusal must be the very first packet after the
        // login request.
        auto answer = client.ReadPacket();
        ASSERT_TRUE(answer) << c.user;
        EXPECT_EQ(answer->GetCmd(), "LOGIN");
        EXPECT_EQ(answer->GetAttribUS("ret"), c.code) << c.user << "/" << c.domain;
        EXPECT_TRUE(client.WaitForClose());
    }
    EXPECT_EQ(harness.Server().SignedInCount(), 0u);
    // The third row sent this password, and it must not reach the log even when the login is
    // refused.
    EXPECT_FALSE(harness.LogContains("alice-demo"));
}

TEST_F(Loopback, TwoUsersSeePresenceAndExchangeMessages)
{
    std::uint32_t aliceId = 0, bobId = 0;
    auto alice = SignIn("alice", &aliceId);
    ASSERT_TRUE(alice);
    auto bob = SignIn("bob", &bobId);
    ASSERT_TRUE(bob);
    // alice has to be signed in before bob, or she would not be there to see him arrive. Status 1
    // means online, and the 0 at the end offline.
    auto online = alice->WaitFor("VUD_IM", "UPDATE_USER_STATUS");
    ASSERT_TRUE(online);
    EXPECT_EQ(online->GetFromUID(), bobId);
    EXPECT_EQ(online->GetAttribUC("status"), 1);

    // bob's message claims to come from carol; alice learns it is bob's.
    CCmdPacket message("VUD_IM", "MESSAGE", 1003, aliceId);
    // Packets are written as <name=value> pairs, so brackets and an ampersand inside a value show
    // that it survives being packed and unpacked.
    message.PutAttrib("msg", "hello <alice> & co");
    ASSERT_TRUE(bob->SendPacket(message));
    auto got = alice->WaitFor("VUD_IM", "MESSAGE");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetFromUID(), bobId);
    EXPECT_EQ(got->GetAttrib("msg"), "hello <alice> & co");

    CCmdPacket reply("VUD_IM", "MESSAGE", aliceId, bobId);
    reply.PutAttrib("msg", "hi bob");
    ASSERT_TRUE(alice->SendPacket(reply));
    auto back = bob->WaitFor("VUD_IM", "MESSAGE");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAttrib("msg"), "hi bob");

    // bob just closes the socket without any farewell packet; that alone must make the server tell
    // alice.
    bob->Close();
    auto offline = alice->WaitFor("VUD_IM", "UPDATE_USER_STATUS");
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->GetFromUID(), bobId);
    EXPECT_EQ(offline->GetAttribUC("status"), 0);
}

TEST_F(Loopback, MessageToAnOfflineUserArrivesAtTheNextLogin)
{
    std::uint32_t aliceId = 0;
    auto alice = SignIn("alice", &aliceId);
    ASSERT_TRUE(alice);
    // 1004 is dave, who has not signed in yet.
    CCmdPacket message("VUD_IM", "MESSAGE", aliceId, 1004);
    message.PutAttrib("msg", "read this later");
    ASSERT_TRUE(alice->SendPacket(message));
    // The server has taken it when a later request is answered.
    ASSERT_TRUE(alice->SendPacket(CCmdPacket("VUD_IM", "TOTAL_COUNT", aliceId, aliceId)));
    // Without this wait dave could be signed in before the message is handled, and it might then
    // reach him live instead of being kept.
    ASSERT_TRUE(alice->WaitFor("VUD_IM", "TOTAL_COUNT"));

    std::uint32_t daveId = 0;
    auto dave = SignIn("dave", &daveId);
    ASSERT_TRUE(dave);
    ASSERT_TRUE(dave->SendPacket(CCmdPacket("VUD_IM", "FETCH_LEAVEWORD", daveId, daveId)));
    auto word = dave->WaitFor("VUD_IM", "FETCH_LEAVEWORD");
    ASSERT_TRUE(word);
    // The kept message still names alice as its sender, although dave's own request brought it.
    EXPECT_EQ(word->GetFromUID(), aliceId);
    EXPECT_EQ(word->GetAttrib("msg"), "read this later");
    EXPECT_GT(word->GetAttribUL("time"), 0u);
}

TEST_F(Loopback, SecondLoginKicksOutTheFirst)
{
    auto first = SignIn("erin");
    ASSERT_TRUE(first);
    auto second = SignIn("erin");
    ASSERT_TRUE(second);
    // The notice must come before the close, so that the first client can tell a second login from
    // a lost connection.
    EXPECT_TRUE(first->WaitFor("VUD_IM", "KICK_OUT"));
    EXPECT_TRUE(first->WaitForClose());
    // The end of the old connection must not take the user offline, because the same uid now
    // belongs to the second one.
    EXPECT_TRUE(harness.Server().IsOnline(1005));
}

TEST_F(Loopback, RoomPasswordAndHostAreCheckedByTheServer)
{
    auto erin = SignIn("erin");
    ASSERT_TRUE(erin);
    // Tries room 2 and returns the errcode, or -1 without an answer, which matches none of the
    // expected codes. A null pass leaves the attribute out altogether, which is not the same
    // request as a wrong password.
    auto join = [&](const char* pass) {
        CCmdPacket p("VUD_VODOZAD", "JOIN_VODOZAD", 1005, 1005);
        p.PutAttribUL("vodozadid", 2);
        if (pass)
            p.PutAttrib("pass", pass);
        EXPECT_TRUE(erin->SendPacket(p));
        auto answer = erin->WaitFor("VUD_VODOZAD", "JOIN_VODOZAD");
        return answer ? int(answer->GetAttribUS("errcode")) : -1;
    };
    EXPECT_EQ(join(nullptr), 1);
    EXPECT_EQ(join("guess"), 1);
    // Two failures before it do not lock erin out: the right password still works.
    EXPECT_EQ(join("board-demo"), 0);

    // erin is in the room by now, so the refusal shows that having joined with the password does
    // not give the right to delete it.
    CCmdPacket drop("VUD_VODOZAD", "DELETE_VODOZAD", 1005, 1005);
    drop.PutAttribUL("vodozadid", 2);
    ASSERT_TRUE(erin->SendPacket(drop));
    auto answer = erin->WaitFor("VUD_VODOZAD", "DELETE_VODOZAD");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetAttribUS("errcode"), 24) << "only the creator or host deletes a room";
}

TEST_F(Loopback, RegistrationThenLogin)
{
    CRawClient client;
    std::string version;
    ASSERT_TRUE(OpenCommandConnection(client, harness.CommandPort(), version));
    CCmdPacket reg("VUD_IM", "REG", 0, 0);
    reg.PutAttrib("username", "newcomer");
    reg.PutAttrib("password", "s3cret-pw");
    reg.PutAttrib("domain", "demo");
    reg.PutAttrib("nickname", "New");
    ASSERT_TRUE(client.SendPacket(reg));
    auto answer = client.WaitFor("VUD_IM", "REG");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetAttrib("ret"), "ok");
    // Sent on the same connection, so a registration must leave it open and ready for a login.
    ASSERT_TRUE(client.SendPacket(MakeLogin("newcomer", "s3cret-pw", "demo")));
    auto login = client.WaitFor("VUD_IM", "LOGIN");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->GetAttribUS("ret"), 0);
    // Both the registration and the login carried this password.
    EXPECT_FALSE(harness.LogContains("s3cret-pw"));
}

TEST_F(Loopback, BadInputEndsOnlyTheSenderAndIsLoggedOnce)
{
    auto alice = SignIn("alice");
    ASSERT_TRUE(alice);
    struct Bad {
        const char* name;
        std::string bytes;
        // True when the bad bytes follow a valid handshake; false when they are the handshake
        // itself.
        bool handshakeFirst;
    };
    // The length is given because the literal starts with a NUL: without it the string would be
    // empty. The eight zero bytes are a handshake of type 0 with a data length of 0, both 32 bits.
    const std::string hello("\0\0\0\0\0\0\0\0", 8);
    // The first row claims a frame of 0xFFFFFFF0, or 4294967280 bytes, the number looked for in
    // the log below. The second claims 0x007A1200, or 8000000 bytes of handshake data. None of
    // that data follows, so the server has to close on the claimed length alone.
    for (const Bad& bad : {Bad{"oversized frame", std::string("\xFF\xFF\xFF\xF0", 4), true},
                           Bad{"handshake data too long", std::string("\0\0\0\0\x00\x7A\x12\x00", 8), false},
                           Bad{"wrong handshake type", std::string("\0\0\0\x07\0\0\0\0", 8), false}}) {
        // Two connections per fault, one after the other, give the count of 2 checked at the end.
        for (int i = 0; i < 2; ++i) {
            CRawClient bad1;
            ASSERT_TRUE(bad1.Connect(harness.CommandPort()));
            ASSERT_TRUE(bad1.SendBytes((bad.handshakeFirst ? hello : std::string()) + bad.bytes));
            EXPECT_TRUE(bad1.WaitForClose()) << bad.name;
        }
    }
    // Frames that carry no packet, and packets of nothing known, after login.
    for (const std::string& bytes :
         {CStandinHarness::OneByteFrame(), CStandinHarness::EmptyFrame(), CStandinHarness::GarbageFrame()})
        ASSERT_TRUE(alice->SendBytes(bytes));
    ASSERT_TRUE(alice->SendPacket(CCmdPacket("VUD_XYZ", "WHAT", 1001, 1001)));
    ASSERT_TRUE(alice->SendPacket(CCmdPacket("VUD_IM", "TOTAL_COUNT", 1001, 1001)));
    // This request went out after all the bad frames on the same connection, so its answer shows
    // that they did not end it.
    auto count = alice->WaitFor("VUD_IM", "TOTAL_COUNT");
    ASSERT_TRUE(count) << "the signed-in client is still served";
    // Only alice counts: connections that never logged in are not users online.
    EXPECT_EQ(count->GetAttribUL("online"), 1u);
    EXPECT_EQ(harness.Server().Log().OnceCount("closed frame length 4294967280 is above the cap of 65536"), 2u);
    EXPECT_EQ(harness.Server().Log().OnceCount("namespace VUD_XYZ"), 1u);
}

TEST_F(Loopback, SilentConnectionsCloseAtTheHandshakeLimit)
{
    // Time is moved by hand, so a limit of about a minute is tested without waiting for it.
    CTestClock clock;
    CRawClient silent;
    ASSERT_TRUE(silent.Connect(harness.CommandPort()));
    CRawClient halfway;
    ASSERT_TRUE(halfway.Connect(harness.NodePort()));
    // Half a handshake: the type, 100, without the length. Sending something must not extend the
    // limit.
    ASSERT_TRUE(halfway.SendBytes(std::string("\0\0\0\x64", 4)));
    // Both connections must be known to the server before the clock moves; one accepted later
    // would start its limit later and still be open at 61 seconds.
    ASSERT_TRUE(WaitUntil([&] { return harness.Server().ConnectionCount() == 2; }));
    // Still open at 59 seconds and closed at 61 puts the limit between the two. The 300 below is
    // real milliseconds, not clock time.
    clock.Advance(59000);
    EXPECT_FALSE(silent.WaitForClose(300));
    clock.Advance(2000);
    EXPECT_TRUE(silent.WaitForClose());
    EXPECT_TRUE(halfway.WaitForClose());
}

TEST_F(Loopback, HarnessPushesPacketsAndDropsUsers)
{
    std::uint32_t uid = 0;
    auto frank = SignIn("frank", &uid);
    ASSERT_TRUE(frank);
    CCmdPacket push("VUD_IM", "TAB_ITEM", 0, uid);
    push.PutAttrib("tabname", "demo");
    // Sent from the test's side, without any request by the client.
    ASSERT_TRUE(harness.Server().PushPacket(uid, push));
    auto got = frank->WaitFor("VUD_IM", "TAB_ITEM");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetAttrib("tabname"), "demo");
    ASSERT_TRUE(harness.Server().PushRaw(uid, CStandinHarness::OversizedFrameHeader()));
    ASSERT_TRUE(harness.Server().DropUser(uid));
    EXPECT_TRUE(frank->WaitForClose());
    // The last check needs the user to be gone already, since a push to a user who is not online
    // returns false.
    EXPECT_TRUE(WaitUntil([&] { return !harness.Server().IsOnline(uid); }));
    EXPECT_FALSE(harness.Server().PushPacket(uid, push));
}

// The named scenarios, as a client sees them.
TEST_F(Loopback, ReversedLoginOrderScenario)
{
    harness.UseScenario(StandinScenario::ReversedLoginOrder);
    CRawClient client;
    std::string version;
    ASSERT_TRUE(OpenCommandConnection(client, harness.CommandPort(), version));
    ASSERT_TRUE(client.SendPacket(MakeLogin("judy", "judy-demo", "demo")));
    // Taken as they arrive: the normal login sends these two the other way round.
    auto first = client.ReadPacket();
    auto second = client.ReadPacket();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetCmd(), "LOGIN");
    EXPECT_EQ(second->GetCmd(), "LOCAL_USER_INFO");
}

TEST_F(Loopback, VersionAndHandshakeScenarios)
{
    std::string version;
    harness.UseScenario(StandinScenario::VersionMismatch);
    CRawClient a;
    ASSERT_TRUE(OpenCommandConnection(a, harness.CommandPort(), version));
    EXPECT_NE(version, harness.VersionText());

    harness.UseScenario(StandinScenario::WrongHandshakeType);
    CRawClient b;
    // The helper fails on an unexpected handshake type, so its false result is the expected
    // outcome.
    EXPECT_FALSE(OpenCommandConnection(b, harness.CommandPort(), version)) << "the answer's type is 1";

    harness.UseScenario(StandinScenario::NoHandshakeAnswer);
    CRawClient c;
    // The handshake is done by hand here to give the missing answer a short timeout of 300 ms.
    ASSERT_TRUE(c.Connect(harness.CommandPort()));
    ASSERT_TRUE(c.SendHandshake(0));
    std::uint32_t type = 0;
    std::string data;
    EXPECT_FALSE(c.ReadHandshake(type, data, 300));

    // Going back to Normal on the same server shows that no scenario leaves a trace for later
    // connections.
    harness.UseScenario(StandinScenario::Normal);
    CRawClient d;
    ASSERT_TRUE(OpenCommandConnection(d, harness.CommandPort(), version));
    EXPECT_EQ(version, harness.VersionText());
}

// Loopback brings the fixture and its server, WithParamInterface only adds GetParam, so every
// scenario runs against a server of its own.
class WriteShapes : public Loopback, public ::testing::WithParamInterface<StandinScenario> {};

TEST_P(WriteShapes, LoginAnswersStillArriveWhole)
{
    harness.UseScenario(GetParam());
    CRawClient client;
    std::string version;
    ASSERT_TRUE(OpenCommandConnection(client, harness.CommandPort(), version));
    // The version travels in the handshake answer, so this shows that the answer arrives whole as
    // well.
    EXPECT_EQ(version, harness.VersionText());
    ASSERT_TRUE(client.SendPacket(MakeLogin("ivan", "ivan-demo", "demo")));
    std::vector<std::string> cmds;
    for (int i = 0; i < 5; ++i) {
        auto p = client.ReadPacket();
        ASSERT_TRUE(p);
        cmds.push_back(p->GetCmd());
    }
    std::vector<std::string> expected{"LOCAL_USER_INFO", "LOGIN", "LOCAL_NAT_ADDR", "MCU_ITEM", "GET_IPINFO"};
    // All five answers are turned round, so GET_IPINFO comes first and LOCAL_USER_INFO last. In
    // the other scenarios only the way the bytes are written may differ, not the order.
    if (GetParam() == StandinScenario::ReversedAnswers)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(cmds, expected);
}

// Makes four tests, numbered 0 to 3 in the order of the values; a new scenario that keeps the
// normal order needs only an entry here.
INSTANTIATE_TEST_SUITE_P(Scenarios, WriteShapes,
                         ::testing::Values(StandinScenario::BurstOfFrames, StandinScenario::SplitFrames,
                                           StandinScenario::DelayedAnswers, StandinScenario::ReversedAnswers));

}  // namespace
