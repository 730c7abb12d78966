// The command server's decisions, driven without sockets: sessions are ids,
// answers are recorded as packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "CommandHandler.h"
#include "DemoSeed.h"
#include "PictureBlocks.h"
#include "SeedLoader.h"
#include "standin/RawClient.h"

namespace {

// Takes the place of the network side: packets are appended per session in the order sent, and a
// request to close a session is only noted. Nothing calls the handler back, so a test that needs
// the end of a connection calls OnDisconnected itself.
class CRecordingSender : public ISessionSender {
public:
    void SendPacket(SessionId id, const CCmdPacket& packet) override { sent[id].push_back(packet); }
    std::vector<CRelayItem> OpenRelayEndpoints(SessionId id, std::uint32_t, std::uint32_t) override
    {
        // opened holds the sessions whose endpoints are open now, since CloseRelayEndpoints erases
        // the id again, whereas closed only grows. The port follows the session, 30001 for session
        // 1, so a test can tell whose endpoint a client was given.
        opened.insert(id);
        CRelayItem item;
        item.address = "127.0.0.1";
        item.port = static_cast<std::uint16_t>(30000 + id);
        return {item};
    }
    void CloseRelayEndpoints(SessionId id) override { opened.erase(id); }
    std::set<SessionId> opened;
    void CloseSession(SessionId id) override { closed.insert(id); }

    std::map<SessionId, std::vector<CCmdPacket>> sent;
    std::set<SessionId> closed;
};

// One attribute to put into a packet. The value is a std::string because tests pass built text and
// GBK bytes; the key is a bare pointer and must outlive the building of the packet.
struct Attr {
    const char* key;
    std::string value;
};

// A handler over a freshly seeded store for each test. Tests change settings and script after
// SetUp and expect the handler to follow, so it must work on these very members and not on copies.
// handler is declared after the members it was given and is therefore destroyed before them.
class CommandHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database lives in memory, so no test sees what another one stored. The low iteration
        // count keeps the many sign-ins of these tests quick.
        settings.databasePath = ":memory:";
        settings.hashIterations = 1000;
        std::string error;
        ASSERT_TRUE(store.Open(":memory:", error)) << error;
        ASSERT_TRUE(CSeedLoader(store, 1000, "GBK").LoadText(DemoSeedText(), error)) << error;
        // The clock is fixed at 1700000000, which lets tests compare the server's times exactly.
        // No slow-work object is passed, and tests read the login answer right after OnPacket, so
        // here the password check has to finish before that call returns.
        handler = std::make_unique<CCommandHandler>(store, sender, log, settings, script, [] { return 1700000000u; });
    }

    SessionId Connect()
    {
        SessionId id = nextId++;
        handler->OnConnected(id, 0x7F000001, static_cast<std::uint16_t>(40000 + id));
        return id;
    }

    // Connects and sends the login without checking the result. The id comes back even when the
    // server refused, and the login's packets stay recorded until the test calls Take.
    SessionId SignIn(const std::string& user, const std::string& password)
    {
        SessionId id = Connect();
        handler->OnPacket(id, MakeLogin(user, password, "demo"));
        return id;
    }

    // Works for seeded users, whose password is their name followed by -demo. The name is used as
    // written, so ALICE needs the two-argument form.
    SessionId SignIn(const std::string& user) { return SignIn(user, user + "-demo"); }

    // from is what the client claims to be; several tests put a wrong id there on purpose to see
    // the server replace it with the signed-in one. The packet is handled before Send returns, so
    // Take may follow at once.
    void Send(SessionId id, const char* vud, const char* cmd, std::uint32_t from, std::uint32_t to,
              std::vector<Attr> attrs = {})
    {
        CCmdPacket p(vud, cmd, from, to);
        for (const Attr& a : attrs)
            p.PutAttrib(a.key, a.value);
        handler->OnPacket(id, p);
    }

    // What the session received since the last call.
    std::vector<CCmdPacket> Take(SessionId id)
    {
        std::vector<CCmdPacket> out = std::move(sender.sent[id]);
        // A moved-from vector has no promised content, so it is emptied for the next Take.
        sender.sent[id].clear();
        return out;
    }

    static std::vector<std::string> Cmds(const std::vector<CCmdPacket>& packets)
    {
        std::vector<std::string> out;
        for (const CCmdPacket& p : packets)
            out.push_back(p.GetVud() + " " + p.GetCmd());
        return out;
    }

    // A copy: the list is often a temporary.
    static std::optional<CCmdPacket> Find(const std::vector<CCmdPacket>& packets, const std::string& cmd)
    {
        for (const CCmdPacket& p : packets)
            if (p.GetCmd() == cmd)
                return p;
        return std::nullopt;
    }

    CStandinSettings settings;
    CServerScript script;
    CStandinStore store;
    CRecordingSender sender;
    std::vector<std::string> logLines;
    CStandinLog log{[this](const std::string& line) { logLines.push_back(line); }};
    std::unique_ptr<CCommandHandler> handler;
    SessionId nextId = 1;
};

TEST_F(CommandHandlerTest, LoginSendsTheOwnRecordThenTheAnswerThenTheAddresses)
{
    // alice is session 1 and her seeded user id is 1001, so the ports expected below are 40001 for
    // her own address and 30001 for the relay.
    SessionId alice = SignIn("alice");
    auto got = Take(alice);
    ASSERT_EQ(Cmds(got), (std::vector<std::string>{"VUD_IM LOCAL_USER_INFO", "VUD_IM LOGIN", "VUD_IM LOCAL_NAT_ADDR",
                                                   "VUD_IM MCU_ITEM", "VUD_IM GET_IPINFO"}));
    // The location of the seed (none given: "本机", in GBK on the wire).
    EXPECT_EQ(got[4].GetAttrib("ipinfo"), "\xb1\xbe\xbb\xfa");
    EXPECT_EQ(got[4].GetFromUID(), 1001u);
    EXPECT_EQ(got[0].GetAttribUL("userid"), 1001u);
    EXPECT_EQ(got[0].GetAttrib("username"), "alice");
    EXPECT_EQ(got[0].GetAttribUC("status"), 1);
    EXPECT_EQ(got[0].GetString().find("password"), std::string::npos) << "the server holds only hashes";
    EXPECT_EQ(got[1].GetAttribUS("ret"), 0);
    EXPECT_EQ(got[1].GetFromUID(), 1001u);
    EXPECT_EQ(got[2].GetAttribUL("natip"), 0x7F000001u);
    EXPECT_EQ(got[2].GetAttribUS("natport"), 40000 + alice);
    EXPECT_EQ(got[3].GetAttrib("ip0"), "127.0.0.1");
    EXPECT_EQ(got[3].GetAttrib("ip2"), "127.0.0.1");
    EXPECT_EQ(got[3].GetAttribUS("port"), 30000 + alice) << "the session's own relay endpoint";
    EXPECT_TRUE(sender.opened.count(alice));
    EXPECT_FALSE(sender.closed.count(alice));
}

TEST_F(CommandHandlerTest, ReversedOrderScriptSendsTheAnswerFirst)
{
    // The handler was already built in SetUp, so this works because it reads the script at login
    // time.
    script.loginBeforeUserInfo = true;
    auto got = Take(SignIn("bob"));
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].GetCmd(), "LOGIN");
    EXPECT_EQ(got[1].GetCmd(), "LOCAL_USER_INFO");
}

struct Refusal {
    const char* name;
    const char* user;
    const char* password;
    const char* domain;
    std::uint16_t code;
};

class LoginRefusals : public CommandHandlerTest, public ::testing::WithParamInterface<Refusal> {};

// A refused login gets one packet, with 0 in place of a user id, and the connection is closed. No
// session counts as signed in afterwards, even where the user name was a real one.
TEST_P(LoginRefusals, AnswerWithTheCodeAndClose)
{
    SessionId id = Connect();
    handler->OnPacket(id, MakeLogin(GetParam().user, GetParam().password, GetParam().domain));
    auto got = Take(id);
    ASSERT_EQ(Cmds(got), std::vector<std::string>{"VUD_IM LOGIN"});
    EXPECT_EQ(got[0].GetAttribUS("ret"), GetParam().code);
    EXPECT_EQ(got[0].GetFromUID(), 0u);
    EXPECT_TRUE(sender.closed.count(id));
    EXPECT_EQ(handler->Sessions().SignedInCount(), 0u);
    const std::string password = GetParam().password;
    for (const std::string& line : logLines) {
        // An empty password is skipped because find with an empty text succeeds at position 0 of
        // any line, so the EmptyPassword case would fail whatever was logged.
        if (!password.empty()) {
            EXPECT_EQ(line.find(password), std::string::npos) << "a password reached the log: " << line;
        }
    }
}

