// The attempts of the file-channel transports, as tables: the receiver's
// direct way and the relay the sender announces, the sender's walk through a
// ring of three relays in each transport mode and through a proxy, factories
// that give nothing, and the announcements that move a receiver or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeFileTransports.h"
#include "FileChannelTransports.h"

namespace {

// Drives a file channel's receiver and sender against factories that record each attempt, then
// compares the recorded list with the expected one. The two test classes answer what the
// transports ask for, namely mode, proxy and relays, from plain fields that a row sets before
// connecting. No timer runs: a call of CheckReconnect is one tick, and fake.broken makes all links
// look lost, so a tick then leads to one more step. The receiver's request for a relay goes into
// the same list as "file_ack", which fixes its place among the attempts.
constexpr std::uint32_t kIp(int a, int b, int c, int d)
{
    // The parts are widened before shifting, because an int of 128 or more moved up by 24 bits
    // would not fit in a signed 32-bit value.
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// The one relay here with three addresses, which the announcement test needs to put them in
// another order. Logged attempts show its first address, 1.0.0.1.
const tagMCU_ITEM kM1{kIp(1, 0, 0, 1), kIp(10, 0, 0, 1), kIp(20, 0, 0, 1), 5000};
const tagMCU_ITEM kM2{kIp(1, 0, 0, 2), 0, 0, 5000};
const tagMCU_ITEM kM3{kIp(1, 0, 0, 3), 0, 0, 5000};

// The proxy of the given type on a loopback port (type 0: none).
tagAVProxy TestProxy(int type)
{
    tagAVProxy p;
    p.type = type;
    // For type 0 the host and port stay as the structure sets them up.
    if (type != 0) {
        p.host = "127.0.0.1";
        p.port = 1080;
    }
    return p;
}

class CTestReceiver : public CFileChannelTransfer {
public:
    // The reference is kept here as well as handed to the base, so that the relay request can be
    // written into the factory's list.
    explicit CTestReceiver(CFakeFileTransports& f) : CFileChannelTransfer(f), fake(f) {}
    void OnFileReceiverData(const char*, int) override {}
    tagAVProxy GetProxy() override
    {
        tagAVProxy p = TestProxy(proxy);
        // The receiver's proxy carries a login while the sender's does not; the recorded text
        // shows the type alone, so the rows look the same.
        if (proxy != 0) {
            p.user = "kvuser";
            p.password = "kvpass";
        }
        return p;
    }
    int GetTransMode() override { return mode; }
    // Recording is all that happens: no answer follows until the test calls SetSenderMCU itself.
    void RequestSenderMCU() override { fake.attempts.push_back("file_ack"); }

    CFakeFileTransports& fake;
    int proxy = 0;
    // As the rows use it: 0 forces UDP, 1 forces TCP and 2 chooses automatically.
    int mode = 2;
};

class CTestSender : public CFileChannelSender {
public:
    explicit CTestSender(CFakeFileTransports& f) : CFileChannelSender(f) {}
    std::uint32_t GetChannelID() override { return 77; }
    // The comma expression copies the first relay and then yields its index 0; an empty ring gives
    // -1 and leaves mcu alone.
    int GetFirstMCU(tagMCU_ITEM& mcu) override { return ring.empty() ? -1 : (mcu = ring[0], 0); }
    int GetNextMCU(int index, tagMCU_ITEM& mcu) override
    {
        if (ring.empty())
            return -1;
        // Wraps around: with three relays, index 2 is followed by (2 + 1) % 3 = 0.
        const int next = (index + 1) % static_cast<int>(ring.size());
        mcu = ring[static_cast<std::size_t>(next)];
        return next;
    }
    tagAVProxy GetProxy() override { return TestProxy(proxy); }
    int GetTransMode() override { return mode; }

    std::vector<tagMCU_ITEM> ring{kM1, kM2, kM3};
    int proxy = 0;
    int mode = 2;
};

struct ReceiverRow {
    const char* note;
    int mode;
    int proxy;
    // 0 means the peer is unknown, which makes Open return false and skips the direct way.
    std::uint32_t peer;
    bool refuse;  // the factories give nothing
    int ticks;    // checks with a timed-out link
    std::vector<std::string> attempts;
};

TEST(FileChannelTransports, ReceiverTriesTheDirectWayThenFollowsTheAnnouncedRelay)
{
    // The list has one entry from the opening, one per tick and one from the announcement: 5 ticks
    // in the first row give 7 entries. The proxy row is set to forced UDP, yet its relay links are
    // TCP, so the proxy outweighs the mode.
    const std::vector<ReceiverRow> rows = {
        {"automatic: P2P TCP, P2P UDP, then the relay alternating",
         2,
         0,
         7,
         false,
         5,
         {"p2p-tcp", "p2p-udp", "file_ack", "tcp 1.0.0.1:5000", "udp 1.0.0.1:5000", "tcp 1.0.0.1:5000",
          "udp 1.0.0.1:5000"}},
        {"forced UDP stays on UDP at the relay",
         0,
         0,
         7,
         false,
         4,
         {"p2p-tcp", "p2p-udp", "file_ack", "udp 1.0.0.1:5000", "udp 1.0.0.1:5000", "udp 1.0.0.1:5000"}},
        {"forced TCP stays on TCP at the relay",
         1,
         0,
         7,
         false,
         3,
         {"p2p-tcp", "p2p-udp", "file_ack", "tcp 1.0.0.1:5000", "tcp 1.0.0.1:5000"}},
        {"a proxy carries every relay link",
         0,
         2,
         7,
         false,
         3,
         {"p2p-tcp", "p2p-udp", "file_ack", "tcp 1.0.0.1:5000 proxy 2", "tcp 1.0.0.1:5000 proxy 2"}},
        {"no peer id: the relay from the start",
         2,
         0,
         0,
         false,
         2,
         {"file_ack", "tcp 1.0.0.1:5000", "udp 1.0.0.1:5000", "tcp 1.0.0.1:5000"}},
        {"factories that give nothing count as timed-out links",
         2,
         0,
         7,
         true,
         3,
         {"p2p-tcp (none)", "p2p-udp (none)", "file_ack", "tcp 1.0.0.1:5000 (none)", "udp 1.0.0.1:5000 (none)"}},
    };
    for (const ReceiverRow& row : rows) {
        SCOPED_TRACE(row.note);
        CFakeFileTransports fake;
        fake.refuse = row.refuse;
        CTestReceiver receiver(fake);
        receiver.mode = row.mode;
        receiver.proxy = row.proxy;
        // The receive session asks for the relay when the direct way is
        // not even tried.
        if (!receiver.Open(31, row.peer))
            receiver.RequestSenderMCU();
        bool announced = false;
        // Runs one pass more than there are ticks, so that a "file_ack" caused by the last tick
        // would still be answered before the loop ends.
        for (int tick = 0; tick <= row.ticks; ++tick) {
            if (!announced && !fake.attempts.empty() && fake.attempts.back() == "file_ack") {
                // The answer is true even where the factories refuse: it says that the receiver
                // turned to the relay, not that a link came up.
                EXPECT_TRUE(receiver.SetSenderMCU(kM1));
                announced = true;
            }
            if (tick == row.ticks)
                break;
            // The flag belongs to the factory and not to one link, so links made from now on are
            // lost as well by the next check.
            fake.broken = true;
            receiver.CheckReconnect();
        }
        EXPECT_EQ(fake.attempts, row.attempts);
        // All rows end at the relay, whether the direct way failed or was never tried.
        EXPECT_FALSE(receiver.IsP2PActive());
    }
}

TEST(FileChannelTransports, ALiveLinkIsLeftAlone)
{
    CFakeFileTransports fake;
    CTestReceiver receiver(fake);
    ASSERT_TRUE(receiver.Open(31, 7));
    // With broken still false, repeated checks must add no attempt and must not give up the direct
    // way.
    for (int i = 0; i < 3; ++i)
        receiver.CheckReconnect();
    EXPECT_EQ(fake.attempts, std::vector<std::string>{"p2p-tcp"});
    EXPECT_TRUE(receiver.IsP2PActive());
    receiver.Stop();
    // One link was made, so stopping must release exactly one.
    EXPECT_EQ(fake.released, 1);
    EXPECT_FALSE(receiver.HasReceiver());
}

struct SenderRow {
    const char* note;
    int mode;
    int proxy;
    bool refuse;
    int ticks;
    std::vector<std::string> attempts;
};

TEST(FileChannelTransports, SenderWalksTheRingByTheToggleRule)
{
    const std::string m1 = "1.0.0.1:5000", m2 = "1.0.0.2:5000", m3 = "1.0.0.3:5000";
    // Relay and transport advance by mode. Automatic spends UDP and TCP on a relay before moving
    // on, so three relays take six attempts and the seventh is back at the first. A forced mode
    // has one transport to try and moves on at once, while a proxy gets two TCP tries per relay.
    const std::vector<SenderRow> rows = {
        {"automatic: UDP then TCP on each relay, wrapping",
         2,
         0,
         false,
         6,
         {"udp " + m1, "tcp " + m1, "udp " + m2, "tcp " + m2, "udp " + m3, "tcp " + m3, "udp " + m1}},
        {"forced TCP moves on after every failure",
         1,
         0,
         false,
         3,
         {"tcp " + m1, "tcp " + m2, "tcp " + m3, "tcp " + m1}},
        {"forced UDP moves on after every failure too",
         0,
         0,
         false,
         3,
         {"udp " + m1, "udp " + m2, "udp " + m3, "udp " + m1}},
        {"a proxy: twice each relay",
         0,
         2,
         false,
         4,
         {"tcp " + m1 + " proxy 2", "tcp " + m1 + " proxy 2", "tcp " + m2 + " proxy 2", "tcp " + m2 + " proxy 2",
          "tcp " + m3 + " proxy 2"}},
        {"factories that give nothing count as timed-out links",
         2,
         0,
         true,
         2,
         {"udp " + m1 + " (none)", "tcp " + m1 + " (none)", "udp " + m2 + " (none)"}},
    };
    for (const SenderRow& row : rows) {
        SCOPED_TRACE(row.note);
        CFakeFileTransports fake;
        fake.refuse = row.refuse;
        CTestSender sender(fake);
        sender.mode = row.mode;
        sender.proxy = row.proxy;
        // Connect reports whether a link was made. After a refusal the checks below must still
        // walk on through the ring.
        EXPECT_EQ(sender.Connect(), !row.refuse);
        fake.broken = true;
        for (int tick = 0; tick < row.ticks; ++tick)
            sender.CheckReconnect();
        EXPECT_EQ(fake.attempts, row.attempts);
        // What the connection text says: a proxy link is TCP.
        EXPECT_EQ(sender.IsUseTcp(), row.attempts.back().rfind("tcp", 0) == 0);
    }
}

TEST(FileChannelTransports, SenderGivesItsRelayOnlyOnceItAnswered)
{
    CFakeFileTransports fake;
    CTestSender sender(fake);
    ASSERT_TRUE(sender.Connect());
    // Connected here means that a link object exists; the relay has not answered yet, which is why
    // GetMCU is still empty.
    EXPECT_TRUE(sender.IsConnected());
    EXPECT_EQ(sender.GetMCU(), tagMCU_ITEM{}) << "not answered yet";
    // The fake link never reports by itself, so the test makes the call that a relay's answer
    // would cause, passing the relay's first address.
    sender.OnFileSenderConnected(kM1.ip0);
    EXPECT_EQ(sender.GetMCU(), kM1);
    sender.Disconnect();
    EXPECT_FALSE(sender.IsConnected());
    // Disconnecting also forgets the answer, so an old relay cannot be announced afterwards.
    EXPECT_EQ(sender.GetMCU(), tagMCU_ITEM{});

    CTestSender empty(fake);
    empty.ring.clear();
    EXPECT_FALSE(empty.Connect()) << "an empty ring";
    EXPECT_FALSE(empty.IsConnected());
}

struct AnnouncementRow {
    const char* note;
    tagMCU_ITEM announced;
    bool moves;
};

TEST(FileChannelTransports, AnAnnouncementMovesTheReceiverOnlyToAnotherRelay)
{
    // A relay counts as the same when its addresses match in any order and its port is equal. An
    // announcement without an address is ignored and the running link stays.
    const std::vector<AnnouncementRow> rows = {
        {"the same addresses in another order", {kM1.ip2, kM1.ip0, kM1.ip1, 5000}, false},
        {"the same addresses on another port", {kM1.ip0, kM1.ip1, kM1.ip2, 5001}, true},
        {"no address at all", {0, 0, 0, 0}, false},
        {"another relay", kM2, true},
    };
    for (const AnnouncementRow& row : rows) {
        SCOPED_TRACE(row.note);
        CFakeFileTransports fake;
        CTestReceiver receiver(fake);
        // Peer 0 skips the direct way, so each row starts from a link to the first relay.
        if (!receiver.Open(31, 0))
            receiver.RequestSenderMCU();
        ASSERT_TRUE(receiver.SetSenderMCU(kM1));
        // Taken after the setup, so that the comparison below counts just what the second
        // announcement caused.
        const std::size_t before = fake.attempts.size();
        EXPECT_EQ(receiver.SetSenderMCU(row.announced), row.moves);
        EXPECT_EQ(fake.attempts.size(), before + (row.moves ? 1 : 0));
        if (row.moves) {
            EXPECT_EQ(fake.attempts.back(), "tcp " + CFakeFileTransports::Address(row.announced));
        }
    }
}

// The sender may answer the first acknowledgement while the receiver still
// tries the direct way; the relay is kept and used once that way is given up,
// when the sender announces the same relay again.
TEST(FileChannelTransports, ARelayAnnouncedDuringTheDirectWayIsUsedAfterIt)
{
    CFakeFileTransports fake;
    CTestReceiver receiver(fake);
    ASSERT_TRUE(receiver.Open(31, 7));
    // While the direct link is active the announcement must not replace it, so the result is false
    // and nothing is attempted.
    EXPECT_FALSE(receiver.SetSenderMCU(kM1)) << "only stored";
    fake.broken = true;
    // Two checks are needed to use up the direct way: the first goes from P2P TCP to P2P UDP, the
    // second gives up and asks for the relay.
    receiver.CheckReconnect();
    receiver.CheckReconnect();
    ASSERT_EQ(fake.attempts.back(), "file_ack");
    // From here links count as alive again, so the relay link made next is not taken for a lost
    // one.
    fake.broken = false;
    // The same relay was stored earlier, but no link runs to it yet, so the repeated announcement
    // has to start one.
    EXPECT_TRUE(receiver.SetSenderMCU(kM1));
    EXPECT_EQ(fake.attempts.back(), "tcp 1.0.0.1:5000");
    EXPECT_FALSE(receiver.SetSenderMCU(kM1)) << "now running there";
    // Two direct attempts, the request and one relay link; the last announcement added nothing.
    EXPECT_EQ(fake.attempts.size(), 4u);
}

}  // namespace
