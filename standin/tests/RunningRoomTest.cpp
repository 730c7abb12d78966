// A running vodozad room on the stand-in, seen by raw clients signed in as
// the demo users: who may send what, where each command goes, what a late
// joiner is told, votes and the chair password.
#include <gtest/gtest.h>

#include <functional>

#include "standin/StandinHarness.h"

namespace {

// The ids the server gives the demo users. Tests also write them as text in attributes, such as
// "1002" for bob, so both forms have to change together.
constexpr std::uint32_t kAlice = 1001;  // creator of 研发周会
constexpr std::uint32_t kBob = 1002;
constexpr std::uint32_t kCarol = 1003;
constexpr std::uint32_t kDave = 1004;
constexpr std::uint32_t kErin = 1005;   // member of 经营会议
constexpr std::uint32_t kHeidi = 1008;  // member of 经营会议
// The default room of Member::Send and Enter; a test in another room has to pass its id to every
// call.
constexpr std::uint32_t kWeekly = 1;
constexpr std::uint32_t kBoard = 2;

using Packets = std::vector<CCmdPacket>;
using Attrs = std::vector<std::pair<std::string, std::string>>;

// Builds a room command without sending it. Member::Send and Vote both go through here, so the
// room id is present in whatever they send.
CCmdPacket Make(const std::string& cmd, std::uint32_t from, std::uint32_t to, std::uint32_t room, const Attrs& attrs)
{
    CCmdPacket p("VUD_VODOZAD", cmd, from, to);
    p.PutAttribUL("vodozadid", room);
    for (const auto& [k, v] : attrs)
        p.PutAttrib(k, v);
    return p;
}

// One signed-in user: the id, the connection and a count that keeps the marker texts of this
// sender distinct. A default Member has no connection, so SignIn or a manual login must fill
// client before Send or ReadUntil is used.
struct Member {
    std::uint32_t uid = 0;
    std::unique_ptr<CRawClient> client;
    int markers = 0;

