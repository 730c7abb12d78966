// The peer-to-peer link manager against a fake host on a headless loop, with
// a real local relay on loopback: the command table, probe rounds and their
// end, probe reception by source, the NAT query on the test clock, a peer
// that never answers, and who may fetch from the local relay.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ByteOrder.h"
#include "EndpointNotify.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/ThreadLoop.h"
#include "base/testing/WaitUntil.h"
#include "media/AudioChannel.h"
#include "media/IAudioReceiver.h"
#include "media/IVideoReceiver.h"
#include "media/IWBSessionClient.h"
#include "media/MTP2P.h"
#include "media/MediaDrops.h"
#include "media/WBChannel.h"
#include "nettest/Fd.h"
#include "nettest/LoopbackPort.h"
#include "RelayFixture.h"
#include "P2PHost.h"
#include "TestBytes.h"

namespace {

using p2ptest::kOwnId;
// In the probes below this id appears low byte first, as 2a000000, while the relay's own datagrams
// carry their ids high byte first.
constexpr std::uint32_t kPeer = 42;
// Still this machine but a different source address, so it can play a peer's local address or a
// stranger.
constexpr std::uint32_t kSecondLoopback = 0x7f000002;

using p2ptest::CFakeHost;
using p2ptest::Command;
using p2ptest::Sent;
using p2ptest::WithAddresses;

// Addresses are sent as decimal text of the 32-bit number, high byte first: 167772161 is
// 0x0A000001 and 16909060 is 0x01020304. Commands that carry our addresses must have exactly these
// six attributes.
const std::map<std::string, std::string> kOwnAddresses{{"localip", "167772161"}, {"natip", "16909060"},
                                                       {"localudpport", "5000"}, {"natudpport", "6000"},
                                                       {"nattype", "3"},         {"upnp", "1"}};

class P2PTest : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        // Made after the relay, which the base class has started by now, and released before it in
        // TearDown.
        p2p = CreateP2P(host);
        ASSERT_NE(p2p, nullptr);
        // The tests look at records and link states, which are reached through the class and not
        // through the IP2P interface.
        manager2p = dynamic_cast<CMTP2P*>(p2p);
        ASSERT_NE(manager2p, nullptr);
    }
    void TearDown() override
    {
        if (p2p)
            p2p->Release();
        RelayFixture::TearDown();
    }
    // The probes that reach the socket, as hexadecimal text.
    static std::vector<std::string> Probes(CUdpPeer& peer, int timeoutMs = 200)
    {
        std::vector<std::string> out;
        std::string bytes;
        // Reads until nothing comes for timeoutMs. Each call therefore costs at least that time,
        // and it empties the socket, so a later call sees only newer probes.
        while (peer.Receive(bytes, timeoutMs))
            out.push_back(Hex(bytes));
        return out;
    }
    void Run(CCmdPacket packet)
    {
        // The manager posts its messages to the loop, so host.sent is complete only once the
        // pending work has run.
        p2p->OnP2PCommand(packet);
        loop.RunPending();
    }

    CHeadlessLoop loop;
    // Declared after the loop it points to and so destroyed before it; swapping the two would
    // leave it with a dead loop.
    CScopedThreadLoop scoped{&loop};
    CFakeHost host;
    IP2P* p2p = nullptr;
    CMTP2P* manager2p = nullptr;
};

// --- commands -----------------------------------------------------------

struct CommandRow {
    const char* note;
    const char* type;
    bool recordBefore;                 // a record of the peer exists beforehand
    bool addressesDiffer;              // the command's local address differs from its public one
    int publicProbes;                  // probes at the public address
    int localProbes;                   // probes at the local address
    bool recordAfter;                  // a record exists afterwards (made or kept)
    std::vector<const char*> answers;  // p2ptypes sent back, in order
    const char* answerVud;             // namespace of the first answer
    bool answerAddresses;              // the first answer carries the six attributes
};