// Each row has one thing wrong. WrongPassword uses bob's valid password to show that it is
// compared with alice's own, and both domain rows carry her right password, so code 6 can come
// from the domain alone.
INSTANTIATE_TEST_SUITE_P(Codes, LoginRefusals,
                         ::testing::Values(Refusal{"WrongPassword", "alice", "bob-demo", "demo", 4},
                                           Refusal{"EmptyPassword", "alice", "", "demo", 4},
                                           Refusal{"UnknownUser", "zed", "zed-demo", "demo", 3},
                                           Refusal{"UnknownDomain", "alice", "alice-demo", "elsewhere", 6},
                                           Refusal{"EmptyDomain", "alice", "alice-demo", "", 6}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(CommandHandlerTest, UserNamesCompareWithoutCase)
{
    auto got = Take(SignIn("ALICE", "alice-demo"));
    auto login = Find(got, "LOGIN");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->GetAttribUS("ret"), 0);
}

TEST_F(CommandHandlerTest, PacketsBeforeLoginGetNothing)
{
    SessionId id = Connect();
    // Six commands over five namespaces, each claiming to come from alice's id. Before a login the
    // claim counts for nothing: there is no answer, not even a refusal, and the connection stays
    // open so that the client may still sign in.
    const char* probes[][2] = {{"VUD_IM", "FETCH_FRIEND_LIST"},     {"VUD_IM", "MESSAGE"},
                               {"VUD_GROUP", "FETCH_GROUP_LIST"},   {"VUD_DEPART", "FETCH_DEPART_ITEM"},
                               {"VUD_VODOZAD", "GET_VODOZAD_LIST"}, {"VUD_C2N", "CONNECT"}};
    for (auto& probe : probes)
        Send(id, probe[0], probe[1], 1001, 1002);
    EXPECT_TRUE(Take(id).empty());
    EXPECT_FALSE(sender.closed.count(id));
}

TEST_F(CommandHandlerTest, SecondLoginKicksTheFirstSessionOut)
{
    SessionId first = SignIn("alice");
    Take(first);
    // The later login wins. The earlier session gets KICK_OUT as its one packet and is closed, and
    // the user id must then lead to the new session.
    SessionId second = SignIn("alice");
    EXPECT_EQ(Cmds(Take(first)), std::vector<std::string>{"VUD_IM KICK_OUT"});
    EXPECT_TRUE(sender.closed.count(first));
    auto got = Take(second);
    ASSERT_TRUE(Find(got, "LOGIN"));
    EXPECT_EQ(Find(got, "LOGIN")->GetAttribUS("ret"), 0) << "code 5 is never sent";
    EXPECT_EQ(handler->SessionOf(1001), second);
    // The kicked session's end does not sign the new one out.
    handler->OnDisconnected(first);
    EXPECT_EQ(handler->SessionOf(1001), second);
}

TEST_F(CommandHandlerTest, RelayedCommandsCarryTheSendersSignedInId)
{
    SessionId alice = SignIn("alice");
    SessionId bob = SignIn("bob");
    Take(alice);
    Take(bob);
    // One rule for six commands: bob gets exactly one packet, with the sender's id put right from
    // 1003 to 1001 and the command, receiver and msg unchanged.
    for (const char* cmd : {"MESSAGE", "USER_DATA", "PUT_AVCALL", "ACCEPT_AVCALL", "REJECT_AVCALL", "HANGUP_AVCALL"}) {
        // alice claims to be carol.
        Send(alice, "VUD_IM", cmd, 1003, 1002, {{"msg", "hi"}});
        auto got = Take(bob);
        ASSERT_EQ(got.size(), 1u) << cmd;
        EXPECT_EQ(got[0].GetCmd(), cmd);
        EXPECT_EQ(got[0].GetFromUID(), 1001u) << cmd;
        EXPECT_EQ(got[0].GetToUID(), 1002u);
        EXPECT_EQ(got[0].GetAttrib("msg"), "hi");
    }
}

// What one session window says to another passes the server as it was
// written, attributes and data block alike; only the sender and receiver
// are the server's.
TEST_F(CommandHandlerTest, MessagesAndUserDataAreRelayedUntouched)
{
    SessionId alice = SignIn("alice");
    SessionId bob = SignIn("bob");
    Take(alice);
    Take(bob);
    struct Row {
        const char* note;
        const char* cmd;
        std::vector<Attr> attrs;
        std::string block;
    };
    const std::string gbk = "\xc4\xe3\xba\xc3\xa3\xac\xbd\xf1\xcc\xec\xbf\xaa\xbb\xe1";  // 你好，今天开会
    // The texts mix GBK, UTF-8 and characters such as >, %, quotes and a backslash, which a server
    // that parsed, escaped or converted them would change. The last block begins with a zero byte,
    // so its length is given explicitly.
    const std::vector<Row> rows = {
        {"chat line with its font",
         "MESSAGE",
         {{"msg", gbk},
          {"fontface", "\xcb\xce\xcc\xe5"},
          {"fontsize", "9"},
          {"fontcolor", "255"},
          {"fontflags", "3"},
          {"time", "2024-05-01 08:00:00"}},
         ""},
        {"markup and wildcards", "MESSAGE", {{"msg", "<b>a > b</b> 100% a_b 'x' \\"}}, ""},
        {"automatic reply", "MESSAGE", {{"msgtype", "autoreply"}, {"msg", "\xe6\x88\x91\xe4\xb8\x8d\xe5\x9c\xa8"}}, ""},
        {"peer packet", "USER_DATA", {{"subcmd", "1"}, {"msgtype", "shake"}}, ""},
        {"file offer with a block",
         "USER_DATA",
         {{"subcmd", "2"}, {"filename", "a.txt"}},
         std::string("\x00\x01\xff>\x00end", 8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        CCmdPacket sent("VUD_IM", row.cmd, 1003, 1002);  // claims to come from carol
        for (const Attr& a : row.attrs)
            sent.PutAttrib(a.key, a.value);
        if (!row.block.empty())
            sent.PutAttribDT(row.block.data(), static_cast<std::uint32_t>(row.block.size()));
        handler->OnPacket(alice, sent);
        auto got = Take(bob);
        ASSERT_EQ(got.size(), 1u);
        // What should arrive is the sent packet with just the sender changed from 1003 to 1001.
        // Comparing the whole text form catches a lost, added or altered attribute without naming
        // them one by one; the block is compared on its own below.
        CCmdPacket expected(sent);
        expected.SetFromUID(1001);
        EXPECT_EQ(got[0].GetString(), expected.GetString());
        std::uint32_t len = 0;
        const char* block = got[0].GetAttribDT(len);
        // A missing block is taken as an empty string, so that it equals the row's empty block.
        EXPECT_EQ(block ? std::string(block, len) : std::string(), row.block);
    }
}

TEST_F(CommandHandlerTest, AMessageToOneselfComesBackToTheSendersSession)
{
    SessionId alice = SignIn("alice");
    SessionId bob = SignIn("bob");
    Take(alice);
    Take(bob);
    // alice claims to be bob: the echo still names her.
    Send(alice, "VUD_IM", "MESSAGE", 1002, 1001, {{"msg", "note"}});
    auto got = Take(alice);
    ASSERT_EQ(Cmds(got), std::vector<std::string>{"VUD_IM MESSAGE"});
    EXPECT_EQ(got[0].GetFromUID(), 1001u);
    EXPECT_EQ(got[0].GetToUID(), 1001u);
    EXPECT_EQ(got[0].GetAttrib("msg"), "note");
    EXPECT_TRUE(Take(bob).empty());
    // Nothing was kept as a leave word either.
    Send(alice, "VUD_IM", "FETCH_LEAVEWORD", 1001, 1001);
    EXPECT_TRUE(Take(alice).empty());
    // Calls and user data to oneself still have no receiver.
    for (const char* cmd : {"USER_DATA", "PUT_AVCALL", "HANGUP_AVCALL"}) {
        // Unlike MESSAGE these are dropped when sender and receiver are the same user: no echo and
        // no refusal, not even for PUT_AVCALL, which is answered with REJECT_AVCALL when the
        // receiver is off line.
        Send(alice, "VUD_IM", cmd, 1001, 1001, {{"msg", "hi"}});
        EXPECT_TRUE(Take(alice).empty()) << cmd;
    }
}

TEST_F(CommandHandlerTest, MessagesToAnOfflineUserWaitForTheNextLogin)
{
    // dave, 1004, is not signed in yet, so both lines are stored instead of relayed. His client
    // later pulls them one request at a time, and an answer removes the message it carries.
    SessionId alice = SignIn("alice");
    Send(alice, "VUD_IM", "MESSAGE", 1001, 1004, {{"msg", "first"}, {"fontsize", "9"}});
    Send(alice, "VUD_IM", "MESSAGE", 1001, 1004, {{"msg", "second"}});
    SessionId dave = SignIn("dave");
    Take(dave);
    Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
    auto got = Take(dave);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetCmd(), "FETCH_LEAVEWORD");
    EXPECT_EQ(got[0].GetFromUID(), 1001u);
    EXPECT_EQ(got[0].GetAttrib("msg"), "first");
    EXPECT_EQ(got[0].GetAttrib("fontsize"), "9");
    EXPECT_EQ(got[0].GetAttribUL("time"), 1700000000u);
    Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
    ASSERT_EQ(Take(dave).size(), 1u);
    Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
    EXPECT_TRUE(Take(dave).empty()) << "no answer ends the client's pull";
}

// Every attribute of a stored message comes back, one message per request,
// oldest first, and nothing at the end.
TEST_F(CommandHandlerTest, StoredMessagesComeBackWhole)
{
    SessionId alice = SignIn("alice");
    const std::vector<std::vector<Attr>> lines = {
        {{"msg", "\xbf\xaa\xbb\xe1"}, {"fontface", "\xcb\xce\xcc\xe5"}, {"fontsize", "12"}, {"fontcolor", "16711680"}},
        {{"msg", "a > b"}, {"fontflags", "7"}},
        {{"msg", std::string(60000, 'x')}},
    };
    for (const auto& attrs : lines)
        Send(alice, "VUD_IM", "MESSAGE", 1001, 1004, attrs);
    SessionId dave = SignIn("dave");
    Take(dave);
    for (const auto& attrs : lines) {
        // Requiring exactly one packet per request also proves the order, because its attributes
        // are compared with those of the line sent at the same place in the list.
        Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
        auto got = Take(dave);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].GetFromUID(), 1001u);
        for (const Attr& a : attrs)
            EXPECT_EQ(got[0].GetAttrib(a.key), a.value) << a.key;
    }
    Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
    EXPECT_TRUE(Take(dave).empty());
}