    void Send(const std::string& cmd, std::uint32_t to, const Attrs& attrs = {}, std::uint32_t room = kWeekly)
    {
        // A failed ASSERT leaves this method only; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(client->SendPacket(Make(cmd, uid, to, room, attrs)));
    }
    // Packets up to and with the first that pred accepts; empty when none
    // came in time.
    Packets ReadUntil(const std::function<bool(const CCmdPacket&)>& pred)
    {
        // Reading consumes: packets returned here, or dropped on a time-out, cannot be found by a
        // later call. On success the accepted packet is the last one, which is why the tests look
        // at back().
        Packets out;
        // The 5 s limit applies to each packet and not to the whole wait, so a steady flow of
        // other packets prolongs it.
        while (auto p = client->ReadPacket(5000)) {
            out.push_back(*p);
            if (pred(*p))
                return out;
        }
        return {};
    }
};

bool Is(const CCmdPacket& p, const char* cmd)
{
    return p.GetCmd() == cmd;
}

// An empty subcmd accepts the command whatever its subcommand; otherwise both have to match in the
// same packet.
bool Has(const Packets& packets, const char* cmd, const std::string& subcmd = std::string())
{
    for (const CCmdPacket& p : packets)
        if (Is(p, cmd) && (subcmd.empty() || p.GetAttrib("subcmd") == subcmd))
            return true;
    return false;
}

// Starts a harness of its own for each test, so no room state carries over. To show that a command
// was not delivered, the tests do not wait for silence: the sender follows it with a marker chat
// line, and whatever is missing in front of that marker was refused.
class RunningRoom : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }

    Member SignIn(const std::string& user)
    {
        Member m;
        m.client = harness.SignIn(user, CStandinHarness::Demo(user).password, &m.uid);
        // The method returns a value, so it cannot use ASSERT; a failed sign-in is recorded here
        // and the Member comes back with a null client.
        EXPECT_TRUE(m.client) << user;
        return m;
    }
    // Enters and reads the whole entry: up to the answer of a room-list
    // request sent after the join, which the server answers after it.
    Packets Enter(Member& m, std::uint32_t room = kWeekly, const std::string& pass = std::string())
    {
        // JOIN goes from the user to the user's own id, with the password added only when there is
        // one to give.
        CCmdPacket join("VUD_VODOZAD", "JOIN_VODOZAD", m.uid, m.uid);
        join.PutAttribUL("vodozadid", room);
        if (!pass.empty())
            join.PutAttrib("pass", pass);
        EXPECT_TRUE(m.client->SendPacket(join));
        // Sent right behind the join without waiting. Its answer marks the end of the entry
        // packets, however many there are, and also ends the wait when the join is refused.
        EXPECT_TRUE(m.client->SendPacket(CCmdPacket("VUD_VODOZAD", "GET_VODOZAD_LIST", m.uid, m.uid)));
        Packets entry = m.ReadUntil([](const CCmdPacket& p) { return Is(p, "VODOZAD_BASE_ITEM_LIST"); });
        EXPECT_FALSE(entry.empty());
        // Takes off the room list, which is the end mark and no part of the entry.
        if (!entry.empty())
            entry.pop_back();
        // What the sign-in still sent comes first.
        auto own = std::find_if(entry.begin(), entry.end(), [&](const CCmdPacket& p) {
            return Is(p, "JOIN_VODOZAD") && p.GetAttribUL("memberid") == m.uid;
        });
        // Makes the user's own JOIN_VODOZAD the first element, so callers can read its errcode
        // from entry[0]. If there is no such packet, own is end() and the result is empty.
        entry.erase(entry.begin(), own);
        // Status updates are not part of the room's entry sequence, and the late-joiner test
        // compares that sequence exactly.
        std::erase_if(entry, [](const CCmdPacket& p) { return Is(p, "UPDATE_MEMBER_STATUS"); });
        return entry;
    }
    // What observer received from now until a chat line from sender to
    // everybody else: the server keeps each sender's order, so whatever
    // sender sent before the line is in front of it.
    Packets Seen(Member& sender, Member& observer)
    {
        // User id and running number make the text unique, for example marker1001-3. Markers left
        // unread in other members' streams therefore cannot end a later wait.
        const std::string marker = "marker" + std::to_string(sender.uid) + "-" + std::to_string(++sender.markers);
        // Address 0 leaves the sender out, so observer must be another member of the same room; a
        // sender waiting for this line would time out.
        sender.Send("VODOZAD_MESSAGE", 0, {{"msg", marker}});
        Packets got = observer.ReadUntil(
            [&](const CCmdPacket& p) { return Is(p, "VODOZAD_MESSAGE") && p.GetAttrib("msg") == marker; });
        EXPECT_FALSE(got.empty()) << marker;
        // The marker is removed, so an empty result with no failure recorded means that nothing
        // came before it.
        if (!got.empty())
            got.pop_back();
        return got;
    }
    // alice, bob (made chair) and carol inside 研发周会, everything read.
    void Meeting()
    {
        alice = SignIn("alice");
        bob = SignIn("bob");
        carol = SignIn("carol");
        Enter(alice);
        Enter(bob);
        Enter(carol);
        // Makes bob the chair. The two Seen calls then clear what bob and carol had waiting, this
        // change included, so that the tests start from fresh packets.
        alice.Send("SET_HOST_MAN", kAlice, {{"memberid", "1002"}});
        Seen(alice, bob);
        Seen(alice, carol);
    }

    // Declared before the members, so it is destroyed after them: the clients go while the server
    // still exists.
    CStandinHarness harness;
    Member alice, bob, carol;
};

// One row of the rights table: who sends what, and whether another member gets to see it.
struct RightCase {
    const char* sender;  // creator, chair or plain
    const char* cmd;
    bool toAll;  // touid 0 instead of the sender's own id
    // For USER_DATA the subcmd has to come first, because the loop reads attrs[0] as the
    // subcommand to look for.
    Attrs attrs;
    bool delivered;
};