TEST_F(P2PTest, EachCommandMakesItsRecordProbesAndAnswers)
{
    const std::vector<CommandRow> rows = {
        {"START, one address: 3 probes", "P2P_START", false, false, 3, 0, true, {"P2P_START_ACK"}, "VUD_IM", true},
        {"START, two addresses: 3 + 3", "P2P_START", false, true, 3, 3, true, {"P2P_START_ACK"}, "VUD_IM", true},
        {"START_ACK replaces a record", "P2P_START_ACK", true, false, 3, 0, true, {"P2P_CMD"}, "VUD_IM", false},
        {"CMD probes again", "P2P_CMD", true, false, 3, 0, true, {"P2P_CMD_ACK"}, "VUD_IM", false},
        {"CMD_ACK while probing", "P2P_CMD_ACK", true, false, 3, 0, true, {"P2P_CMD"}, "VUD_IM", false},
        {"CMD without a record", "P2P_CMD", false, false, 0, 0, false, {"P2P_CMD_ACK"}, "VUD_IM", false},
        {"FETCH: answer, no record, our own FETCH",
         "P2P_FETCH",
         false,
         false,
         0,
         0,
         false,
         {"P2P_FETCH_ACK", "P2P_FETCH"},
         "",
         true},
        {"FETCH_ACK records, probes nothing", "P2P_FETCH_ACK", false, false, 0, 0, true, {}, "", false},
        {"an unknown type", "P2P_HELLO", false, false, 0, 0, false, {}, "", false},
    };
    std::uint32_t peerId = 100;
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.note);
        // A fresh id for each row, so no record left by an earlier row can change the outcome.
        const std::uint32_t peer = ++peerId;
        CUdpPeer pub;
        CUdpPeer local(kSecondLoopback);
        const std::uint32_t localIp = row.addressesDiffer ? kSecondLoopback : nettest::kLoopback;
        // When the two addresses are meant to be equal the ports must be equal as well. The
        // manager then probes that address once, with 3 probes and not 6.
        const std::uint16_t localPort = row.addressesDiffer ? local.Port() : pub.Port();
        if (row.recordBefore) {
            // P2P_FETCH_ACK stores the addresses but sends neither probe nor answer, so it sets up
            // a record without adding to what the row counts.
            Run(WithAddresses(Command("P2P_FETCH_ACK", peer), nettest::kLoopback, pub.Port(), localIp, localPort));
            host.sent.clear();
        }
        CCmdPacket packet = WithAddresses(Command(row.type, peer), nettest::kLoopback, pub.Port(), localIp, localPort);
        Run(packet);

        // The length 4 is needed: built from the literal alone, the string would end at its first
        // zero byte.
        const std::string probe = "02" + Hex(std::string("\xe9\x03\x00\x00", 4));  // 1001, little-endian
        const auto atPublic = Probes(pub);
        const auto atLocal = row.addressesDiffer ? Probes(local) : std::vector<std::string>{};
        EXPECT_EQ(atPublic, std::vector<std::string>(static_cast<std::size_t>(row.publicProbes), probe));
        EXPECT_EQ(atLocal, std::vector<std::string>(static_cast<std::size_t>(row.localProbes), probe));

        const auto record = manager2p->GetPeer(peer);
        // Fatal, because the fields are read only if there is a record. A fresh record is in the
        // Probing state even after P2P_FETCH_ACK, which sends no probe.
        ASSERT_EQ(record.has_value(), row.recordAfter);
        if (record) {
            EXPECT_EQ(record->natip, nettest::kLoopback);
            EXPECT_EQ(record->natport, pub.Port());
            EXPECT_EQ(record->localip, localIp);
            EXPECT_EQ(record->localport, localPort);
            EXPECT_TRUE(record->upnp);
            EXPECT_EQ(record->state, P2P_PEER::Probing);
        }
        // Must stop the test on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(host.sent.size(), row.answers.size());
        for (std::size_t i = 0; i < row.answers.size(); ++i) {
            EXPECT_EQ(host.sent[i].to, peer);
            EXPECT_EQ(host.sent[i].type, row.answers[i]);
        }
        if (!host.sent.empty()) {
            EXPECT_EQ(host.sent[0].vud, row.answerVud);
            const std::map<std::string, std::string> none;
            // An answer that should carry no addresses is compared with an empty map, so a stray
            // attribute fails the row too.
            EXPECT_EQ(host.sent[0].attributes, row.answerAddresses ? kOwnAddresses : none);
        }
        host.sent.clear();
    }
}