// One receiver's stored messages are capped: the rest are refused, logged
// once, until the receiver takes some.
TEST_F(CommandHandlerTest, StoredMessagesOfOneReceiverAreCapped)
{
    settings.maxLeaveWords = 3;
    SessionId alice = SignIn("alice");
    for (int i = 0; i < 6; ++i)
        Send(alice, "VUD_IM", "MESSAGE", 1001, 1004, {{"msg", "line " + std::to_string(i)}});
    // Another receiver has a limit of its own.
    Send(alice, "VUD_IM", "MESSAGE", 1001, 1006, {{"msg", "to frank"}});
    const std::string key = "refused VUD_IM MESSAGE receiver's stored messages at their limit";
    // OnceCount counts the refusals, 3 here, while the log itself must hold a single line about
    // them, which the loop below checks.
    EXPECT_EQ(log.OnceCount(key), 3u);
    int refusals = 0;
    for (const std::string& line : logLines)
        refusals += line.find("stored messages at their limit") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1);

    SessionId dave = SignIn("dave");
    Take(dave);
    Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
    auto first = Take(dave);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].GetAttrib("msg"), "line 0");
    // dave has to be off line again, or the next messages would be relayed to him rather than
    // stored.
    handler->OnDisconnected(dave);
    // One taken, one place free again.
    Send(alice, "VUD_IM", "MESSAGE", 1001, 1004, {{"msg", "late"}});
    Send(alice, "VUD_IM", "MESSAGE", 1001, 1004, {{"msg", "too late"}});
    dave = SignIn("dave");
    Take(dave);
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        Send(dave, "VUD_IM", "FETCH_LEAVEWORD", 1004, 1004);
        for (const CCmdPacket& p : Take(dave))
            texts.push_back(p.GetAttrib("msg"));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"line 1", "line 2", "late"}));
    SessionId frank = SignIn("frank");
    Take(frank);
    Send(frank, "VUD_IM", "FETCH_LEAVEWORD", 1006, 1006);
    auto franks = Take(frank);
    ASSERT_EQ(franks.size(), 1u);
    EXPECT_EQ(franks[0].GetAttrib("msg"), "to frank");
}

TEST_F(CommandHandlerTest, CallToAnOfflineUserIsRefusedInItsName)
{
    // carol, 1003, is not signed in. The server answers in her place with REJECT_AVCALL and with
    // 1003 as its sender, though no session of hers exists.
    SessionId alice = SignIn("alice");
    Take(alice);
    Send(alice, "VUD_IM", "PUT_AVCALL", 1001, 1003);
    auto got = Take(alice);
    ASSERT_EQ(Cmds(got), std::vector<std::string>{"VUD_IM REJECT_AVCALL"});
    EXPECT_EQ(got[0].GetFromUID(), 1003u);
}

TEST_F(CommandHandlerTest, PresenceReachesFriendsAndInvisibleShowsAsOffline)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    SessionId bob = SignIn("bob");
    auto seen = Take(alice);
    auto online = Find(seen, "UPDATE_USER_STATUS");
    ASSERT_TRUE(online);
    EXPECT_EQ(online->GetFromUID(), 1002u);
    EXPECT_EQ(online->GetAttribUC("status"), 1);

    // set is the status bob sends and friendSees the one alice is told; 4 is the invisible status,
    // shown to friends as 0.
    struct Step {
        std::uint8_t set;
        int friendSees;  // -1: nothing
    };
    // The second 4 follows a 0 already shown, so alice hears nothing: friends are told of changes
    // in what they may see, not of each command. Going from 4 to 1 then reaches her as bob coming
    // on line, so the order of the steps matters.
    for (Step step : {Step{2, 2}, Step{3, 3}, Step{4, 0}, Step{4, -1}, Step{1, 1}}) {
        Take(bob);
        Send(bob, "VUD_IM", "UPDATE_USER_STATUS", 1002, 1002, {{"status", std::to_string(step.set)}});
        auto own = Take(bob);
        auto echo = Find(own, "UPDATE_USER_STATUS");
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->GetAttribUC("status"), step.set);
        auto change = Find(Take(alice), "UPDATE_USER_STATUS");
        if (step.friendSees < 0) {
            EXPECT_FALSE(change);
        } else {
            ASSERT_TRUE(change) << int(step.set);
            EXPECT_EQ(change->GetAttribUC("status"), step.friendSees);
        }
    }
    // The friend list shows what friends may see.
    Send(bob, "VUD_IM", "UPDATE_USER_STATUS", 1002, 1002, {{"status", "4"}});
    Take(alice);
    Send(alice, "VUD_IM", "FETCH_FRIEND_LIST", 1001, 1001);
    auto list = Take(alice);
    for (const CCmdPacket& p : list) {
        if (p.GetCmd() == "USER_ITEM" && p.GetAttribUL("userid") == 1002) {
            EXPECT_EQ(p.GetAttribUC("status"), 0);
        }
    }
    EXPECT_EQ(list.back().GetCmd(), "FETCH_FRIEND_END");

    // bob becomes visible first; for alice an invisible friend is off line already, and losing the
    // connection would be no change to report.
    Send(bob, "VUD_IM", "UPDATE_USER_STATUS", 1002, 1002, {{"status", "1"}});
    Take(alice);
    handler->OnDisconnected(bob);
    auto offline = Find(Take(alice), "UPDATE_USER_STATUS");
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->GetAttribUC("status"), 0);
}

struct Registration {
    const char* name;
    const char* user;
    const char* password;
    const char* domain;
    const char* ret;
};

class Registrations : public CommandHandlerTest, public ::testing::WithParamInterface<Registration> {};

TEST_P(Registrations, AnswerWithTheWord)
{
    SessionId id = Connect();
    Send(id, "VUD_IM", "REG", 0, 0,
         {{"username", GetParam().user}, {"password", GetParam().password}, {"domain", GetParam().domain}});
    auto got = Take(id);
    ASSERT_EQ(Cmds(got), std::vector<std::string>{"VUD_IM REG"});
    EXPECT_EQ(got[0].GetAttrib("ret"), GetParam().ret);
    EXPECT_EQ(sender.closed.count(id) == 1, std::string(GetParam().ret) != "ok");
}

// Existing asks for Alice with a capital letter, which must clash with the seeded alice: names are
// compared without case here too. The control character row has a line break inside the name.
INSTANTIATE_TEST_SUITE_P(Words, Registrations,
                         ::testing::Values(Registration{"New", "newbie", "pw-123", "demo", "ok"},
                                           Registration{"Existing", "Alice", "pw-123", "demo", "exist"},
                                           Registration{"UnknownDomain", "newbie", "pw-123", "nowhere", "domain"},
                                           Registration{"EmptyPassword", "newbie", "", "demo", "invalid"},
                                           Registration{"ControlCharacter", "new\nbie", "pw", "demo", "invalid"}),
                         [](const ::testing::TestParamInfo<Registration>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CommandHandlerTest, RegisteredAccountSignsInOnTheSameConnection)
{
    SessionId id = Connect();
    Send(id, "VUD_IM", "REG", 0, 0, {{"username", "newbie"}, {"password", "pw-123"}, {"domain", "demo"}});
    handler->OnPacket(id, MakeLogin("newbie", "pw-123", "demo"));
    auto got = Take(id);
    auto login = Find(got, "LOGIN");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->GetAttribUS("ret"), 0);
    // Seeded ids run up to oscar's 1012, so an account made now must get a higher one.
    EXPECT_GT(login->GetFromUID(), 1012u);
}

TEST_F(CommandHandlerTest, FriendRequestAcceptedMakesFriendsBothWays)
{
    SessionId dave = SignIn("dave");
    SessionId erin = SignIn("erin");
    Take(dave);
    Take(erin);
    // The receiver is told with HAS_BULLETIN alone, without the text. Its client then fetches
    // bulletins one per request, and no reply means there are no more. Type 1 is the request; type
    // 2, checked below, is the acceptance that goes back.
    Send(dave, "VUD_IM", "ADD_FRIEND", 1004, 1005, {{"groupid", "0"}, {"message", "hello"}});
    EXPECT_EQ(Cmds(Take(erin)), std::vector<std::string>{"VUD_IM HAS_BULLETIN"});
    Send(erin, "VUD_IM", "FETCH_BULLETIN", 1005, 1005);
    auto bulletin = Take(erin);
    ASSERT_EQ(bulletin.size(), 1u);
    EXPECT_EQ(bulletin[0].GetAttribUC("type"), 1);
    EXPECT_EQ(bulletin[0].GetFromUID(), 1004u);
    EXPECT_EQ(bulletin[0].GetAttrib("msg"), "hello");
    EXPECT_EQ(bulletin[0].GetAttrib("fromusername"), "dave");
    Send(erin, "VUD_IM", "FETCH_BULLETIN", 1005, 1005);
    EXPECT_TRUE(Take(erin).empty());

    // Accepting a request that was never made changes nothing.
    Send(erin, "VUD_IM", "ACCEPT_FRIEND", 1005, 1010, {{"groupid", "0"}});
    EXPECT_FALSE(store.IsFriend(1005, 1010));

    Send(erin, "VUD_IM", "ACCEPT_FRIEND", 1005, 1004, {{"groupid", "0"}, {"message", "welcome"}});
    EXPECT_TRUE(store.IsFriend(1005, 1004));
    EXPECT_TRUE(store.IsFriend(1004, 1005));
    auto item = Find(Take(erin), "USER_ITEM");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetAttribUL("userid"), 1004u);
    auto daveGot = Take(dave);
    ASSERT_TRUE(Find(daveGot, "USER_ITEM"));
    ASSERT_TRUE(Find(daveGot, "HAS_BULLETIN"));
    Send(dave, "VUD_IM", "FETCH_BULLETIN", 1004, 1004);
    auto answer = Take(dave);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].GetAttribUC("type"), 2);

    // Deleting works in both directions at once. erin's packet names 1004, the user who did it, so
    // that her client knows which entry to remove.
    Send(dave, "VUD_IM", "DELETE_FRIEND", 1004, 1005);
    EXPECT_FALSE(store.IsFriend(1004, 1005));
    EXPECT_FALSE(store.IsFriend(1005, 1004));
    EXPECT_EQ(Find(Take(erin), "DELETE_FRIEND")->GetAttribUL("userid"), 1004u);
}