// The rows run in one meeting and build on each other. carol's COMMAND_IESYNC_DATA is refused
// until the creator's CTL_IE has named her, and her STOP_SPOKEN_MAN passes for 1003 because the
// chair gave her the floor two rows earlier. Moving or removing a row can change the outcome of
// later ones.
TEST_F(RunningRoom, EachCommandPassesOnlyFromTheRolesThatMaySendIt)
{
    Meeting();
    // In order: a row may depend on what an earlier one changed.
    const RightCase cases[] = {
        {"plain", "BROCAST_AUDIO", false, {{"memberid", "1003"}}, false},
        {"chair", "BROCAST_AUDIO", false, {{"memberid", "1003"}}, true},
        {"plain", "STOP_BROCAST", false, {{"memberid", "1003"}}, false},
        {"creator", "STOP_BROCAST", false, {{"memberid", "1003"}}, true},
        {"plain", "SET_SPOKEN_MAN", false, {{"memberid", "1003"}}, false},
        {"chair", "SET_SPOKEN_MAN", false, {{"memberid", "1003"}}, true},
        {"plain", "STOP_SPOKEN_MAN", false, {{"memberid", "1002"}}, false},
        {"plain", "STOP_SPOKEN_MAN", false, {{"memberid", "1003"}}, true},
        {"plain", "SET_VODOZAD_TMTYPE", false, {{"tmtype", "2"}}, false},
        {"chair", "SET_VODOZAD_TMTYPE", false, {{"tmtype", "2"}}, true},
        {"plain", "AFFICHE", true, {{"text", "hello"}}, false},
        {"creator", "AFFICHE", true, {{"text", "hello"}}, true},
        {"creator", "AFFICHE", true, {{"text", std::string(513, 'a')}}, false},
        {"plain", "OPEN_DESKTOP", false, {}, false},
        {"plain", "OPEN_WB", false, {}, false},
        {"creator", "OPEN_WB", false, {}, true},
        {"chair", "OPEN_WB", false, {}, false},
        {"plain", "USER_DATA", false, {{"subcmd", "PUT_CALL"}, {"calltype", "1"}}, false},
        {"creator", "USER_DATA", true, {{"subcmd", "COMMAND_WB_SDP"}}, true},
        {"plain", "CLOSE_WB", false, {}, false},
        {"chair", "CLOSE_WB", false, {}, true},
        {"plain", "USER_DATA", true, {{"subcmd", "COMMAND_IESYNC_DATA"}}, false},
        {"plain", "USER_DATA", true, {{"subcmd", "CTL_IE"}, {"memberid", "1003"}}, false},
        {"creator", "USER_DATA", true, {{"subcmd", "CTL_IE"}, {"memberid", "1003"}}, true},
        {"plain", "USER_DATA", true, {{"subcmd", "COMMAND_IESYNC_DATA"}}, true},
        {"plain", "OPEN_IESYNC", false, {}, true},
        {"plain", "USER_DATA", true, {{"subcmd", "COMMAND_SYNC_TAB_INDEX"}}, false},
        {"chair", "USER_DATA", true, {{"subcmd", "COMMAND_SET_FULL_TM"}}, true},
        {"plain", "USER_DATA", true, {{"subcmd", "COMMAND_YT_CMD"}}, false},
        {"chair", "USER_DATA", true, {{"subcmd", "OPEN_LIVE"}}, false},
        {"creator", "USER_DATA", true, {{"subcmd", "CLOSE_LIVE"}}, true},
        {"plain", "USER_DATA", true, {{"subcmd", "COMMAND_GET_VIDEO_SETTING"}}, true},
        {"plain", "LAUNCH_POLL", true, {{"id", "1"}, {"subject", "s"}, {"optioncount", "2"}}, false},
        {"plain", "MEMBER_RUN_ITEM", false, {{"channelindex", "0"}}, true},
        {"plain", "VODOZAD_AUDIO_COUNT", false, {{"audiocount", "1"}}, true},
    };
    for (const RightCase& c : cases) {
        std::string role = c.sender;
        Member& from = role == "creator" ? alice : role == "chair" ? bob : carol;
        // The observer has to differ from the sender; carol watches the two managers and alice
        // watches carol.
        Member& observer = &from == &carol ? alice : carol;
        SCOPED_TRACE(role + " " + c.cmd + " " + (c.attrs.empty() ? "" : c.attrs[0].second));
        from.Send(c.cmd, c.toAll ? 0 : from.uid, c.attrs);
        // Comparing with a std::string compares the text and not the pointers. Other commands get
        // an empty subcommand, so Has goes by the command alone.
        const std::string sub = c.cmd == std::string("USER_DATA") ? c.attrs[0].second : "";
        // Seen sends the marker after the command, so a refused row is settled as soon as the
        // marker arrives, without a time-out.
        EXPECT_EQ(Has(Seen(from, observer), c.cmd, sub), c.delivered);
    }
}

// A refused switch is answered with an error code to its sender alone, while an accepted one goes
// to the whole room, the sender included, with its own code.
TEST_F(RunningRoom, SwitchesAnswerEverybodyOrTheRefusedSenderAlone)
{
    Meeting();
    struct Row {
        const char* cmd;
        const char* value;
        std::uint16_t done;
        std::uint16_t refused;
    };
    // Each row names the command, its attribute and the two codes: for LOCK_VODOZAD 12 when done
    // and 14 when refused.
    for (const Row& r : {Row{"LOCK_VODOZAD", "lock", 12, 14}, Row{"SET_CHAT_MODE", "chatmode", 15, 17},
                         Row{"LOCK_DATA_VODOZAD", "lock", 18, 20}}) {
        SCOPED_TRACE(r.cmd);
        carol.Send(r.cmd, kCarol, {{r.value, "1"}});
        Packets own = carol.ReadUntil([&](const CCmdPacket& p) { return Is(p, r.cmd); });
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own.back().GetAttribUS("errcode"), r.refused);
        // carol has her refusal by now; this shows that alice was not told of the attempt.
        EXPECT_FALSE(Has(Seen(carol, alice), r.cmd));

        bob.Send(r.cmd, kBob, {{r.value, "1"}});
        // bob is in the list too, because the one who throws the switch learns the result from the
        // same packet as the others.
        for (Member* m : {&alice, &bob, &carol}) {
            Packets got = m->ReadUntil([&](const CCmdPacket& p) { return Is(p, r.cmd); });
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back().GetAttribUS("errcode"), r.done);
            EXPECT_EQ(got.back().GetAttrib(r.value), "1");
            EXPECT_EQ(got.back().GetFromUID(), kBob);
        }
    }
    // The room is locked now: dave, a listed member, is kept out.
    Member dave = SignIn("dave");
    // Nothing has undone the lock from the first row. Enter puts dave's own JOIN answer first, so
    // refused[0] is the refusal.
    Packets refused = Enter(dave);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].GetAttribUS("errcode"), 6);
}