TEST_F(P2PTest, CommandsFromNobodyOrFromOneselfAreIgnoredAndCounted)
{
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::PeerCommand);
    CUdpPeer pub;
    for (std::uint32_t from : {0u, kOwnId, kOwnId})
        Run(WithAddresses(Command("P2P_START", from), nettest::kLoopback, pub.Port(), nettest::kLoopback, pub.Port()));
    Run(Command("P2P_NONSENSE", kPeer));
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(Probes(pub).empty());
    EXPECT_FALSE(manager2p->GetPeer(0));
    EXPECT_FALSE(manager2p->GetPeer(kOwnId));
    // Three commands with a forbidden sender, 0 once and the own id twice, and one of an unknown
    // type make four.
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::PeerCommand), before + 4);
}

TEST_F(P2PTest, AfterThreeRoundsTheNextCommandFailsTheLinkAndTheStartingSideStops)
{
    CUdpPeer dead;  // reads nothing back: no probe gets through
    manager2p->StartLink(kPeer, "VUD_IM");
    loop.RunPending();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, "P2P_START");
    EXPECT_EQ(host.sent[0].vud, "VUD_IM");
    EXPECT_EQ(host.sent[0].attributes, kOwnAddresses);
    host.sent.clear();

    // Round one, and the only command here with addresses. The two that follow carry none, so
    // their probes must go to the addresses kept in the record. Each round sends 3 probes and one
    // P2P_CMD: 9 and 3 in all.
    Run(WithAddresses(Command("P2P_START_ACK", kPeer), nettest::kLoopback, dead.Port(), nettest::kLoopback,
                      dead.Port()));
    Run(Command("P2P_CMD_ACK", kPeer));
    Run(Command("P2P_CMD_ACK", kPeer));
    EXPECT_EQ(Probes(dead).size(), 9u) << "three rounds of three";
    EXPECT_EQ(host.sent.size(), 3u);
    // Three rounds alone do not fail the link, as an answer to the last probes may still come.
    // Only the fourth command finds the rounds used up.
    EXPECT_EQ(manager2p->GetPeer(kPeer)->state, P2P_PEER::Probing);
    host.sent.clear();

    Run(Command("P2P_CMD_ACK", kPeer));
    EXPECT_TRUE(Probes(dead).empty());
    EXPECT_TRUE(host.sent.empty()) << "no further P2P_CMD";
    EXPECT_TRUE(manager2p->IsPeerFailed(kPeer));
    EXPECT_FALSE(manager2p->IsPeerConnected(kPeer));

    // StartLink returns the record to probing with no rounds run.
    manager2p->StartLink(kPeer, "VUD_VODOZAD");
    const auto record = manager2p->GetPeer(kPeer);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->state, P2P_PEER::Probing);
    // Without this reset the new attempt would fail at its first command, with three rounds
    // already counted.
    EXPECT_EQ(record->rounds, 0);
    EXPECT_FALSE(manager2p->IsPeerFailed(kPeer));
    loop.RunPending();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].vud, "VUD_VODOZAD");
}

TEST_F(P2PTest, AnEndpointThreadsStartLinkReachesTheHostOnItsOwnThread)
{
    // Joined before the check, so the call has surely ended and an empty list means that the
    // message was posted, not that it is late.
    std::thread([&] { manager2p->StartLink(kPeer, "VUD_IM"); }).join();
    EXPECT_TRUE(host.sent.empty()) << "posted, not sent on the endpoint's thread";
    loop.RunPending();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, "P2P_START");
}

// --- probes ---------------------------------------------------------------

struct ProbeRow {
    const char* note;
    bool fromSecondLoopback;  // from the local address (else from the public one)
    bool fromOtherPort;       // from another port of that address
    bool recorded;            // the probing user has a record
    bool answered;
    bool connected;
    bool portTaken;  // the record's public port becomes the source port
};