TEST_F(CommandHandlerTest, WorkGroupsAreManagedByCreatorAndManagersOnly)
{
    SessionId alice = SignIn("alice");  // creator of group 1
    SessionId bob = SignIn("bob");      // manager
    SessionId carol = SignIn("carol");  // normal member
    for (SessionId s : {alice, bob, carol})
        Take(s);

    Send(carol, "VUD_GROUP", "ADD_GROUP_MEMBER", 1003, 1003, {{"groupid", "1"}, {"userid", "1009"}});
    EXPECT_EQ(store.MemberType(1, 1009), "");
    // A manager may add members but not choose their rank: bob asks for manager and the store gets
    // normal. The other members are told, as carol's GROUP_MEMBER_ITEM shows.
    Send(bob, "VUD_GROUP", "ADD_GROUP_MEMBER", 1002, 1002,
         {{"groupid", "1"}, {"userid", "1009"}, {"membertype", "manager"}});
    EXPECT_EQ(store.MemberType(1, 1009), "normal") << "only the creator names managers";
    EXPECT_TRUE(Find(Take(carol), "GROUP_MEMBER_ITEM"));

    // A manager's rights end here: bob can neither delete the group nor, further down, remove its
    // creator. carol's attempt to raise herself to manager fails as well.
    Send(bob, "VUD_GROUP", "DELETE_GROUP", 1002, 1002, {{"groupid", "1"}});
    EXPECT_TRUE(store.FindGroup(1));
    Send(carol, "VUD_GROUP", "SET_MEMBER_TYPE", 1003, 1003,
         {{"groupid", "1"}, {"memberid", "1003"}, {"membertype", "manager"}});
    EXPECT_EQ(store.MemberType(1, 1003), "normal");
    Send(bob, "VUD_GROUP", "DELETE_GROUP_MEMBER", 1002, 1002, {{"groupid", "1"}, {"memberid", "1001"}});
    EXPECT_EQ(store.MemberType(1, 1001), "creator") << "nobody removes the creator";

    // carol claims alice's id, 1001, and the other two still see 1003. Taking their packets here
    // also empties their queues, so that the check for group 2 below cannot find this line again.
    Send(carol, "VUD_GROUP", "GROUP_MSG", 1001, 0, {{"groupid", "1"}, {"msg", "hi all"}});
    for (SessionId s : {alice, bob}) {
        auto msg = Find(Take(s), "GROUP_MSG");
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->GetFromUID(), 1003u);
    }
    Send(carol, "VUD_GROUP", "GROUP_MSG", 1003, 0, {{"groupid", "2"}, {"msg", "not mine"}});
    EXPECT_FALSE(Find(Take(alice), "GROUP_MSG")) << "only members write to a group";

    Send(alice, "VUD_GROUP", "DELETE_GROUP", 1001, 1001, {{"groupid", "1"}});
    EXPECT_FALSE(store.FindGroup(1));
    EXPECT_TRUE(Find(Take(carol), "DELETE_GROUP"));
}

TEST_F(CommandHandlerTest, JoinRequestGoesToTheCreatorAndItsAnswerBack)
{
    SessionId alice = SignIn("alice");
    SessionId heidi = SignIn("heidi");
    Take(alice);
    Take(heidi);
    // heidi, 1008, is not in group 1. Her request waits for the creator as a bulletin fetched
    // through VUD_GROUP and not VUD_IM, and it names the group so that the answer can be given for
    // the right one.
    Send(heidi, "VUD_GROUP", "APPLY_JOIN_GROUP", 1008, 1001, {{"groupid", "1"}, {"msg", "let me in"}});
    ASSERT_TRUE(Find(Take(alice), "HAS_BULLETIN"));
    Send(alice, "VUD_GROUP", "FETCH_BULLETIN", 1001, 1001);
    auto b = Take(alice);
    ASSERT_EQ(Cmds(b), std::vector<std::string>{"VUD_GROUP BULLETIN_ITEM"});
    EXPECT_EQ(b[0].GetAttribUC("type"), 4);
    EXPECT_EQ(b[0].GetAttribUL("groupid"), 1u);
    Send(alice, "VUD_GROUP", "ACCEPT_JOIN_GROUP", 1001, 1008, {{"groupid", "1"}, {"msg", "ok"}});
    EXPECT_EQ(store.MemberType(1, 1008), "normal");
    auto got = Take(heidi);
    EXPECT_TRUE(Find(got, "GROUP_ITEM"));
    EXPECT_TRUE(Find(got, "HAS_BULLETIN"));
}

TEST_F(CommandHandlerTest, DepartmentTreeAndMembers)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    // Department 0 asks for the top of the tree, here the single department 1; asking with 1 gives
    // the three departments below it.
    Send(alice, "VUD_DEPART", "FETCH_DEPART_ITEM", 1001, 1001, {{"departid", "0"}});
    auto top = Take(alice);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].GetAttribUL("departid"), 1u);
    EXPECT_EQ(top[0].GetAttribUC("valid"), 1);
    Send(alice, "VUD_DEPART", "FETCH_DEPART_ITEM", 1001, 1001, {{"departid", "1"}});
    EXPECT_EQ(Take(alice).size(), 3u);
    Send(alice, "VUD_DEPART", "FETCH_DEPART_MEMBER_ITEM", 1001, 1001, {{"departid", "2"}});
    auto members = Take(alice);
    // Department 2 has five seeded members, alice among them; she is the one signed in, so hers is
    // the single status 1.
    EXPECT_EQ(members.size(), 5u);
    for (const CCmdPacket& m : members) {
        EXPECT_EQ(m.GetAttribUL("departid"), 2u);
        EXPECT_EQ(m.GetAttribUC("status"), m.GetAttribUL("userid") == 1001 ? 1 : 0);
    }
    // A member of the organisation signing in is announced to it.
    SessionId ivan = SignIn("ivan");
    Take(ivan);
    // The notice names ivan's department, 4, while alice is in 2, so it is not limited to members
    // of the same department.
    auto note = Find(Take(alice), "UPDATE_MEMBER_STATUS");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetVud(), "VUD_DEPART");
    EXPECT_EQ(note->GetAttribUL("departid"), 4u);
}

// One attempt to enter a room. pass is left out of the packet when null, a different case from a
// wrong one, though both give errcode 1. In the cases below Board-demo differs from the real
// password by a capital letter, so passwords are compared with case, and the right password does
// not help somebody who is not a member (errcode 4).
struct JoinCase {
    const char* name;
    const char* user;
    std::uint32_t room;
    const char* pass;  // null: no attribute
    std::uint16_t errcode;
};

class RoomJoins : public CommandHandlerTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(RoomJoins, AreCheckedByTheServer)
{
    SessionId s = SignIn(GetParam().user);
    Take(s);
    std::vector<Attr> attrs{{"vodozadid", std::to_string(GetParam().room)}};
    if (GetParam().pass)
        attrs.push_back({"pass", GetParam().pass});
    Send(s, "VUD_VODOZAD", "JOIN_VODOZAD", 0, 0, attrs);
    auto answer = Find(Take(s), "JOIN_VODOZAD");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetAttribUS("errcode"), GetParam().errcode);
    // Refusals too name the own id, or the client never shows them.
    EXPECT_EQ(answer->GetAttribUL("memberid"), handler->Sessions().Find(s)->uid);
    // A refusal must also leave the session outside: roomId stays 0 unless the answer was errcode
    // 0.
    EXPECT_EQ(handler->Sessions().Find(s)->roomId, GetParam().errcode == 0 ? GetParam().room : 0u);
}

