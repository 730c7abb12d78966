// One shared whiteboard across four mediapeer processes signed in to the
// stand-in servers as demo accounts: alice owns the board and joins the
// stand-in relay's store through her own UDP client; bob reaches it through
// his own relay, which fetches it from alice's (two cascaded relays); carol
// over TCP through microsocks; dave straight to alice's local relay. A mixed
// script leaves all four with the same objects, also at 5 % relay loss, and
// a late joiner then holds them too, edits included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeerProcess.h"
#include "TestBytes.h"
#include "WBBlocks.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/WBBlock.h"
#include "nettest/Microsocks.h"
#include "standin/StandinHarness.h"
#include "standin/StandinRelay.h"

namespace {

std::string Shape(std::uint32_t kind, std::int32_t left)
{
    std::string s(kind == 8 ? 140 : 40, '\0');
    wbrecord::PutLe32(&s[0], kind);
    wbrecord::PutLe32(&s[4], static_cast<std::uint32_t>(s.size()));
    wbrecord::PutLe32(&s[wbrecord::RectOffset(kind)], static_cast<std::uint32_t>(left));
    return s;
}

class MediaPeerBoardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }
    void TearDown() override { harness.Stop(); }

    bool SignIn(CPeerProcess& peer, const std::string& user)
    {
        const CDemoAccount account = CStandinHarness::Demo(user);
        return peer.Start({MEDIAPEER_PATH, "127.0.0.1", std::to_string(harness.NodePort()), account.username,
                           account.password, CStandinHarness::DemoDomain(), harness.VersionText()}) &&
               !peer.WaitLine("login 0 " + std::to_string(account.uid)).empty() && !peer.WaitLine("relay ").empty();
    }
    static std::string RelaySet(CPeerProcess& peer)
    {
        const std::size_t from = peer.LineCount();
        peer.Send("mcu");
        const std::string line = peer.WaitLine("mcu 127.", from);
        return line.empty() ? std::string() : line.substr(4);
    }
    static std::string Objects(CPeerProcess& peer)
    {
        const std::size_t from = peer.LineCount();
        peer.Send("board objects");
        return peer.WaitLine("board objects ", from);
    }
    static bool Do(CPeerProcess& peer, const std::string& line, const std::string& answer)
    {
        const std::size_t from = peer.LineCount();
        peer.Send(line);
        return !peer.WaitLine(answer, from).empty();
    }
    // Polls every client until all peers hold the same objects, count of them.
    static bool Agree(const std::vector<CPeerProcess*>& peers, std::size_t count)
    {
        return WaitUntil(
            [&] {
                std::string first;
                for (CPeerProcess* p : peers) {
                    Do(*p, "board poll", "board poll ");
                    const std::string o = Objects(*p);
                    if (o.rfind("board objects " + std::to_string(count) + " ", 0) != 0)
                        return false;
                    if (first.empty())
                        first = o;
                    else if (o != first)
                        return false;
                }
                return true;
            },
            30000);
    }
    // Adds, edits, moves, a clear, deletions, a board load and the lock,
    // each step once the boards agree, as users act on what they see.
    static bool Script(CPeerProcess& a, CPeerProcess& b, const std::vector<CPeerProcess*>& all, std::uint32_t base)
    {
        Do(a, "board block " + Hex(Block(15, base, kWBBoardPage, "A WHOLE BOARD")), "board fed");
        if (!Agree(all, 1))
            return false;
        for (std::uint32_t i = 1; i <= 6; ++i) {
            const std::uint32_t kind = i == 6 ? 10 : i == 4 ? 8 : 4;
            Do(i % 2 ? a : b,
               "board block " + Hex(Block(3, base + i, i <= 4 ? 0 : 1, Shape(kind, static_cast<int>(i)))), "board fed");
        }
        if (!Agree(all, 7))
            return false;
        Do(a, "board block " + Hex(Block(8, 0, 0, Le(0xff) + Le(base + 1) + Le(base + 2))), "board fed");
        Do(b, "board block " + Hex(Block(7, 0, 0, Le(5) + Le(static_cast<std::uint32_t>(-3)) + Le(base + 3))),
           "board fed");
        Do(a, "board block " + Hex(Block(10, 0, 0, Le(4) + Le(base + 2))), "board fed");
        Do(b, "board block " + Hex(Block(9, 0, 0, std::string(92, 'F') + Le(base + 4))), "board fed");
        Do(a, "board block " + Hex(Block(11, base + 4, 0, "text")), "board fed");
        Do(b, "board block " + Hex(Block(4, 0, 0, Le(base + 1))), "board fed");
        Do(a, "board block " + Hex(Block(5, 0, 1)), "board fed");
        Do(a, "board block " + Hex(Block(19, 0, 0, "\x01")), "board fed");
        // The board file, 2, 3, 4 and the document page 6.
        return Agree(all, 5);
    }

    CStandinHarness harness;
};