TEST_F(P2PTest, AProbeCountsOnlyFromARecordsAddresses)
{
    const std::vector<ProbeRow> rows = {
        {"public address, another port: the NAT's port is taken", false, true, true, true, true, true},
        {"public address and port", false, false, true, true, true, false},
        {"local address and port", true, false, true, true, true, false},
        {"a third address", true, true, true, false, false, false},
        {"a user without a record", false, false, false, false, false, false},
    };
    std::uint32_t peerId = 200;
    for (const ProbeRow& row : rows) {
        SCOPED_TRACE(row.note);
        const std::uint32_t peer = ++peerId;
        CUdpPeer pub;
        CUdpPeer local(kSecondLoopback);
        if (row.recorded)
            Run(WithAddresses(Command("P2P_FETCH_ACK", peer), nettest::kLoopback, pub.Port(), kSecondLoopback,
                              local.Port()));
        // The third address is 127.0.0.3, which the record does not name.
        CUdpPeer other(row.fromSecondLoopback ? 0x7f000003 : nettest::kLoopback);
        // fromOtherPort decides first. With both flags set the probe comes from 0x7f000003, an
        // address the record lacks; with only this flag it comes from the public address on a port
        // that is not the recorded one.
        CUdpPeer& from = row.fromOtherPort ? other : (row.fromSecondLoopback ? local : pub);
        const std::uint64_t strangers = GetMediaDropCount(EMediaDrop::ProbeStranger);
        std::string probe = FromHex("02 00000000");
        // The user id sits behind the type byte, low byte first. It is just a claim by the sender,
        // so the source address has to agree with that user's record.
        kvmedia::PutU32LE(&probe[1], peer);
        from.SendTo(port, probe);

        std::string answer;
        if (row.answered) {
            ASSERT_TRUE(from.Receive(answer));
            EXPECT_EQ(Hex(answer), "03e9030000");
            ASSERT_TRUE(from.Receive(answer));
            EXPECT_EQ(Hex(answer), "03e9030000");
        } else {
            EXPECT_FALSE(from.Receive(answer, 200));
            // The silent wait just above gives the relay time to handle the probe, so the count
            // can be compared directly.
            EXPECT_EQ(GetMediaDropCount(EMediaDrop::ProbeStranger), strangers + 1);
        }
        EXPECT_TRUE(WaitUntil([&] { return manager2p->IsPeerConnected(peer) == row.connected; }));
        if (row.recorded) {
            // A NAT may use another port towards us than the one it reported. Later packets have
            // to go to the port the probe really came from, so a probe from the public address
            // replaces the recorded one.
            EXPECT_EQ(manager2p->GetPeer(peer)->natport, row.portTaken ? from.Port() : pub.Port());
        }
    }
}

// The other side probes as soon as our START reaches it, so its first
// probes overtake its answer through the server: they are held, unanswered,
// until the answer makes the record, and then judged by the record's
// addresses like any later probe.
TEST_F(P2PTest, AProbeAheadOfTheAnswerToOurStartIsAnsweredOnlyOnceTheRecordNamesItsSource)
{
    struct Row {
        const char* note;
        bool started;    // we asked this peer for a link
        bool fromNamed;  // the probe comes from the address the answer names
        bool answered;   // twice, and the link connected at the answer
        // Row one counts the marker alone. In row two the held probes turn out to be foreign and
        // add one, not two. In row three both probes are dropped on arrival, which with the marker
        // makes three.
        int strangers;   // probes counted as from strangers, the marker's included
    };
    const std::vector<Row> rows = {
        {"started, from the address the answer names", true, true, true, 1},
        {"started, from an address the answer does not name", true, false, false, 2},
        {"not started: dropped at once and never answered", false, true, false, 3},
    };
    std::uint32_t peerId = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const std::uint32_t peer = ++peerId;
        CUdpPeer pub;
        CUdpPeer other(0x7f000003);
        CUdpPeer marker;
        CUdpPeer& from = row.fromNamed ? pub : other;
        if (row.started) {
            // The request is what makes the difference: an early probe is held only for a peer
            // that we asked for a link.
            manager2p->StartLink(peer, "VUD_IM");
            loop.RunPending();
        }
        const std::uint64_t strangers = GetMediaDropCount(EMediaDrop::ProbeStranger);
        std::string probe = FromHex("02 00000000");
        kvmedia::PutU32LE(&probe[1], peer);
        from.SendTo(port, probe);
        from.SendTo(port, probe);
        // A stranger's probe behind it: once that is counted, the relay has
        // handled the early one.
        marker.SendTo(port, FromHex("02 e7030000"));
        // Held probes are not counted yet, whereas the two of a peer we never asked are counted at
        // once. With the marker the wait is therefore for 1 or 3.
        const std::uint64_t early = row.started ? 0 : 2;
        ASSERT_TRUE(WaitUntil([&] { return GetMediaDropCount(EMediaDrop::ProbeStranger) == strangers + early + 1; }));
        std::string datagram;
        EXPECT_FALSE(from.Receive(datagram, 100)) << "answered before the record";
        EXPECT_FALSE(manager2p->IsPeerConnected(peer));

        Run(WithAddresses(Command("P2P_START_ACK", peer), nettest::kLoopback, pub.Port(), nettest::kLoopback,
                          pub.Port()));
        // No wait: the held probe is judged while the command is handled, on this thread.
        EXPECT_EQ(manager2p->IsPeerConnected(peer), row.answered);
        const std::vector<std::string> got = Probes(from);
        // The P2P_START_ACK also sets off our own probes, which start with 02 and reach the same
        // socket, so only the 03 datagrams are counted.
        EXPECT_EQ(std::count(got.begin(), got.end(), "03e9030000"), row.answered ? 2 : 0);
        EXPECT_EQ(GetMediaDropCount(EMediaDrop::ProbeStranger), strangers + row.strangers);
        EXPECT_TRUE(Probes(marker).empty());
    }
}