// Room 1 is public; room 2 ("board-demo") belongs to oscar with erin and
// heidi as members.
INSTANTIATE_TEST_SUITE_P(Cases, RoomJoins,
                         ::testing::Values(JoinCase{"PublicRoom", "mallory", 1, nullptr, 0},
                                           JoinCase{"NoSuchRoom", "alice", 9, nullptr, 2},
                                           JoinCase{"MemberWithoutPassword", "erin", 2, nullptr, 1},
                                           JoinCase{"MemberWrongPassword", "erin", 2, "Board-demo", 1},
                                           JoinCase{"MemberRightPassword", "erin", 2, "board-demo", 0},
                                           JoinCase{"CreatorNeedsNoPassword", "oscar", 2, nullptr, 0},
                                           JoinCase{"NotAMember", "mallory", 2, "board-demo", 4}),
                         [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST_F(CommandHandlerTest, OnlyTheCreatorOrHostChangesARoom)
{
    // erin, 1005, is a plain member of room 2 and tries four changes one by one; each is answered
    // with its own error code, 11, 24, 37 and 28, and the first is also checked against the store.
    SessionId erin = SignIn("erin");
    SessionId oscar = SignIn("oscar");
    Take(erin);
    Take(oscar);
    // This command names the room in vodozad, the other room commands below in vodozadid.
    Send(erin, "VUD_VODOZAD", "MODIFY_VODOZAD", 1005, 1005, {{"vodozad", "2"}, {"vodozadname", "mine"}});
    EXPECT_EQ(Find(Take(erin), "MODIFY_VODOZAD")->GetAttribUS("errcode"), 11);
    EXPECT_NE(store.FindRoom(2)->name, "mine");
    Send(erin, "VUD_VODOZAD", "DELETE_VODOZAD", 1005, 1005, {{"vodozadid", "2"}});
    EXPECT_EQ(Find(Take(erin), "DELETE_VODOZAD")->GetAttribUS("errcode"), 24);
    Send(erin, "VUD_VODOZAD", "ADD_VODOZAD_MEMBER", 1005, 1011, {{"vodozadid", "2"}});
    EXPECT_EQ(Find(Take(erin), "ADD_VODOZAD_MEMBER")->GetAttribUS("errcode"), 37);
    Send(erin, "VUD_VODOZAD", "DELETE_VODOZAD_MEMBER", 1005, 1005, {{"vodozadid", "2"}, {"userid", "1008"}});
    EXPECT_EQ(Find(Take(erin), "DELETE_VODOZAD_MEMBER")->GetAttribUS("errcode"), 28);

    Send(oscar, "VUD_VODOZAD", "MODIFY_VODOZAD", 1012, 1012,
         {{"vodozad", "2"}, {"vodozadname", "renamed"}, {"pass", "new-pass"}});
    // Success is a non-zero code as well, 8 for a change and 21 for a deletion, so a test for 0
    // would not do here.
    EXPECT_EQ(Find(Take(oscar), "MODIFY_VODOZAD")->GetAttribUS("errcode"), 8);
    auto seen = Find(Take(erin), "MODIFY_VODOZAD");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->GetFromUID(), 1012u);
    EXPECT_EQ(store.FindRoom(2)->pass, "new-pass");
    Send(oscar, "VUD_VODOZAD", "DELETE_VODOZAD", 1012, 1012, {{"vodozadid", "2"}});
    EXPECT_EQ(Find(Take(oscar), "DELETE_VODOZAD")->GetAttribUS("errcode"), 21);
    EXPECT_EQ(Find(Take(erin), "DELETE_VODOZAD")->GetAttribUS("errcode"), 21);
    EXPECT_FALSE(store.FindRoom(2));
}

// Room 2 ("board-demo", chair "chair-demo") is oscar's, with erin and heidi
// as members; room 1 is alice's public room, listed to everybody.
TEST_F(CommandHandlerTest, RoomPasswordsAreListedOnlyToTheRoomsCreatorAndHost)
{
    // Copies of the stored records, changed and written back. The listings below refer to these
    // same objects, so the expected names and passwords are the ones just stored.
    CRoom board = *store.FindRoom(2);
    board.lecture = 1008;  // heidi hosts it
    ASSERT_TRUE(store.UpdateRoom(board));
    CRoom open = *store.FindRoom(1);
    open.pass = "open-pass";
    open.hostpass = "open-chair";
    ASSERT_TRUE(store.UpdateRoom(open));
    struct Listing {
        const char* user;
        const CRoom& room;
        bool withPasswords;
    };
    const Listing listings[] = {
        {"oscar", board, true},    // creator
        {"heidi", board, true},    // host
        {"erin", board, false},    // plain member
        {"alice", open, true},     // creator of a public room
        {"mallory", open, false},  // a public room is listed to everybody
    };
    for (const Listing& l : listings) {
        SCOPED_TRACE(l.user);
        SessionId s = SignIn(l.user);
        Take(s);
        Send(s, "VUD_VODOZAD", "GET_VODOZAD_LIST", 0, 0);
        const std::vector<CCmdPacket> got = Take(s);
        std::optional<CCmdPacket> item;
        for (const CCmdPacket& p : got)
            if (p.GetCmd() == "VODOZAD_BASE_ITEM_LIST" && p.GetAttribUL("vodozad") == l.room.vodozadid)
                item = p;
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetAttrib("vodozadname"), l.room.name);
        // Everybody else learns only that the room has a password.
        EXPECT_EQ(item->GetAttrib("pass"), l.withPasswords ? l.room.pass : "*");
        EXPECT_EQ(item->GetAttrib("hostpass"), l.withPasswords ? l.room.hostpass : "");
        if (l.withPasswords)
            continue;
        // The passwords are searched for in every packet of the reply, not just in the room's
        // record, in case another one carries them along. An empty password would match anywhere,
        // so both rooms must have theirs set for this check.
        for (const CCmdPacket& p : got) {
            EXPECT_EQ(p.GetString().find(l.room.pass), std::string::npos) << p.GetString();
            EXPECT_EQ(p.GetString().find(l.room.hostpass), std::string::npos) << p.GetString();
        }
    }
}

TEST_F(CommandHandlerTest, AChangedRoomReachesPlainMembersWithoutItsPasswords)
{
    SessionId oscar = SignIn("oscar");
    SessionId erin = SignIn("erin");
    Take(oscar);
    Take(erin);
    // One change, two versions of the notice: oscar's has the new passwords in clear, erin's has
    // the star that says a password exists and an empty chair password.
    Send(oscar, "VUD_VODOZAD", "MODIFY_VODOZAD", 1012, 1012,
         {{"vodozad", "2"}, {"vodozadname", "renamed"}, {"pass", "new-pass"}, {"hostpass", "new-chair"}});
    auto own = Find(Take(oscar), "MODIFY_VODOZAD");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetAttribUS("errcode"), 8);
    EXPECT_EQ(own->GetAttrib("pass"), "new-pass");
    EXPECT_EQ(own->GetAttrib("hostpass"), "new-chair");
    auto seen = Find(Take(erin), "MODIFY_VODOZAD");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->GetAttribUS("errcode"), 8);
    EXPECT_EQ(seen->GetToUID(), 1005u);
    EXPECT_EQ(seen->GetAttrib("vodozadname"), "renamed");
    EXPECT_EQ(seen->GetAttrib("pass"), "*");
    EXPECT_EQ(seen->GetAttrib("hostpass"), "");
    EXPECT_EQ(seen->GetString().find("new-pass"), std::string::npos);
}

TEST_F(CommandHandlerTest, InvitationLetsTheInviteeInWithoutThePassword)
{
    SessionId oscar = SignIn("oscar");
    SessionId mallory = SignIn("mallory");
    Send(oscar, "VUD_VODOZAD", "JOIN_VODOZAD", 1012, 1012, {{"vodozadid", "2"}});
    Take(oscar);
    Take(mallory);
    Send(oscar, "VUD_VODOZAD", "INVITE_MEMBER", 1012, 1011, {{"vodozadid", "2"}});
    auto invite = Find(Take(mallory), "INVITE_MEMBER");
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->GetFromUID(), 1012u);
    // mallory is no member and sends no password; after the invitation the acceptance is itself
    // the way in, and the server answers it with JOIN_VODOZAD as for an ordinary join. oscar hears
    // both the acceptance and the arrival.
    Send(mallory, "VUD_VODOZAD", "ACCEPT_INVITATION", 1011, 1012, {{"vodozadid", "2"}});
    auto joined = Find(Take(mallory), "JOIN_VODOZAD");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetAttribUS("errcode"), 0);
    auto host = Take(oscar);
    EXPECT_TRUE(Find(host, "ACCEPT_INVITATION"));
    EXPECT_EQ(Find(host, "JOIN_VODOZAD")->GetAttribUL("memberid"), 1011u);
    // Inside, commands of the running room reach the others with the
    // sender's id; LEAVE_VODOZAD tells them it left.
    Send(mallory, "VUD_VODOZAD", "VODOZAD_MESSAGE", 1012, 0, {{"vodozadid", "2"}, {"msg", "hello room"}});
    auto chat = Find(Take(oscar), "VODOZAD_MESSAGE");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->GetFromUID(), 1011u);
    handler->OnDisconnected(mallory);
    EXPECT_TRUE(Find(Take(oscar), "LEAVE_VODOZAD"));
}