// Who receives a packet depends on touid: the sender's own id means everybody with the sender, 0
// everybody else, and another member's id that member alone. The floor requests at the end go by
// role instead.
TEST_F(RunningRoom, DeliveryFollowsTheAddressee)
{
    Meeting();
    Member dave = SignIn("dave");
    Enter(dave);
    Seen(dave, alice);
    Seen(dave, bob);
    Seen(dave, carol);
    struct Row {
        std::uint32_t to;
        bool alice, bob, carol;
    };
    int n = 0;
    // alice sends all three rows, so the columns read: own id reaches all, 0 leaves her out, bob's
    // id reaches bob only.
    for (const Row& r : {Row{kAlice, true, true, true}, Row{0, false, true, true}, Row{kBob, false, true, false}}) {
        const std::string tag = "row" + std::to_string(++n);
        alice.Send("USER_DATA", r.to, {{"subcmd", "COMMAND_GET_VIDEO_SETTING"}, {"tag", tag}});
        // alice's own copy comes before her marker's absence: her next chat
        // line to herself closes what she receives.
        auto got = [&](Member& m) {
            Packets seen;
            if (&m == &alice) {
                // A marker to 0 would not come back to alice, so she addresses this line to her
                // own id, which does return to her.
                alice.Send("VODOZAD_MESSAGE", kAlice, {{"msg", tag}});
                seen = alice.ReadUntil(
                    [&](const CCmdPacket& p) { return Is(p, "VODOZAD_MESSAGE") && p.GetAttrib("msg") == tag; });
            } else {
                seen = Seen(alice, m);
            }
            // Looks at the tag attribute, which the chat line does not have; its msg holds the
            // same text but cannot count as a delivery.
            for (const CCmdPacket& p : seen)
                if (p.GetAttrib("tag") == tag)
                    return true;
            return false;
        };
        SCOPED_TRACE(tag);
        EXPECT_EQ(got(alice), r.alice);
        EXPECT_EQ(got(bob), r.bob);
        EXPECT_EQ(got(carol), r.carol);
        // Each Seen above sent a marker every other member also received.
        Seen(alice, dave);
    }

    // The floor: asked of the managers alone, granted to everybody.
    carol.Send("APPLY_SPOKEN_MAN", kCarol);
    // carol addresses the request to herself, yet it reaches the creator and the chair, and not
    // dave, who is neither.
    EXPECT_TRUE(Has(Seen(carol, alice), "APPLY_SPOKEN_MAN"));
    EXPECT_TRUE(Has(Seen(carol, bob), "APPLY_SPOKEN_MAN"));
    EXPECT_FALSE(Has(Seen(carol, dave), "APPLY_SPOKEN_MAN"));
    bob.Send("ACCEPT_SPOKEN_MAN", kCarol, {{"memberid", "1003"}});
    // Although addressed to carol, the grant reaches all four, so each client learns who has the
    // floor.
    for (Member* m : {&alice, &bob, &carol, &dave}) {
        Packets got = m->ReadUntil([](const CCmdPacket& p) { return Is(p, "ACCEPT_SPOKEN_MAN"); });
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().GetAttribUL("memberid"), kCarol);
    }
    // A floor request answered once is answered.
    alice.Send("REJECT_SPOKEN_MAN", kCarol);
    // bob's acceptance used up the request, so alice's later rejection finds nothing to answer and
    // is not passed on.
    EXPECT_FALSE(Has(Seen(alice, carol), "REJECT_SPOKEN_MAN"));
}