TEST_F(P2PTest, AProbeAnswerConnectsWithoutAnAnswerOfItsOwn)
{
    CUdpPeer pub;
    Run(WithAddresses(Command("P2P_FETCH_ACK", kPeer), nettest::kLoopback, pub.Port(), nettest::kLoopback, pub.Port()));
    // Type 03 is an answer and 2a000000 is kPeer. Replying to an answer would have the two sides
    // answering each other without end.
    pub.SendTo(port, FromHex("03 2a000000"));
    EXPECT_TRUE(WaitUntil([&] { return manager2p->IsPeerConnected(kPeer); }));
    std::string answer;
    EXPECT_FALSE(pub.Receive(answer, 100));
}

// --- NAT discovery ------------------------------------------------------------

TEST(P2PNat, OneQueryASecondUntilTheServersAnswerWhichIsReportedOnceOnTheHostsThread)
{
    // This test does without the fixture because the clock has to be there before the relay thread
    // starts and takes its time from it.
    CTestClock clock(10000);
    CHeadlessLoop loop;
    CScopedThreadLoop scoped(&loop);
    ILocalMcuMgr* relay = CreateLocalMcuMgr(0);
    ASSERT_NE(relay, nullptr);
    const std::uint16_t port = relay->GetUDPPort();
    CFakeHost host;
    IP2P* p2p = CreateP2P(host);
    ASSERT_NE(p2p, nullptr);
    CUdpPeer server;
    CUdpPeer elsewhere;
    p2p->SetNATServer(nettest::kLoopback, server.Port());

    // Waits until the relay thread sleeps on the test clock before moving it, so the step is not
    // lost on a busy thread. It moves 1001 ms because a query is due only after more than 1000.
    auto second = [&] {
        ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() >= 1; }));
        clock.Advance(1001);
    };
    std::string bytes;
    for (int i = 0; i < 2; ++i) {
        second();
        ASSERT_TRUE(server.Receive(bytes));
        EXPECT_EQ(Hex(bytes), "07");
        // The clock stands still between the steps, so a second query here would mean that the
        // thread does not keep to its interval.
        EXPECT_FALSE(server.Receive(bytes, 50)) << "one query a second";
    }

    const std::uint64_t shortOnes = GetMediaDropCount(EMediaDrop::NatAnswerLength);
    const std::uint64_t foreign = GetMediaDropCount(EMediaDrop::NatSource);
    // One answer is a byte too short and the other comes from a socket that is not the server.
    // Both must be counted and leave the query pending, which the next second shows.
    server.SendTo(port, FromHex("07 7f000001 12"));
    elsewhere.SendTo(port, FromHex("07 0a0a0a0a 1234"));
    ASSERT_TRUE(WaitUntil([&] {
        return GetMediaDropCount(EMediaDrop::NatAnswerLength) > shortOnes &&
               GetMediaDropCount(EMediaDrop::NatSource) > foreign;
    }));
    second();
    ASSERT_TRUE(server.Receive(bytes)) << "still pending";

    server.SendTo(port, FromHex("07 7f000001 3039"));
    server.SendTo(port, FromHex("07 7f000001 3039"));
    // The answer arrives on a relay thread but is reported on the host's, so this wait has to run
    // the loop as well.
    ASSERT_TRUE(WaitUntil(loop, [&] { return host.natAddresses.size() == 1; }));
    second();
    EXPECT_FALSE(server.Receive(bytes, 200)) << "answered: no further query";
    // Gives a report of the repeated answer the chance to run. The list must still hold one entry,
    // with port 0x3039 = 12345.
    loop.RunPending();
    EXPECT_EQ(host.natAddresses, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0x7f000001, 12345}}));

    // A new session asks its server again; the own sign-out ends a query
    // still pending.
    p2p->SetNATServer(nettest::kLoopback, server.Port());
    second();
    ASSERT_TRUE(server.Receive(bytes));
    p2p->OnSignedOut();
    second();
    EXPECT_FALSE(server.Receive(bytes, 200)) << "a query of the ended session";

    // The manager is released before the relay whose socket it uses.
    p2p->Release();
    relay->ReleaseConnections();
}