// Inside room 1 (creator alice 1001, member bob 1002): the server stamps
// chat lines with its time, lets a private line through only in free
// discussion or from a manager, and passes co-browsing commands only from
// managers and members given co-browsing control.
TEST_F(CommandHandlerTest, InsideARoomChatAndCoBrowsingFollowTheRoomsRights)
{
    SessionId alice = SignIn("alice");
    SessionId bob = SignIn("bob");
    SessionId carol = SignIn("carol");
    for (SessionId id : {alice, bob, carol})
        Send(id, "VUD_VODOZAD", "JOIN_VODOZAD", 0, 0, {{"vodozadid", "1"}});
    Take(alice);
    Take(bob);
    Take(carol);
    // Empties the session's queue and keeps the chat and co-browsing packets as sender, text and
    // time. These packets carry either msg or url, so the two can be joined; a co-browsing line
    // has no time and therefore ends in a blank.
    auto chats = [&](SessionId id) {
        std::vector<std::string> out;
        for (const CCmdPacket& p : Take(id))
            if (p.GetCmd() == "VODOZAD_MESSAGE" || p.GetAttrib("subcmd") == "COMMAND_IESYNC_DATA")
                out.push_back(std::to_string(p.GetFromUID()) + " " + p.GetAttrib("msg") + p.GetAttrib("url") + " " +
                              p.GetAttrib("time"));
        return out;
    };
    using Lines = std::vector<std::string>;

    // The client's own time, 5, must be replaced by the server's clock.
    Send(alice, "VUD_VODOZAD", "VODOZAD_MESSAGE", 1001, 0, {{"vodozadid", "1"}, {"msg", "all"}, {"time", "5"}});
    EXPECT_EQ(chats(bob), Lines{"1001 all 1700000000"});
    EXPECT_EQ(chats(carol), Lines{"1001 all 1700000000"});

    // Chat mode 0: bob's private line is refused, alice's passes.
    Send(bob, "VUD_VODOZAD", "VODOZAD_MESSAGE", 1002, 1001, {{"vodozadid", "1"}, {"msg", "psst"}});
    EXPECT_TRUE(chats(alice).empty());
    Send(alice, "VUD_VODOZAD", "VODOZAD_MESSAGE", 1001, 1002, {{"vodozadid", "1"}, {"msg", "chair"}});
    EXPECT_EQ(chats(bob), Lines{"1001 chair 1700000000"});
    // bob may not open free discussion; alice may.
    Send(bob, "VUD_VODOZAD", "SET_CHAT_MODE", 1002, 1002, {{"chatmode", "1"}});
    // bob's attempt to change the mode had no effect, so the same private line is refused again.
    // After alice sets the mode to 1 it passes, still to its one receiver: carol sees nothing.
    Send(bob, "VUD_VODOZAD", "VODOZAD_MESSAGE", 1002, 1001, {{"vodozadid", "1"}, {"msg", "psst"}});
    EXPECT_TRUE(chats(alice).empty());
    Send(alice, "VUD_VODOZAD", "SET_CHAT_MODE", 1001, 1001, {{"chatmode", "1"}});
    Send(bob, "VUD_VODOZAD", "VODOZAD_MESSAGE", 1002, 1001, {{"vodozadid", "1"}, {"msg", "psst"}});
    EXPECT_EQ(chats(alice), Lines{"1002 psst 1700000000"});
    EXPECT_TRUE(chats(carol).empty());

    const std::vector<Attr> browse{{"vodozadid", "1"},
                                   {"subcmd", "COMMAND_IESYNC_DATA"},
                                   {"iesync_cmd", "0"},
                                   {"numberindex", "7"},
                                   {"url", "http://a.test/"}};
    Send(alice, "VUD_VODOZAD", "USER_DATA", 1001, 0, browse);
    EXPECT_EQ(chats(bob), Lines{"1001 http://a.test/ "});
    EXPECT_EQ(chats(carol), Lines{"1001 http://a.test/ "});
    // bob without control, and bob granting it to himself: refused.
    Send(bob, "VUD_VODOZAD", "USER_DATA", 1002, 0, browse);
    // The grant is worth nothing from bob himself, so the co-browsing packet sent after it is
    // dropped like the one before; the two empty lists cover both.
    Send(bob, "VUD_VODOZAD", "USER_DATA", 1002, 0, {{"vodozadid", "1"}, {"subcmd", "CTL_IE"}, {"memberid", "1002"}});
    Send(bob, "VUD_VODOZAD", "USER_DATA", 1002, 0, browse);
    EXPECT_TRUE(chats(alice).empty());
    EXPECT_TRUE(chats(carol).empty());
    // Given control by alice he leads; withdrawn, he no longer does.
    Send(alice, "VUD_VODOZAD", "USER_DATA", 1001, 0, {{"vodozadid", "1"}, {"subcmd", "CTL_IE"}, {"memberid", "1002"}});
    Send(bob, "VUD_VODOZAD", "USER_DATA", 1002, 0, browse);
    EXPECT_EQ(chats(carol), Lines{"1002 http://a.test/ "});
    Send(alice, "VUD_VODOZAD", "USER_DATA", 1001, 0,
         {{"vodozadid", "1"}, {"subcmd", "NO_CTL_IE"}, {"memberid", "1002"}});
    Send(bob, "VUD_VODOZAD", "USER_DATA", 1002, 0, browse);
    EXPECT_TRUE(chats(carol).empty());
    // Other user data still passes from anyone.
    Send(bob, "VUD_VODOZAD", "USER_DATA", 1002, 0, {{"vodozadid", "1"}, {"subcmd", "COMMAND_WB_ACK"}});
    auto got = Take(carol);
    // chats emptied carol's queue just before, control packets included, so the packet found here
    // is bob's last one and nothing else.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetAttrib("subcmd"), "COMMAND_WB_ACK");
}

TEST_F(CommandHandlerTest, AnInvitationCannotBeAcceptedTwiceOrForged)
{
    // The acceptance names the real creator and room, 1012 and 2, but no invitation was sent. It
    // is ignored without an answer, and the session stays outside with roomId 0.
    SessionId mallory = SignIn("mallory");
    Take(mallory);
    Send(mallory, "VUD_VODOZAD", "ACCEPT_INVITATION", 1011, 1012, {{"vodozadid", "2"}});
    EXPECT_TRUE(Take(mallory).empty());
    EXPECT_EQ(handler->Sessions().Find(mallory)->roomId, 0u);
}

// Every command of every table, sent with no attributes at all by a
// signed-in user, is handled without harm, and the server keeps serving.
struct TableCommand {
    std::string vud;
    std::string cmd;
};

// Asks the command classes for their own lists, so a command added to one of them is tested
// without a change here. googletest calls this before any fixture exists, which is why it relies
// on static functions.
std::vector<TableCommand> AllTableCommands()
{
    std::vector<TableCommand> out;
    for (const std::string& c : CImCommands::Commands())
        out.push_back({"VUD_IM", c});
    for (const std::string& c : COfflineFileCommands::ImCommands())
        out.push_back({"VUD_IM", c});
    for (const std::string& c : COfflineFileCommands::UploadCommands())
        out.push_back({"VUD_FS_IM", c});
    for (const std::string& c : CGroupCommands::Commands())
        out.push_back({"VUD_GROUP", c});
    for (const std::string& c : CDepartCommands::Commands())
        out.push_back({"VUD_DEPART", c});
    for (const std::string& c : CVodozadCommands::Commands())
        out.push_back({"VUD_VODOZAD", c});
    return out;
}

class EveryCommand : public CommandHandlerTest, public ::testing::WithParamInterface<TableCommand> {};

TEST_P(EveryCommand, WithoutAttributesDoesNoHarm)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    // A command is tried in three shapes: no ids at all, the user's own id, and then a receiver
    // that does not exist with extreme numbers: the largest 32-bit group id, a negative room id
    // and a member count of 100000 with no members behind it.
    handler->OnPacket(alice, CCmdPacket(GetParam().vud, GetParam().cmd, 0, 0));
    handler->OnPacket(alice, CCmdPacket(GetParam().vud, GetParam().cmd, 1001, 1001));
    Send(alice, GetParam().vud.c_str(), GetParam().cmd.c_str(), 1001, 4000000000u,
         {{"groupid", "4294967295"}, {"vodozadid", "-1"}, {"membercount", "100000"}});
    EXPECT_FALSE(sender.closed.count(alice));
    Take(alice);
    // An ordinary request afterwards shows that the server still answers, and its 12 that the
    // command left the number of users as seeded.
    Send(alice, "VUD_IM", "TOTAL_COUNT", 1001, 1001);
    auto got = Take(alice);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetAttribUL("total"), 12u);
}

INSTANTIATE_TEST_SUITE_P(Tables, EveryCommand, ::testing::ValuesIn(AllTableCommands()),
                         [](const ::testing::TestParamInfo<TableCommand>& info) {
                             // Drops the leading VUD_, so VUD_FS_IM with UPLOAD_DATA gives
                             // FS_IM_UPLOAD_DATA. Keeping the namespace in the name tells apart
                             // equal commands of two namespaces.
                             return info.param.vud.substr(4) + "_" + info.param.cmd;
                         });

TEST_F(CommandHandlerTest, UnknownNamespacesAndCommandsAreLoggedOnce)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    // Three rounds of two unknown packets: each counter reaches 3 but the log gets one line per
    // kind, 2 in total. Without that a client repeating itself would fill the log.
    for (int i = 0; i < 3; ++i) {
        Send(alice, "VUD_NOWHERE", "ANYTHING", 1001, 1001);
        Send(alice, "VUD_IM", "NO_SUCH_COMMAND", 1001, 1001);
    }
    EXPECT_TRUE(Take(alice).empty());
    EXPECT_EQ(log.OnceCount("namespace VUD_NOWHERE"), 3u);
    EXPECT_EQ(log.OnceCount("command VUD_IM NO_SUCH_COMMAND"), 3u);
    int lines = 0;
    for (const std::string& line : logLines)
        lines += line.find("VUD_NOWHERE") != std::string::npos || line.find("NO_SUCH_COMMAND") != std::string::npos;
    EXPECT_EQ(lines, 2);
}

TEST_F(CommandHandlerTest, PictureIsSentOnlyWhenTheCachedOneDiffers)
{
    SessionId alice = SignIn("alice");
    SessionId bob = SignIn("bob");
    Take(alice);
    Take(bob);
    // The bytes are i * 7 modulo 256, the first of them zero, so the picture must be handled by
    // its length and not as text.
    std::string picture(2000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    const std::string block = GifBlock(picture);
    CCmdPacket upload("VUD_IM", "UPLOAD_PICTURE", 1001, 1001);
    upload.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));
    handler->OnPacket(alice, upload);
    // An empty imgmd5 says that bob has no cached copy, so the block is sent. With the fingerprint
    // of the current block the server stays silent, which is its answer for an unchanged picture
    // and not an error.
    Send(bob, "VUD_IM", "GET_PICTURE", 1002, 1002, {{"userid", "1001"}, {"imgmd5", ""}});
    auto got = Take(bob);
    ASSERT_EQ(got.size(), 1u);
    std::uint32_t len = 0;
    const char* data = got[0].GetAttribDT(len);
    ASSERT_EQ(std::string(data, len), block);
    Send(bob, "VUD_IM", "GET_PICTURE", 1002, 1002, {{"userid", "1001"}, {"imgmd5", PictureFingerprint(block)}});
    EXPECT_TRUE(Take(bob).empty());
}

// The digest starts in the middle of the block. For ten characters that is index 5 to the end; for
// the 4000 characters below it is index 2000 to 2511, so a change at index 0 goes unnoticed.
// Client and server must compute it alike, or a cached picture would never match.
TEST(PictureFingerprint, DigestsTheMiddleOfTheBlock)
{
    // MD5 of bytes 5..9 of "0123456789", i.e. of "56789".
    EXPECT_EQ(PictureFingerprint("0123456789"), "099ebea48ea9666a7da2177267983138");
    std::string big(4000, 'a');
    std::string other = big;
    other[0] = 'b';  // outside the 512 bytes from the middle
    EXPECT_EQ(PictureFingerprint(big), PictureFingerprint(other));
}

}  // namespace