// Builds up room state through two members, then checks that a newcomer is told all of it in a
// fixed order, and that after bob's connection closes the next newcomer hears nothing of what
// belonged to bob.
TEST_F(RunningRoom, LateJoinerLearnsTheRoomAsItRunsAndForgetsWhoLeft)
{
    alice = SignIn("alice");
    bob = SignIn("bob");
    Enter(alice);
    Enter(bob);
    alice.Send("SET_HOST_MAN", kAlice, {{"memberid", "1002"}});
    alice.Send("SET_SPOKEN_MAN", kAlice, {{"memberid", "1002"}});
    alice.Send("LOCK_DATA_VODOZAD", kAlice, {{"lock", "1"}});
    alice.Send("BROCAST_AUDIOVIDEO", kAlice, {{"memberid", "1001"}});
    bob.Send("MEMBER_RUN_ITEM", kBob, {{"channelindex", "0"}, {"channeltype", "0"}, {"audiomcuport", "5000"}});
    bob.Send("AUDIO_ADDRESS_CHANGE", kBob, {{"channelindex", "0"}, {"ip0", "2130706433"}, {"port", "5010"}});
    bob.Send("VODOZAD_VIDEO_COUNT", kBob, {{"videocount", "2"}});
    // Order is kept per sender only, so one marker from alice and one from bob are needed to know
    // that the server has handled the commands of both before carol enters.
    Seen(alice, bob);
    Seen(bob, alice);

    carol = SignIn("carol");
    Packets entry = Enter(carol);
    std::vector<std::string> order;
    // Repeats in a row are folded into one, so the check does not depend on how many members are
    // listed. JOIN_VODOZAD still appears twice: carol's own first, then those of the members
    // already inside.
    for (const CCmdPacket& p : entry)
        if (order.empty() || order.back() != p.GetCmd())
            order.push_back(p.GetCmd());
    EXPECT_EQ(order, (std::vector<std::string>{"JOIN_VODOZAD", "VODOZAD_BASE_ITEM", "MEMBER_BASE_ITEM", "JOIN_VODOZAD",
                                               "MEMBER_RUN_ITEM", "VODOZAD_VIDEO_COUNT", "ROOM_RUN_ITEM",
                                               "SET_HOST_MAN", "SET_SPOKEN_MAN", "BROCAST_AUDIOVIDEO"}));
    ASSERT_GE(entry.size(), 10u);
    EXPECT_EQ(entry[0].GetAttribUL("memberid"), kCarol);
    EXPECT_EQ(entry[0].GetAttribUS("errcode"), 0);
    std::set<std::uint32_t> present;
    for (const CCmdPacket& p : entry) {
        if (Is(p, "JOIN_VODOZAD") && p.GetAttribUL("memberid") != kCarol)
            present.insert(p.GetFromUID());
        if (Is(p, "MEMBER_BASE_ITEM") && p.GetAttribUL("userid") == kBob) {
            // The count bob sent while inside reaches the newcomer as part of bob's member entry.
            EXPECT_EQ(p.GetAttribUC("videocount"), 2);
        }
        if (Is(p, "MEMBER_RUN_ITEM")) {
            EXPECT_EQ(p.GetFromUID(), kBob);
            // The newcomer gets the changed port 5010 and not the 5000 of the first announcement.
            EXPECT_EQ(p.GetAttribUS("audiomcuport"), 5010);
            EXPECT_EQ(p.GetAttribUL("audiomcuip0"), 2130706433u);
        }
        if (Is(p, "ROOM_RUN_ITEM")) {
            EXPECT_EQ(p.GetAttribUL("creatorid"), kAlice);
            EXPECT_TRUE(p.GetAttribBL("datalock"));
            EXPECT_EQ(p.GetAttribUC("scrn1tmtype"), 250);
        }
        if (Is(p, "SET_HOST_MAN") || Is(p, "SET_SPOKEN_MAN")) {
            EXPECT_EQ(p.GetAttribUL("memberid"), kBob);
        }
    }
    EXPECT_EQ(present, (std::set<std::uint32_t>{kAlice, kBob}));
    for (Member* m : {&alice, &bob}) {
        // The markers above already took bob's join out of alice's stream, so the next
        // JOIN_VODOZAD there is carol's.
        Packets got = m->ReadUntil([](const CCmdPacket& p) { return Is(p, "JOIN_VODOZAD"); });
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().GetAttribUL("memberid"), kCarol);
    }

    // bob drops: the others hear it, and what he held goes with him.
    bob.client->Close();
    for (Member* m : {&alice, &carol}) {
        Packets got = m->ReadUntil([](const CCmdPacket& p) { return Is(p, "LEAVE_VODOZAD"); });
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().GetFromUID(), kBob);
    }
    Member dave = SignIn("dave");
    Packets later = Enter(dave);
    EXPECT_TRUE(Has(later, "ROOM_RUN_ITEM"));
    // The broadcast names alice, who is still inside, so it outlives bob; the chair, the floor and
    // the run item were his and must be gone.
    EXPECT_TRUE(Has(later, "BROCAST_AUDIOVIDEO"));
    EXPECT_FALSE(Has(later, "SET_HOST_MAN"));
    EXPECT_FALSE(Has(later, "SET_SPOKEN_MAN"));
    EXPECT_FALSE(Has(later, "MEMBER_RUN_ITEM"));
}