// --- a peer that never answers ---------------------------------------------------

TEST(P2PSilentPeer, ALinkUnansweredFor20sFailsAndItsReceiversGiveUp4sLater)
{
    CTestClock clock(10000);
    CHeadlessLoop loop;
    CScopedThreadLoop scoped(&loop);
    ILocalMcuMgr* relay = CreateLocalMcuMgr(0);
    ASSERT_NE(relay, nullptr);
    CFakeHost host;
    IP2P* p2p = CreateP2P(host);
    auto* manager = dynamic_cast<CMTP2P*>(p2p);
    ASSERT_NE(manager, nullptr);

    CEndpointNotify notify;
    IAudioReceiver* audio = CreateAudioReceiverP2P(notify, 7, kPeer, "VUD_IM");
    IVideoReceiver* video = CreateVideoReceiverP2P(notify, 8, kPeer, "VUD_IM");
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(video, nullptr);
    loop.RunPending();
    // Two receivers of the same peer each ask for the link, so two P2P_START go out.
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].type, "P2P_START");

    auto pollBoth = [&] { return std::make_pair(audio->IsDisconnected(), video->IsDisconnected()); };
    // Probing: the receivers wait, however rarely they are polled.
    clock.Advance(19999);
    EXPECT_FALSE(manager->IsPeerFailed(kPeer));
    EXPECT_EQ(pollBoth(), std::make_pair(false, false));
    // The link fails at exactly 20000 ms. The receivers' own limit starts from there and must be
    // exceeded: 4000 ms later they still wait, and at 4001 both give up.
    clock.Advance(1);
    EXPECT_TRUE(manager->IsPeerFailed(kPeer));
    EXPECT_EQ(pollBoth(), std::make_pair(false, false)) << "the 4 s count from the failure";
    clock.Advance(4000);
    EXPECT_EQ(pollBoth(), std::make_pair(false, false));
    clock.Advance(1);
    EXPECT_EQ(pollBoth(), std::make_pair(true, true));
    EXPECT_EQ(notify.connected.load(), 0);

    audio->ReleaseConnections();
    video->ReleaseConnections();
    p2p->Release();
    relay->ReleaseConnections();
}

TEST_F(P2PTest, AnAddressRequestUnansweredFor20sCountsAsFailed)
{
    CTestClock clock(10000);
    // Without a record the result is empty and the peer is asked for its addresses; the caller is
    // expected to try again later.
    EXPECT_FALSE(manager2p->FetchPeer(kPeer));
    loop.RunPending();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].type, "P2P_FETCH");
    EXPECT_EQ(host.sent[0].vud, "");
    EXPECT_TRUE(host.sent[0].attributes.empty());
    // The limit runs from the first request: 10000 + 9999 is still within it and one more
    // millisecond reaches 20000. If the second request restarted it, a receiver that polls would
    // never see a failure.
    clock.Advance(10000);
    EXPECT_FALSE(manager2p->FetchPeer(kPeer)) << "asking again does not put the limit off";
    clock.Advance(9999);
    EXPECT_FALSE(manager2p->IsPeerFailed(kPeer));
    clock.Advance(1);
    EXPECT_TRUE(manager2p->IsPeerFailed(kPeer));

    // An answer, even a late one, gives the record.
    Run(WithAddresses(Command("P2P_FETCH_ACK", kPeer), nettest::kLoopback, 4000, nettest::kLoopback, 4000));
    EXPECT_FALSE(manager2p->IsPeerFailed(kPeer));
    ASSERT_TRUE(manager2p->FetchPeer(kPeer));
    EXPECT_EQ(manager2p->FetchPeer(kPeer)->natport, 4000);
}