namespace {

TEST_F(CommandHandlerTest, TextsLongerThanTheServerKeepsAreNotStoredNorPassedOn)
{
    SessionId dave = SignIn("dave");
    SessionId erin = SignIn("erin");
    Take(dave);
    Take(erin);
    // A friend request's text reaches the receiver only within its length.
    Send(dave, "VUD_IM", "ADD_FRIEND", 1004, 1005, {{"message", std::string(513, 'h')}});
    EXPECT_TRUE(Take(erin).empty());
    Send(dave, "VUD_IM", "ADD_FRIEND", 1004, 1005, {{"message", std::string(512, 'h')}});
    EXPECT_EQ(Cmds(Take(erin)), std::vector<std::string>{"VUD_IM HAS_BULLETIN"});
    // A memo is kept whole or not at all.
    Send(dave, "VUD_IM", "SET_MEMO", 1004, 1005, {{"musermemo", std::string(4000, 'm')}});
    // The refusal shows on reading the memo back: GET_MEMO answers with an empty text, so the 4000
    // characters were not cut down to a shorter memo.
    Send(dave, "VUD_IM", "GET_MEMO", 1004, 1005);
    auto memo = Find(Take(dave), "GET_MEMO");
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->GetAttrib("musermemo"), "");
    // Rooms: name and subject of 100 characters, passwords of 50.
    for (const auto& [attribute, limit] : std::vector<std::pair<const char*, std::size_t>>{
             {"vodozadname", 200}, {"vodozadtitle", 200}, {"pass", 100}, {"hostpass", 100}}) {
        // Lengths are in bytes, two for a Chinese character in GBK, so 100 characters allow 200.
        // Each limit is tried exactly and one over: a name of 200 bytes gives errcode 31, one of
        // 201 gives 32.
        for (std::size_t length : {limit, limit + 1}) {
            CCmdPacket add("VUD_VODOZAD", "ADD_VODOZAD", 1004, 1004);
            add.PutAttrib("vodozadname", "room");
            add.PutAttrib(attribute, std::string(length, 'r'));
            handler->OnPacket(dave, add);
            auto answer = Find(Take(dave), "ADD_VODOZAD");
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->GetAttribUS("errcode"), length == limit ? 31 : 32) << attribute << " " << length;
        }
    }
}

// Slow work that runs only when the test says, as the hash workers would
// later; meanwhile the session must hold its further packets.
class CQueuedWork : public ISlowWork {
public:
    // Keeps the job instead of running it and notes the delay without waiting for it, so the test
    // reads the growing wait from delays rather than from a clock.
    void Run(std::uint32_t delayMs, std::function<void()> work, std::function<void()> done) override
    {
        delays.push_back(delayMs);
        jobs.emplace_back(std::move(work), std::move(done));
    }
    void RunAll()
    {
        // The list is taken out first: a done that queues new work then appends to the emptied
        // jobs without disturbing the loop, and that work waits for the next RunAll.
        auto all = std::move(jobs);
        jobs.clear();
        for (auto& [work, done] : all) {
            work();
            done();
        }
    }
    std::vector<std::uint32_t> delays;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

class CHoldingSender : public CRecordingSender {
public:
    void HoldSession(SessionId id) override { events.push_back("hold " + std::to_string(id)); }
    void ResumeSession(SessionId id) override { events.push_back("resume " + std::to_string(id)); }
    void SessionSignedIn(SessionId id) override { events.push_back("signed in " + std::to_string(id)); }
    std::vector<std::string> events;
};

TEST_F(CommandHandlerTest, SignInIsCheckedAsSlowWorkWhileTheSessionIsHeld)
{
    CQueuedWork slow;
    CHoldingSender holding;
    settings.loginFailuresPerAccount = 2;
    CCommandHandler h(
        store, holding, log, settings, script, [] { return 1700000000u; }, &slow);
    h.OnConnected(1, 0x7F000001, 1);
    h.OnPacket(1, MakeLogin("alice", "alice-demo", "demo"));
    EXPECT_EQ(holding.events, std::vector<std::string>{"hold 1"});
    EXPECT_TRUE(holding.sent[1].empty()) << "no answer before the hash is checked";
    slow.RunAll();
    EXPECT_EQ(holding.events, (std::vector<std::string>{"hold 1", "resume 1", "signed in 1"}));
    ASSERT_TRUE(Find(holding.sent[1], "LOGIN"));
    EXPECT_EQ(Find(holding.sent[1], "LOGIN")->GetAttribUS("ret"), 0);

    // Wrong passwords: past the free failures each attempt waits longer.
    for (SessionId id = 2; id < 6; ++id) {
        h.OnConnected(id, 0x7F000002, static_cast<std::uint16_t>(id));
        h.OnPacket(id, MakeLogin("bob", "wrong", "demo"));
        slow.RunAll();
        EXPECT_EQ(Find(holding.sent[id], "LOGIN")->GetAttribUS("ret"), 4);
    }
    // The first 0 is alice's login. The other four are bob's failed attempts in sessions 2 to 5:
    // with two free failures set above, the first two wait 0 ms, the third 1000 and the fourth
    // 2000.
    EXPECT_EQ(slow.delays, (std::vector<std::uint32_t>{0, 0, 0, 1000, 2000}));
    // A session that closed while its attempt was checked gets nothing.
    h.OnConnected(9, 0x7F000003, 9);
    // The login is queued but its connection ends before RunAll. The check still runs, so done has
    // to find that session 9 is gone: nothing may be sent to it, and carol must not count as
    // signed in, which SessionOf shows as 0.
    h.OnPacket(9, MakeLogin("carol", "carol-demo", "demo"));
    h.OnDisconnected(9);
    slow.RunAll();
    EXPECT_TRUE(holding.sent[9].empty());
    EXPECT_EQ(h.SessionOf(1003), 0u);
}

}  // namespace

namespace {

// The office cabinet: alice leaves files for users who are off line.
class OfflineFileTest : public CommandHandlerTest {
protected:
    static std::string Le(std::uint32_t v)
    {
        // Low byte first, whatever the machine's own order: 4096 becomes the bytes 00 10 00 00.
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }
    static std::uint32_t ReadLe(const char* p)
    {
        // Read as unsigned char, because a byte of 0x80 or more in a signed char would spread its
        // sign over the result. The top byte is widened before its shift by 24, which could
        // overflow an int.
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    }
    // The server's block request in a reply: offset and length.
    static std::pair<std::uint32_t, std::uint32_t> Request(const CCmdPacket& reply)
    {
        std::uint32_t len = 0;
        const char* data = reply.GetAttribDT(len);
        // A reply that is not an 8-byte request gives a pair of 0xFFFFFFFF, which equals no offset
        // and length that the tests expect.
        if (!data || len != 8)
            return {~0u, ~0u};
        return {ReadLe(data), ReadLe(data + 4)};
    }
    void UploadReq(SessionId id, const std::string& name, std::uint32_t length, std::uint32_t dstid,
                   std::uint32_t userid = 1001)
    {
        CCmdPacket p("VUD_FS_IM", "UPLOAD_REQ", userid, userid);
        p.PutAttrib("filename", name);
        p.PutAttribUL("filelength", length);
        p.PutAttribUL("userid", userid);
        p.PutAttribUL("dstid", dstid);
        handler->OnPacket(id, p);
    }
    // Sends one block: offset, length and then the bytes, both numbers little-endian. Building it
    // is left to the caller so that a test can also send one whose header does not fit its
    // content.
    void Block(SessionId id, const std::string& name, const std::string& block, std::uint32_t userid = 1001)
    {
        CCmdPacket p("VUD_FS_IM", "UPLOAD_DATA", userid, userid);
        p.PutAttrib("filename", name);
        p.PutAttribUL("userid", userid);
        p.PutAttribUL("dstid", 1002);
        p.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));
        handler->OnPacket(id, p);
    }
    // Answers every request from file until the server has it all; the
    // commands the server sent, in order.
    std::vector<std::string> Serve(SessionId id, const std::string& name, const std::string& file)
    {
        std::vector<std::string> seen;
        // The server drives the upload: it asks for a block, gets it and asks for the next until
        // it sends something else. The loop ends when there is no further reply; the guard stops
        // it after 1000 rounds should the server keep asking.
        for (int guard = 0; guard < 1000; ++guard) {
            auto got = Take(id);
            if (got.empty())
                break;
            for (const CCmdPacket& reply : got) {
                seen.push_back(reply.GetCmd());
                EXPECT_EQ(reply.GetAttrib("filename"), name);
                EXPECT_EQ(reply.GetAttribUL("dstid"), 1002u);
                if (reply.GetCmd() != "UPLOAD_DATA")
                    continue;
                auto [offset, length] = Request(reply);
                EXPECT_LE(length, 4096u);
                EXPECT_LE(std::size_t(offset) + length, file.size());
                Block(id, name, Le(offset) + Le(length) + file.substr(offset, length));
            }
        }
        return seen;
    }
    void Announce(SessionId id, const char* cmd, std::uint32_t to, const std::string& name, std::uint32_t size,
                  const std::vector<std::uint32_t>& members = {})
    {
        CCmdPacket p("VUD_IM", cmd, 1001, to);
        p.PutAttrib("filename", name);
        p.PutAttribUL("filesize", size);
        p.PutAttrib("msg", "请查收");
        p.PutAttribUC("flag", 0);
        // Without members the receiver is to; otherwise they go out as membercount and memberid0,
        // memberid1 and so on, in the order given, repeats included.
        if (!members.empty()) {
            p.PutAttribUL("membercount", static_cast<std::uint32_t>(members.size()));
            for (std::size_t i = 0; i < members.size(); ++i)
                p.PutAttribUL("memberid" + std::to_string(i), members[i]);
        }
        handler->OnPacket(id, p);
    }
    static std::string Pattern(std::size_t n)
    {
        // i * 131 modulo 256 alone repeats every 256 bytes, which would make full blocks of 4096
        // bytes equal. Adding i / 4096 shifts each one: byte 0 is 0 and byte 4096 is 1, so a block
        // kept twice or in the wrong place shows up.
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
        return s;
    }
};