// With alice as the sole member, leaving empties the room; the data lock she set must not be there
// when she enters again.
TEST_F(RunningRoom, RoomIsForgottenWhenTheLastMemberLeaves)
{
    alice = SignIn("alice");
    Enter(alice);
    alice.Send("LOCK_DATA_VODOZAD", kAlice, {{"lock", "1"}});
    alice.Send("LEAVE_VODOZAD", kAlice);
    Packets entry = Enter(alice);
    // Without this check the loop below would pass even if no ROOM_RUN_ITEM had come.
    ASSERT_TRUE(Has(entry, "ROOM_RUN_ITEM"));
    for (const CCmdPacket& p : entry)
        if (Is(p, "ROOM_RUN_ITEM")) {
            EXPECT_FALSE(p.GetAttribBL("datalock"));
        }
}

// Builds a vote of the weekly room with rows numbered from 0: three options give optionid0 to
// optionid2 with the texts o0 to o2. The from id is alice's whichever client sends the packet.
CCmdPacket Vote(std::uint32_t id, int options, bool multi)
{
    CCmdPacket p = Make("LAUNCH_POLL", kAlice, 0, kWeekly,
                        {{"subject", "午饭"}, {"describe", "选一个"}, {"multichoose", multi ? "1" : "0"}});
    p.PutAttribUL("id", id);
    p.PutAttribUL("optioncount", options);
    for (int k = 0; k < options; ++k) {
        p.PutAttribUL("optionid" + std::to_string(k), k);
        p.PutAttrib("option" + std::to_string(k), "o" + std::to_string(k));
    }
    return p;
}

TEST_F(RunningRoom, VotesCountOnceAndAResultGoesToEverybody)
{
    Meeting();
    // Casts a vote. Here optioncount is the number of rows chosen, not offered: rows {0, 1} give
    // optioncount 2, optionid0 = 0 and optionid1 = 1.
    auto poll = [&](Member& m, std::uint32_t id, std::vector<int> rows) {
        Attrs a = {{"id", std::to_string(id)}, {"optioncount", std::to_string(rows.size())}};
        for (std::size_t k = 0; k < rows.size(); ++k)
            a.push_back({"optionid" + std::to_string(k), std::to_string(rows[k])});
        m.Send("POLL", 0, a);
    };
    // Collects the results that observer got before the voter's next marker; an empty list means
    // that the vote was not counted.
    auto results = [&](Member& from, Member& observer) {
        Packets out;
        for (const CCmdPacket& p : Seen(from, observer))
            if (Is(p, "POLL_RESULT"))
                out.push_back(p);
        return out;
    };

    // Eleven options are refused. The vote with three that follows uses id 1 again, so the refused
    // one must not have occupied it.
    ASSERT_TRUE(alice.client->SendPacket(Vote(1, 11, false)));
    EXPECT_FALSE(Has(Seen(alice, bob), "LAUNCH_POLL"));
    ASSERT_TRUE(alice.client->SendPacket(Vote(1, 3, false)));
    EXPECT_TRUE(Has(Seen(alice, bob), "LAUNCH_POLL"));
    EXPECT_TRUE(Has(Seen(alice, carol), "LAUNCH_POLL"));

    poll(carol, 1, {2});
    Packets r = results(carol, alice);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].GetAttribUL("optioncount"), 3u);
    // carol chose row 2, so its count goes from 0 to 1, and alice sees the result as well.
    EXPECT_EQ(r[0].GetAttribUL("count2"), 1u);
    EXPECT_EQ(r[0].GetAttrib("option2"), "o2");
    Seen(carol, bob);
    poll(carol, 1, {1});   // voted already
    poll(bob, 1, {0, 1});  // one choice only
    poll(bob, 1, {3});     // no such row
    // This covers carol's second attempt and the next line both of bob's, since a marker only
    // vouches for the packets of its own sender.
    EXPECT_TRUE(results(carol, alice).empty());
    EXPECT_TRUE(results(bob, alice).empty());

    // A second vote replaces the first; a member may not launch one.
    carol.client->SendPacket(Vote(9, 2, false));
    EXPECT_FALSE(Has(Seen(carol, bob), "LAUNCH_POLL"));
    bob.client->SendPacket(Vote(2, 2, true));
    // bob's markers make sure that vote 2 is in place before carol, on another connection, answers
    // vote 1.
    Seen(bob, alice);
    Seen(bob, carol);
    poll(carol, 1, {0});
    // Vote 1 is no longer running, so even a valid row of it brings no result.
    EXPECT_TRUE(results(carol, alice).empty());
    poll(carol, 2, {0, 1});
    r = results(carol, alice);
    ASSERT_EQ(r.size(), 1u);
    // Vote 2 allows several choices, so carol's single answer adds one to both rows.
    EXPECT_EQ(r[0].GetAttribUL("count0"), 1u);
    EXPECT_EQ(r[0].GetAttribUL("count1"), 1u);
}