// What a session's end leaves: a peer that went offline, or the own sign-out.
TEST_F(P2PTest, RecordsOfAnEndedSessionGoAndTheNextRequestAsksAfresh)
{
    struct Row {
        const char* note;
        bool ownSignOut;      // else the peer went offline
        bool waitingForPeer;  // an endpoint's address request for the peer is unanswered
        // A waiting endpoint keeps the record when the peer goes offline, but not at the own
        // sign-out, which ends the session for all peers.
        bool recordAfter;
    };
    const Row rows[] = {
        {"the peer went offline", false, false, false},
        {"the peer went offline while an endpoint waits for him", false, true, true},
        {"the own sign-out", true, false, false},
        {"the own sign-out while an endpoint waits", true, true, false},
    };
    constexpr std::uint32_t kOther = 43;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        Run(WithAddresses(Command("P2P_FETCH_ACK", kPeer), nettest::kLoopback, 4000, nettest::kLoopback, 4000));
        Run(WithAddresses(Command("P2P_FETCH_ACK", kOther), nettest::kLoopback, 4100, nettest::kLoopback, 4100));
        // Asked while the record is there already, so the row tests the open request and not a
        // missing record.
        if (row.waitingForPeer)
            manager2p->StartLink(kPeer, "VUD_IM");
        loop.RunPending();
        host.sent.clear();
        if (row.ownSignOut)
            p2p->OnSignedOut();
        else
            p2p->OnUserOffline(kPeer);
        EXPECT_EQ(manager2p->GetPeer(kPeer).has_value(), row.recordAfter);
        // One peer going offline must leave the others alone, while the own sign-out clears them
        // too.
        EXPECT_EQ(manager2p->GetPeer(kOther).has_value(), !row.ownSignOut) << "another peer's record";
        if (!row.recordAfter) {
            // The next session's addresses are asked for, not the old ones used.
            EXPECT_FALSE(manager2p->FetchPeer(kPeer));
            loop.RunPending();
            ASSERT_EQ(host.sent.size(), 1u);
            EXPECT_EQ(host.sent[0].type, "P2P_FETCH");
        }
        // Clears what the row left, such as the kept record and the open request, so that the next
        // row starts from nothing.
        p2p->OnSignedOut();
        host.sent.clear();
    }
}

struct CBoardNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

TEST_F(P2PTest, WhiteboardPeerClientsWaitWhileTheLinkIsProbedAndGiveUpOnceItFailed)
{
    CTestClock clock(10000);
    CWBChannel board(31);
    // The channel must be up before the clients are made, as they name it by its number and are
    // counted among its sessions.
    board.Connect();
    CBoardNotify notify;
    IWBSessionClient* udp = CreateWBSessionClientP2P(notify, 31, kPeer);
    IWBSessionClient* tcp = CreateWBSessionClientP2PTCP(notify, 31, kPeer);
    ASSERT_NE(udp, nullptr);
    ASSERT_NE(tcp, nullptr);
    loop.RunPending();
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent[0].type, "P2P_START");
    EXPECT_EQ(board.GetSessionCount(), 2);

    clock.Advance(19999);
    EXPECT_FALSE(udp->IsDisconnected()) << "probing: no limit";
    EXPECT_FALSE(tcp->IsDisconnected()) << "no address yet";
    clock.Advance(1);
    ASSERT_TRUE(manager2p->IsPeerFailed(kPeer));
    EXPECT_FALSE(udp->IsDisconnected()) << "the 4 s count from the failure";
    // The two clients end at different times. The TCP one cannot start without an address and
    // gives up with the link; the UDP one gets 4 s more and ends at 4001 ms after the failure.
    EXPECT_TRUE(tcp->IsDisconnected()) << "no address will come";
    clock.Advance(4000);
    EXPECT_FALSE(udp->IsDisconnected());
    clock.Advance(1);
    EXPECT_TRUE(udp->IsDisconnected());
    EXPECT_EQ(notify.connected.load(), 0);
    // Both clients leave the channel before it is released; the count of 0 shows that neither
    // stayed on it.
    udp->ReleaseConnections();
    tcp->ReleaseConnections();
    EXPECT_EQ(board.GetSessionCount(), 0);
    board.ReleaseConnections();
}