TEST_F(MediaPeerBoardTest, FourPeersOverUdpCascadeTcpAndPeerToPeerHoldOneBoard)
{
    if (!nettest::CMicrosocks::Available())
        GTEST_SKIP() << "microsocks is not installed";
    CPeerProcess alice, bob, carol, dave;
    ASSERT_TRUE(SignIn(alice, "alice") && SignIn(bob, "bob") && SignIn(carol, "carol") && SignIn(dave, "dave"));
    const std::string aliceSet = RelaySet(alice), bobSet = RelaySet(bob);
    ASSERT_FALSE(aliceSet.empty() || bobSet.empty());
    nettest::CMicrosocks socks;
    ASSERT_TRUE(socks.Start("kv", "secret"));
    const std::string viaSocks = " 2 127.0.0.1 " + std::to_string(socks.Port()) + " kv secret";
    const std::uint32_t aliceUid = CStandinHarness::Demo("alice").uid;

    for (CPeerProcess* p : {&alice, &bob, &carol, &dave})
        ASSERT_TRUE(Do(*p, "board own 91", "board owned 91"));
    std::size_t from = alice.LineCount();
    ASSERT_TRUE(Do(alice, "board join udp " + aliceSet + " 0.0.0.0 0.0.0.0 0.0.0.0 0 0", "board client made"));
    ASSERT_FALSE(alice.WaitLine("board-connected 127.0.0.1", from).empty());
    from = bob.LineCount();
    ASSERT_TRUE(Do(bob, "board join udp " + aliceSet + " " + bobSet + " 0", "board client made"));
    ASSERT_FALSE(bob.WaitLine("board-connected 127.0.0.1", from).empty());
    from = carol.LineCount();
    ASSERT_TRUE(Do(carol, "board join tcp " + aliceSet + " 0.0.0.0 0.0.0.0 0.0.0.0 0" + viaSocks, "board client made"));
    ASSERT_FALSE(carol.WaitLine("board-connected 127.0.0.1", from).empty());
    // The link needs both sides' public addresses.
    ASSERT_FALSE(alice.WaitLine("nat 127.0.0.1 ").empty());
    ASSERT_FALSE(dave.WaitLine("nat 127.0.0.1 ").empty());
    from = dave.LineCount();
    ASSERT_TRUE(Do(dave, "board join p2p " + std::to_string(aliceUid), "board client made"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            Do(dave, "board poll", "board poll ");
            return !dave.WaitLine("board-connected 127.0.0.1", from, 1).empty();
        },
        30000));

    const std::vector<CPeerProcess*> all = {&alice, &bob, &carol, &dave};
    ASSERT_TRUE(Script(alice, bob, all, 100));
    EXPECT_EQ(Objects(carol).back(), '1') << "locked everywhere";

    // The same at 5 % loss on both relays' endpoints.
    CRelayImpairment loss;
    loss.loss = 0.05;
    for (const char* user : {"alice", "bob"}) {
        const std::uint16_t port = harness.RelayPort(CStandinHarness::Demo(user).uid);
        loss.seed = port;
        harness.Relay().SetImpairment(port, true, loss);
        harness.Relay().SetImpairment(port, false, loss);
    }
    ASSERT_TRUE(Script(bob, alice, all, 200));
    const std::string board = Objects(alice);

    // Dave leaves and joins again late, through the relay this time.
    ASSERT_TRUE(Do(dave, "board own 91", "board owned 91"));
    from = dave.LineCount();
    ASSERT_TRUE(Do(dave, "board join udp " + aliceSet + " 0.0.0.0 0.0.0.0 0.0.0.0 0 0", "board client made"));
    // Polled, as owners do: the connect is repeated when the loss took it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            Do(dave, "board poll", "board poll ");
            return Objects(dave) == board;
        },
        30000))
        << Objects(dave) << " vs " << board;

    for (CPeerProcess* p : all) {
        p->Send("quit");
        EXPECT_EQ(p->Finish(), 0);
    }
}

}  // namespace
