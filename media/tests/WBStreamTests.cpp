// Shared whiteboards through the stand-in relay, in-process: an owner's board
// joined to the relay's store over UDP and a second board of the same id
// over TCP exchange a mixed script (adds, edits, moves, a page clear,
// deletions, a board load, the lock) until all three stores hold the same
// objects, also at 5 % loss; a late joiner then fetches the whole board.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StandinRelayFixture.h"
#include "base/testing/WaitUntil.h"
#include "media/IWBSessionClient.h"
#include "media/WBChannel.h"
#include "WBBlocks.h"
#include "nettest/LoopbackPort.h"

namespace {

using nettest::kLoopback;
using wbrecord::PutLe32;

// Builds a 40-byte little-endian record: the kind at offset 0, the size at 4 and the left edge at
// 20. The rest stays zero, including the colour at 12 and the width at 16, so a later change to
// either shows up in the payload.
std::string Rect(std::uint32_t kind, std::int32_t left)
{
    std::string s(40, '\0');
    PutLe32(&s[0], kind);
    PutLe32(&s[4], 40);
    PutLe32(&s[20], static_cast<std::uint32_t>(left));
    return s;
}

// A board whose owner takes part as participant 1 and, as the window
// does, asks for every object announced to it.
class COwnedBoard : public CWBChannel {
public:
    explicit COwnedBoard(std::uint32_t id) : CWBChannel(id) {}
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        // Commands for the owner's session stop here and are only counted; those for other
        // sessions go on to the base channel.
        if (sessionId != kvmedia::kWBOwnerSession) {
            CWBChannel::SendWBCommand(sessionId, data, len);
            return;
        }
        ++toOwner;
    }
    // Hands the block to the channel under the owner's session id, as the owner's own edit.
    void Draw(const std::string& block)
    {
        OnWBData(kvmedia::kWBOwnerSession, block.data(), static_cast<int>(block.size()));
    }
    // A snapshot of payloads keyed by object id, so two boards compare equal whatever order they
    // list their objects in. An id whose command cannot be fetched is left out.
    std::map<std::uint32_t, std::string> Objects()
    {
        std::map<std::uint32_t, std::string> out;
        for (std::uint32_t id : GetAllObjID()) {
            kvmedia::WB_COMMAND c;
            if (GetWBCommand(id, c))
                out[id] = c.payload;
        }
        return out;
    }
    std::atomic<int> toOwner{0};
};

struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

class WBStreams : public StandinRelayFixture {
protected:
    IWBSessionClient* Udp(COwnedBoard& board, CNotify& notify)
    {
        board.Connect();
        return CreateWBSessionClientUDP(notify, board.GetWBChannelID(), kLoopback, 0, 0, relayPort, 0, 0, 0, 0, false);
    }
    IWBSessionClient* Tcp(COwnedBoard& board, CNotify& notify)
    {
        board.Connect();
        return CreateWBSessionClientTCP(notify, board.GetWBChannelID(), kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 0, "",
                                        0, "", "");
    }
    // Each step waits for the boards to agree, as users act on what they see.
    bool RunScript(COwnedBoard& a, COwnedBoard& b)
    {
        a.Draw(Block(15, 100, kWBBoardPage, "A WHOLE BOARD"));
        if (!SameEverywhere(a, b, 1))
            return false;
        // Odd ids are drawn on a and even ids on b, so objects must travel both ways. Ids 1 to 4
        // go on page 0, 5 and 6 on page 1, and only 6 is of kind 10. The id doubles as the left
        // edge.
        for (std::uint32_t id = 1; id <= 6; ++id)
            (id % 2 ? a : b).Draw(Block(3, id, id <= 4 ? 0 : 1, Rect(id == 6 ? 10 : 4, static_cast<int>(id))));
        if (!SameEverywhere(a, b, 7))
            return false;
        // Colours objects 1 and 2 with 0xff. No wait separates the edits from here on: object 1 is
        // also deleted and object 5 is also on the cleared page, so both are gone at the end
        // whichever edit lands first.
        a.Draw(Block(8, 0, 0, Le(0xff) + Le(1) + Le(2)));
        // Moves objects 3 and 5 by (5, -3), the negative offset travelling as 0xfffffffd; object
        // 3's left edge goes from 3 to 8.
        b.Draw(Block(7, 0, 0, Le(5) + Le(static_cast<std::uint32_t>(-3)) + Le(3) + Le(5)));
        a.Draw(Block(10, 0, 0, Le(4) + Le(2)));
        b.Draw(Block(4, 0, 0, Le(1)));
        // Clears page 1: object 5 goes, while object 6, of kind 10, stays.
        a.Draw(Block(5, 0, 1));
        a.Draw(Block(19, 0, 0, "\1"));
        // The board file, 2, 3, 4 and the document page 6.
        return SameEverywhere(a, b, 5);
    }
    bool SameEverywhere(COwnedBoard& a, COwnedBoard& b, std::size_t objects)
    {
        return WaitUntil(
            [&] {
                // One snapshot of a serves both the count and the comparison. The count keeps two
                // empty boards from passing as equal. The relay's store is compared by number of
                // objects only.
                const auto oa = a.Objects();
                return oa.size() == objects && oa == b.Objects() &&
                       relay.StoreObjects(relayPort, a.GetWBChannelID()) == objects;
            },
            20000);
    }
};