// Runs in the second room, where erin becomes chair by password. Neither the answers nor the
// harness log may show the text she sent, whether it was right or wrong.
TEST_F(RunningRoom, ChairIsClaimedOnlyWithTheChairPasswordWhichNobodyHears)
{
    Member erin = SignIn("erin");
    Member heidi = SignIn("heidi");
    Enter(erin, kBoard, "board-demo");
    Enter(heidi, kBoard, "board-demo");
    auto claim = [&](const std::string& text) {
        erin.Send("SET_HOST_MAN", kErin, {{"memberid", "1005"}, {"hostpass", text}}, kBoard);
    };
    // Seen sends its marker to the weekly room, so this version names kBoard. It leaves the marker
    // in the result, which does no harm because the callers look for other commands.
    auto seen = [&](Member& from, Member& observer) {
        const std::string marker = "m" + std::to_string(++from.markers);
        from.Send("VODOZAD_MESSAGE", 0, {{"msg", marker}}, kBoard);
        Packets got = observer.ReadUntil(
            [&](const CCmdPacket& p) { return Is(p, "VODOZAD_MESSAGE") && p.GetAttrib("msg") == marker; });
        EXPECT_FALSE(got.empty());
        return got;
    };

    // An empty password must fail just like a wrong one, with code 1 to erin and nothing to heidi.
    for (const std::string wrong : {"chair-wrong-text", ""}) {
        claim(wrong);
        Packets own = erin.ReadUntil([](const CCmdPacket& p) { return Is(p, "SET_HOST_MAN"); });
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own.back().GetAttribUS("errcode"), 1);
        // The refusal repeats the command, but with the password blanked.
        EXPECT_EQ(own.back().GetAttrib("hostpass"), "");
        EXPECT_FALSE(Has(seen(erin, heidi), "SET_HOST_MAN"));
    }
    // Not a manager yet: the room's switches stay closed to her.
    erin.Send("LOCK_VODOZAD", kErin, {{"lock", "1"}}, kBoard);
    Packets refused = erin.ReadUntil([](const CCmdPacket& p) { return Is(p, "LOCK_VODOZAD"); });
    ASSERT_FALSE(refused.empty());
    // The same refusal code as for a plain member in the weekly room: failed claims have given her
    // no rights.
    EXPECT_EQ(refused.back().GetAttribUS("errcode"), 14);

    claim("chair-demo");
    // A successful claim goes to the whole room with code 0, so the password has to be blank in
    // heidi's copy too.
    for (Member* m : {&erin, &heidi}) {
        Packets got = m->ReadUntil([](const CCmdPacket& p) { return Is(p, "SET_HOST_MAN"); });
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().GetAttribUS("errcode"), 0);
        EXPECT_EQ(got.back().GetAttribUL("memberid"), kErin);
        EXPECT_EQ(got.back().GetAttrib("hostpass"), "");
    }
    // heidi cannot claim it for herself without the password, nor take it
    // from erin.
    heidi.Send("STOP_HOST_MAN", kHeidi, {{"memberid", "1005"}}, kBoard);
    EXPECT_FALSE(Has(seen(heidi, erin), "STOP_HOST_MAN"));

    // Comes last so that the log already holds every claim, and looks for the right text as well
    // as the wrong one.
    for (const std::string& line : harness.LogLines()) {
        EXPECT_EQ(line.find("chair-demo"), std::string::npos) << line;
        EXPECT_EQ(line.find("chair-wrong-text"), std::string::npos) << line;
    }
}

TEST_F(RunningRoom, BadInputIsRefused)
{
    Meeting();
    // Another room's id.
    carol.Send("VODOZAD_AUDIO_COUNT", kCarol, {{"audiocount", "1"}}, kBoard);
    // carol is inside the weekly room only; naming the other room's id gets her packet to neither
    // alice nor anyone she could report on there.
    EXPECT_FALSE(Has(Seen(carol, alice), "VODOZAD_AUDIO_COUNT"));
    // Sixteen channels besides the media-file channel, then no more.
    for (int i = 0; i < 17; ++i)
        carol.Send("MEMBER_RUN_ITEM", kCarol, {{"channelindex", std::to_string(i)}});
    // Index 10000 is the media-file channel, which is accepted although the ordinary channels are
    // used up by now.
    carol.Send("MEMBER_RUN_ITEM", kCarol, {{"channelindex", "10000"}, {"channeltype", "1"}});
    int channels = 0;
    bool mediaFile = false;
    for (const CCmdPacket& p : Seen(carol, alice))
        if (Is(p, "MEMBER_RUN_ITEM")) {
            ++channels;
            mediaFile = mediaFile || p.GetAttribUL("channelindex") == 10000;
        }
    // Indexes 0 to 16 are seventeen attempts, of which sixteen pass; the media-file channel brings
    // the count back to 17.
    EXPECT_EQ(channels, 17);
    // Needed beside the count, because seventeen ordinary channels would give the same number.
    EXPECT_TRUE(mediaFile);
}

}  // namespace