// --- who may fetch from the local relay ---------------------------------------------

std::string AudioConnect(std::uint32_t channel, std::uint32_t receiver)
{
    std::string d(14, '\0');
    d[0] = static_cast<char>(MCU_MEDIA_AUDIO);
    d[1] = static_cast<char>(MCU_AUDIO_CONNECT);
    kvmedia::PutU32BE(&d[2], receiver);
    kvmedia::PutU32BE(&d[6], channel);
    // Each sender in the test below claims to be kPeer, so the claimed user id alone must not open
    // the relay. The source address and port decide.
    kvmedia::PutU32BE(&d[10], kPeer);
    return d;
}

TEST_F(P2PTest, OnlyARecordedPeersAddressAndPortGetsASink)
{
    CAudioChannel channel(61);
    CUdpPeer peer;
    CUdpPeer samehost;  // the peer's address, another port
    CUdpPeer stranger(kSecondLoopback);
    Run(WithAddresses(Command("P2P_FETCH_ACK", kPeer), nettest::kLoopback, peer.Port(), nettest::kLoopback,
                      peer.Port()));
    const std::uint64_t refused = GetMediaDropCount(EMediaDrop::NotAPeer);
    stranger.SendTo(port, AudioConnect(61, 1));
    // The right address with the wrong port is refused like a stranger. Receiver ids 1, 2 and 3
    // differ, so no request can be taken for a repeat of another.
    samehost.SendTo(port, AudioConnect(61, 2));
    EXPECT_TRUE(ReadAll(stranger).empty());
    EXPECT_TRUE(ReadAll(samehost).empty());
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::NotAPeer), refused + 2);
    EXPECT_EQ(channel.GetAudioSinkCount(), 0u);

    peer.SendTo(port, AudioConnect(61, 3));
    EXPECT_EQ(CountCommand(ReadAll(peer), MCU_AUDIO_CONNECT_ACK), 2);
    EXPECT_EQ(channel.GetAudioSinkCount(), 1u);
}

// A TCP connection from that loopback address; true when the relay closed it.
bool TcpRefusedFrom(std::uint32_t from, std::uint16_t port, const std::string& firstFrame)
{
    nettest::CFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(from);
    // Binding before the connect fixes the source address, with port 0 leaving the port to the
    // system. A failed bind or connect gives false, so it cannot pass for a refusal by the relay.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return false;
    a.sin_addr.s_addr = htonl(nettest::kLoopback);
    a.sin_port = htons(port);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return false;
    return nettest::WriteAll(fd.Get(), firstFrame) && nettest::WaitForClose(fd.Get());
}

TEST_F(P2PTest, ATcpFirstFrameIsReadOnlyFromARecordedPeersAddress)
{
    // TCP clients get a source port from the system, so the recorded port 4000 cannot match. Only
    // the address is compared, unlike for a UDP connect.
    Run(WithAddresses(Command("P2P_FETCH_ACK", kPeer), nettest::kLoopback, 4000, nettest::kLoopback, 4000));
    // A desktop receiver naming a channel not held: a recorded peer's frame
    // is read (and refused for its channel), a stranger's is not read at all.
    const std::string desktop("\0\0\0\x0b\0\0\0\x04\x11\x22\x33\x44", 12);
    const std::uint64_t unknown = GetMediaDropCount(EMediaDrop::TcpUnknownChannel);
    const std::uint64_t refused = GetMediaDropCount(EMediaDrop::NotAPeer);
    ASSERT_TRUE(TcpRefusedFrom(kSecondLoopback, port, desktop));
    EXPECT_TRUE(WaitUntil([&] { return GetMediaDropCount(EMediaDrop::NotAPeer) == refused + 1; }));
    // Checked once the refusal has been counted: had the frame been read, its unknown channel
    // would have been counted here.
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::TcpUnknownChannel), unknown);
    ASSERT_TRUE(TcpRefusedFrom(nettest::kLoopback, port, desktop));
    EXPECT_TRUE(WaitUntil([&] { return GetMediaDropCount(EMediaDrop::TcpUnknownChannel) == unknown + 1; }));
    // The recorded peer's frame must be refused for its channel alone, so the count of strangers
    // stays at one.
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::NotAPeer), refused + 1);
}

}  // namespace