TEST_F(WBStreams, TwoBoardsOverUdpAndTcpHoldTheSameObjectsAndALateJoinerFetchesThem)
{
    COwnedBoard a(5), b(5);
    CNotify na, nb;
    IWBSessionClient* ua = Udp(a, na);
    IWBSessionClient* tb = Tcp(b, nb);
    ASSERT_NE(ua, nullptr);
    ASSERT_NE(tb, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        // The results are dropped here; the wait ends on the connection counts alone.
        ua->IsDisconnected();
        tb->IsDisconnected();
        return na.connected.load() == 1 && nb.connected.load() == 1;
    }));
    ASSERT_TRUE(RunScript(a, b)) << a.Objects().size() << " " << b.Objects().size();
    const auto objects = a.Objects();
    EXPECT_EQ(objects.at(2).substr(12, 4), Le(0xff)) << "the colour reached every store";
    EXPECT_EQ(objects.at(2).substr(16, 4), Le(4)) << "and the width";
    EXPECT_EQ(objects.at(3).substr(20, 4), Le(8)) << "and the move";
    // The lock is not among the objects, so RunScript's comparison does not cover it and it needs
    // a wait of its own.
    EXPECT_TRUE(WaitUntil([&] { return b.IsLocked(); }));

    // This board draws nothing, so matching a's payloads shows that the contents reached it over
    // its session, not just the right count.
    COwnedBoard late(5);
    CNotify nl;
    IWBSessionClient* ul = Udp(late, nl);
    ASSERT_NE(ul, nullptr);
    EXPECT_TRUE(WaitUntil(
        [&] {
            ul->IsDisconnected();
            return late.Objects() == objects && late.IsLocked();
        },
        20000));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(ua->IsDisconnected() || tb->IsDisconnected() || ul->IsDisconnected());
    ul->ReleaseConnections();
    tb->ReleaseConnections();
    ua->ReleaseConnections();
    // Waits while the boards still exist; they are released only after their clients.
    EXPECT_TRUE(WaitUntil([&] { return relay.BoardSessionCount(relayPort) == 0; }))
        << "the UDP clients' disconnects and the closed connection end their relay sessions";
    late.ReleaseConnections();
    b.ReleaseConnections();
    a.ReleaseConnections();
}

TEST_F(WBStreams, TheSameUnderFivePercentLoss)
{
    // Set before the clients are created, so connecting has to survive the loss too. The two seeds
    // give each setting its own loss pattern.
    CRelayImpairment loss;
    loss.loss = 0.05;
    loss.seed = 7;
    relay.SetImpairment(relayPort, true, loss);
    loss.seed = 8;
    relay.SetImpairment(relayPort, false, loss);
    COwnedBoard a(6), b(6);
    CNotify na, nb;
    IWBSessionClient* ua = Udp(a, na);
    IWBSessionClient* ub = Udp(b, nb);
    ASSERT_TRUE(WaitUntil([&] {
        ua->IsDisconnected();
        ub->IsDisconnected();
        return na.connected.load() == 1 && nb.connected.load() == 1;
    }));
    // EXPECT rather than ASSERT, so the releases below still run when the script fails.
    EXPECT_TRUE(RunScript(a, b)) << a.Objects().size() << " " << b.Objects().size();
    ub->ReleaseConnections();
    ua->ReleaseConnections();
    b.ReleaseConnections();
    a.ReleaseConnections();
}

}  // namespace