namespace {

// Sending a member out takes a manager, and the creator cannot be sent out even by the chair. The
// target gets the command itself, the others a LEAVE_VODOZAD from the target.
TEST_F(RunningRoom, SentOutMemberIsTakenOutButNeverTheCreator)
{
    Meeting();
    bob.Send("USER_DATA", kAlice, {{"subcmd", "KICK_OUT"}});
    Packets atAlice = Seen(bob, alice);
    EXPECT_FALSE(Has(atAlice, "USER_DATA", "KICK_OUT"));
    // Had the server acted on the command without passing it on, alice would have left; both have
    // to be ruled out.
    EXPECT_FALSE(Has(atAlice, "LEAVE_VODOZAD"));

    carol.Send("USER_DATA", kBob, {{"subcmd", "KICK_OUT"}});
    // carol is a plain member, so bob must not get her command.
    EXPECT_FALSE(Has(Seen(carol, bob), "USER_DATA", "KICK_OUT"));

    bob.Send("USER_DATA", kCarol, {{"subcmd", "KICK_OUT"}});
    Packets out = carol.ReadUntil([](const CCmdPacket& p) { return Is(p, "USER_DATA"); });
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().GetAttrib("subcmd"), "KICK_OUT");
    Packets left = alice.ReadUntil([](const CCmdPacket& p) { return Is(p, "LEAVE_VODOZAD"); });
    ASSERT_FALSE(left.empty());
    // The leave carries carol's id as its sender although it was bob who sent her out.
    EXPECT_EQ(left.back().GetFromUID(), kCarol);
    // Outside the room, carol's room commands are refused.
    carol.Send("VODOZAD_MESSAGE", 0, {{"msg", "still here?"}});
    for (const CCmdPacket& p : Seen(alice, bob))
        EXPECT_NE(p.GetAttrib("msg"), "still here?");
}

// Enters with an account made during the test, and checks that both the guest and a member already
// inside get a list entry for it, with member type 3.
TEST_F(RunningRoom, UnlistedUserInsideIsListedAsAGuest)
{
    Meeting();
    // A new account of the domain: 研发周会 is public but does not list it.
    Member guest;
    guest.client = std::make_unique<CRawClient>();
    std::string version;
    // The demo accounts sign in through the harness; a new one has to open its connection by hand,
    // which also yields the version that the login needs.
    ASSERT_TRUE(OpenCommandConnection(*guest.client, harness.CommandPort(), version));
    CCmdPacket reg("VUD_IM", "REG", 0, 0);
    reg.PutAttrib("username", "guest1");
    reg.PutAttrib("password", "pw-guest1");
    reg.PutAttrib("domain", "demo");
    ASSERT_TRUE(guest.client->SendPacket(reg));
    // Sent without waiting for an answer to REG. The login's ret of 0 below shows that the account
    // existed by then.
    ASSERT_TRUE(guest.client->SendPacket(MakeLogin("guest1", "pw-guest1", "demo", version)));
    auto login = guest.client->WaitFor("VUD_IM", "LOGIN");
    ASSERT_TRUE(login && login->GetAttribUS("ret") == 0);
    // The new account has no id known beforehand, so it is taken from the login answer; Enter
    // needs it to find the guest's own join.
    guest.uid = login->GetFromUID();
    Packets entry = Enter(guest);
    bool listedSelf = false;
    for (const CCmdPacket& p : entry)
        if (Is(p, "MEMBER_BASE_ITEM") && p.GetAttribUL("userid") == guest.uid)
            listedSelf = p.GetAttribUC("membertype") == 3;
    EXPECT_TRUE(listedSelf);
    Packets atAlice = alice.ReadUntil(
        [&](const CCmdPacket& p) { return Is(p, "MEMBER_BASE_ITEM") && p.GetAttribUL("userid") == guest.uid; });
    ASSERT_FALSE(atAlice.empty());
    EXPECT_EQ(atAlice.back().GetAttribUC("membertype"), 3);
    // The entry sent to other members must not carry the account's password.
    EXPECT_EQ(atAlice.back().GetAttrib("password"), "");
}

}  // namespace