TEST_F(OfflineFileTest, AnUploadIsPulledBlockByBlockKeptAndNoticedOnceToTheReceiver)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    // Sizes around the block limit: nothing, one byte, one full block, and three blocks with 5
    // bytes over. The expected number of requests is the size over 4096, rounded up: (12293 +
    // 4095) / 4096 is 4, and 0 bytes need none, so that upload ends at once with UPLOAD_OVER.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(3 * 4096 + 5)}) {
        const std::string name = "报告" + std::to_string(size) + ".doc";
        const std::string file = Pattern(size);
        UploadReq(alice, name, static_cast<std::uint32_t>(size), 1002);
        auto seen = Serve(alice, name, file);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), "UPLOAD_OVER") << size;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "UPLOAD_DATA"), long((size + 4095) / 4096)) << size;
        // The upload alone makes no notice; the announcement ties the finished file to its
        // receiver.
        Announce(alice, "ADD_OFFLINE_FILE", 1002, name, static_cast<std::uint32_t>(size));
    }
    auto kept = store.OfflineNotices(1002);
    ASSERT_EQ(kept.size(), 4u);
    std::string bytes;
    // Notices come in the order they were announced, so index 3 is the largest file; comparing its
    // bytes checks that the four blocks were put together in the right places.
    ASSERT_TRUE(store.GetOfflineFile(kept[3].fileid, bytes));
    EXPECT_EQ(bytes, Pattern(3 * 4096 + 5));

    // bob signs in later and pulls one notice per request; then silence.
    SessionId bob = SignIn("bob");
    Take(bob);
    std::vector<std::string> names;
    // Six requests for four notices: the last two must bring nothing, as a fifth entry would spoil
    // the list compared below.
    for (int i = 0; i < 6; ++i) {
        Send(bob, "VUD_IM", "GET_OFFLINE_FILE", 1002, 0);
        for (const CCmdPacket& notice : Take(bob)) {
            EXPECT_EQ(notice.GetCmd(), "GET_OFFLINE_FILE");
            EXPECT_EQ(notice.GetFromUID(), 1001u);
            EXPECT_EQ(notice.GetAttribUL("time"), 1700000000u);
            EXPECT_EQ(notice.GetAttrib("depart"), store.FindDepart(2)->name);
            EXPECT_EQ(notice.GetAttrib("msg"), "请查收");
            EXPECT_EQ(notice.GetAttribUC("flag"), 0u);
            names.push_back(notice.GetAttrib("filename") + ":" + std::to_string(notice.GetAttribUL("filesize")));
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"报告0.doc:0", "报告1.doc:1", "报告4096.doc:4096", "报告12293.doc:12293"}));
    // Nobody else was told.
    SessionId carol = SignIn("carol");
    Take(carol);
    Send(carol, "VUD_IM", "GET_OFFLINE_FILE", 1003, 0);
    EXPECT_TRUE(Take(carol).empty());
}

TEST_F(OfflineFileTest, AGroupFileIsNoticedToEveryReceiverOnce)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    const std::string file = Pattern(5000);
    UploadReq(alice, "plan.txt", 5000, 1002);
    // Serve answers two requests, for 4096 and 904 bytes, before the server says UPLOAD_OVER.
    ASSERT_EQ(Serve(alice, "plan.txt", file).back(), "UPLOAD_OVER");
    // Two extra receivers, the peer last; a repeated and an unknown id count once and not at all.
    Announce(alice, "ADD_GROUP_FILE", 0, "plan.txt", 5000, {1003, 1004, 1003, 4000000, 1002});
    for (std::uint32_t uid : {1002u, 1003u, 1004u}) {
        auto kept = store.OfflineNotices(uid);
        ASSERT_EQ(kept.size(), 1u) << uid;
        EXPECT_EQ(kept[0].filename, "plan.txt");
        EXPECT_EQ(kept[0].fromuid, 1001u);
    }
    // Both notices point to one stored file, so its bytes are shared by the receivers.
    EXPECT_EQ(store.OfflineNotices(1003)[0].fileid, store.OfflineNotices(1002)[0].fileid);
    // The upload was used up: announcing it again keeps nothing more.
    Announce(alice, "ADD_OFFLINE_FILE", 1005, "plan.txt", 5000);
    // Name and size are the same, but a finished upload may be announced once; 1005 therefore gets
    // nothing.
    EXPECT_TRUE(store.OfflineNotices(1005).empty());
}

// Uploads the server ends with an "UPLOAD_REQ" answer and never keeps.
TEST_F(OfflineFileTest, RefusedUploadsAreEndedAndNeverKept)
{
    // One upload that has to fail. Without block the request itself is refused; with block the
    // request is accepted and the first block sent for it is the bad one.
    struct Case {
        const char* what;
        std::uint32_t length;
        std::uint32_t dstid;
        std::uint32_t userid;
        // The block sent for the first request (offset 0, 4096); empty: none.
        std::function<std::string(const std::string& file)> block;
    };
    auto head = [](std::uint32_t offset, std::uint32_t n) { return Le(offset) + Le(n); };
    // The first four fail on the request: one byte over 64 MiB, a user id other than alice's, a
    // receiver who does not exist, and alice herself. The other five fail on the first block,
    // which must start at offset 0, be neither empty nor longer than the 4096 bytes asked for, and
    // carry what it announces.
    const std::vector<Case> cases = {
        {"over the size setting", 64u * 1024u * 1024u + 1, 1002, 1001, nullptr},
        {"another user's id", 100, 1002, 1003, nullptr},
        {"an unknown receiver", 100, 4000000, 1001, nullptr},
        {"oneself as receiver", 100, 1001, 1001, nullptr},
        {"an offset not asked for", 8192, 1002, 1001,
         [&](const std::string& f) { return head(4096, 4096) + f.substr(0, 4096); }},
        {"more bytes announced than carried", 8192, 1002, 1001,
         [&](const std::string& f) { return head(0, 4096) + f.substr(0, 100); }},
        {"more bytes than asked for", 8192, 1002, 1001,
         [&](const std::string& f) { return head(0, 4097) + f.substr(0, 4097); }},
        {"a block under 8 bytes", 8192, 1002, 1001, [](const std::string&) { return std::string("\0\0\0", 3); }},
        {"an empty block", 8192, 1002, 1001, [&](const std::string&) { return head(0, 0); }},
    };
    SessionId alice = SignIn("alice");
    Take(alice);
    // The cases share one session and one file name, so a refused upload must leave nothing behind
    // that would spoil the next.
    for (const Case& c : cases) {
        const std::string file = Pattern(8192);
        UploadReq(alice, "x.bin", c.length, c.dstid, c.userid);
        auto got = Take(alice);
        if (c.block) {
            ASSERT_EQ(Cmds(got), (std::vector<std::string>{"VUD_FS_IM UPLOAD_DATA"})) << c.what;
            Block(alice, "x.bin", c.block(file));
            got = Take(alice);
        }
        ASSERT_EQ(Cmds(got), (std::vector<std::string>{"VUD_FS_IM UPLOAD_REQ"})) << c.what;
        EXPECT_EQ(got[0].GetAttrib("filename"), "x.bin") << c.what;
        // Nothing is left to answer or to announce.
        Block(alice, "x.bin", head(0, 4) + "abcd");
        EXPECT_TRUE(Take(alice).empty()) << c.what;
        Announce(alice, "ADD_OFFLINE_FILE", 1002, "x.bin", c.length);
        EXPECT_TRUE(store.OfflineNotices(1002).empty()) << c.what;
    }
}

TEST_F(OfflineFileTest, AStoppedOrAbandonedUploadIsDropped)
{
    SessionId alice = SignIn("alice");
    Take(alice);
    const std::string file = Pattern(9000);
    // 9000 bytes make three requests: 4096 at offset 0, 4096 at 4096 and the last 808 at 8192. The
    // Take that follows throws away the first of them.
    UploadReq(alice, "a.bin", 9000, 1002);
    Take(alice);
    Block(alice, "a.bin", Le(0) + Le(4096) + file.substr(0, 4096));
    ASSERT_EQ(Request(Take(alice).at(0)), (std::pair<std::uint32_t, std::uint32_t>{4096, 4096}));
    // A stop naming another user is not taken.
    CCmdPacket forged("VUD_FS_IM", "UPLOAD_STOP", 1001, 1001);
    forged.PutAttrib("filename", "a.bin");
    forged.PutAttribUL("userid", 1003);
    handler->OnPacket(alice, forged);
    Block(alice, "a.bin", Le(4096) + Le(4096) + file.substr(4096, 4096));
    // Being asked for the block at 8192 proves that the forged stop, which named 1003, changed
    // nothing.
    ASSERT_EQ(Request(Take(alice).at(0)), (std::pair<std::uint32_t, std::uint32_t>{8192, 808}));
    CCmdPacket stop("VUD_FS_IM", "UPLOAD_STOP", 1001, 1001);
    stop.PutAttrib("filename", "a.bin");
    stop.PutAttribUL("userid", 1001);
    handler->OnPacket(alice, stop);
    // This would have been the last block. After the real stop it gets no answer, and the
    // announcement finds no finished upload.
    Block(alice, "a.bin", Le(8192) + Le(808) + file.substr(8192));
    EXPECT_TRUE(Take(alice).empty());
    Announce(alice, "ADD_OFFLINE_FILE", 1002, "a.bin", 9000);
    EXPECT_TRUE(store.OfflineNotices(1002).empty());

    // A finished upload not announced before the connection ends is gone.
    UploadReq(alice, "b.bin", 10, 1002);
    ASSERT_EQ(Serve(alice, "b.bin", Pattern(10)).back(), "UPLOAD_OVER");
    // Until they are announced, the finished bytes belong to the session that sent them; the next
    // login of the same user starts without them.
    handler->OnDisconnected(alice);
    SessionId again = SignIn("alice");
    Take(again);
    Announce(again, "ADD_OFFLINE_FILE", 1002, "b.bin", 10);
    EXPECT_TRUE(store.OfflineNotices(1002).empty());
}

}  // namespace
