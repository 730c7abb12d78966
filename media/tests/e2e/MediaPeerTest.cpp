// Two mediapeer processes signed in to the stand-in servers as two demo
// accounts: each runs its own local relay, live on UDP and on TCP at the
// number it reports, and links to the other directly.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "media/MediaDrops.h"
#include "nettest/Fd.h"
#include "nettest/LoopbackPort.h"
#include "nettest/Microsocks.h"
#include "nettest/Tinyproxy.h"
#include "PeerProcess.h"
#include "standin/RawClient.h"
#include "standin/StandinHarness.h"

namespace {

// Drives mediapeer processes by text commands and judges them by the lines they print. A query
// helper notes the peer's line count, sends its command and waits for an answer from that index
// on, so an earlier line with the same prefix cannot pass for the new answer. Sign-in comes first,
// since the relay ports and relay sets that the tests pass to senders and receivers are read from
// a peer that is signed in. Traffic is then fed or polled in rounds until a counter gets to its
// goal, because delivery takes its own time. The harness is the state shared by the helpers and
// the test bodies, and the test bodies end by asking the peers to quit and expecting exit code 0.
class MediaPeerTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against servers that
    // did not start; TearDown still runs.
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }
    void TearDown() override { harness.Stop(); }

    // Starts a peer as that demo account and waits for its relay; the relay's
    // port, 0 on failure.
    std::uint16_t SignIn(CPeerProcess& peer, const std::string& user)
    {
        // The harness's account supplies both the credentials and the uid expected back, so a
        // login line with a non-zero result or with another uid does not count as signed in.
        const CDemoAccount account = CStandinHarness::Demo(user);
        if (!peer.Start({MEDIAPEER_PATH, "127.0.0.1", std::to_string(harness.NodePort()), account.username,
                         account.password, CStandinHarness::DemoDomain(), harness.VersionText()}))
            return 0;
        if (peer.WaitLine("login 0 " + std::to_string(account.uid)).empty())
            return 0;
        // The relay line is awaited only after the login line. The prefix "relay " is six
        // characters long, so "relay 4000" gives 4000.
        const std::string relay = peer.WaitLine("relay ");
        return relay.empty() ? 0 : static_cast<std::uint16_t>(std::stoul(relay.substr(6)));
    }

    // The peer's count of one drop cause.
    static std::uint64_t Drops(CPeerProcess& peer, EMediaDrop cause)
    {
        const std::size_t from = peer.LineCount();
        // The closing space keeps one cause from matching another: "drop 1 " does not match a line
        // "drop 12 7".
        const std::string prefix = "drop " + std::to_string(static_cast<int>(cause)) + " ";
        peer.Send("drop " + std::to_string(static_cast<int>(cause)));
        const std::string line = peer.WaitLine(prefix, from);
        // An unanswered question gives 0 just as a true count of zero does, so a caller that wants
        // proof of a drop waits for a count above zero.
        return line.empty() ? 0 : std::stoull(line.substr(prefix.size()));
    }

    // The datagram reaches the peer's relay thread on its own time, which a
    // loaded machine stretches: wait by the clock, not by a number of asks.
    static bool WaitForDrops(CPeerProcess& peer, EMediaDrop cause, std::uint64_t count)
    {
        // At least count, not exactly count: a caller that must show nothing extra was dropped
        // compares Drops itself afterwards.
        return WaitUntil([&] { return Drops(peer, cause) >= count; }, 10000);
    }

    // One datagram with no reply and no check of the send. The caller learns that it arrived by
    // watching a drop counter of the peer that owns the port.
    static void SendUdp(std::uint16_t port, const std::string& bytes)
    {
        nettest::CFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // kLoopback is in host byte order, so a socket address needs htonl; the scripted P2P
        // answers further down take the same constant unconverted.
        a.sin_addr.s_addr = htonl(nettest::kLoopback);
        a.sin_port = htons(port);
        ::sendto(fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    // The first relay set the command server named for the peer, as
    // "<ip0> <ip1> <ip2> <port>".
    static std::string RelaySet(CPeerProcess& peer)
    {
        const std::size_t from = peer.LineCount();
        peer.Send("mcu");
        // The command prints several lines, among them a closing "mcu end"; the prefix with "127."
        // picks a relay entry. Cutting four characters removes "mcu " and leaves the address
        // itself in place.
        const std::string line = peer.WaitLine("mcu 127.", from);
        return line.empty() ? std::string() : line.substr(4);
    }

    // A stream counter from "stats".
    static std::uint64_t Stat(CPeerProcess& peer, const std::string& name)
    {
        const std::size_t from = peer.LineCount();
        peer.Send("stats");
        const std::string line = peer.WaitLine("stats ", from);
        // The name is searched as plain text, so callers pass the whole counter name. In "stats
        // audio-received 20" the name is found at 6 and is 14 long, so the number is read from 21
        // and ends at the first character that is no digit. A name that is not there gives 0.
        const std::size_t at = line.find(name + " ");
        return at == std::string::npos ? 0 : std::stoull(line.substr(at + name.size() + 1));
    }

    // Feeds the sender's channel until the receiver's counter reaches count.
    static bool FeedUntil(CPeerProcess& sender, CPeerProcess& receiver, const std::string& medium, std::uint64_t count,
                          int size)
    {
        // The goal is the receiver's total, not an increase, so a caller whose counter may already
        // have moved adds its old value first. Feeding again in each round covers packets sent
        // before the relay passed the stream on, or lost on the way; the total may therefore end
        // above the goal.
        return WaitUntil(
            [&] {
                const std::size_t from = sender.LineCount();
                sender.Send("feed " + medium + " 5 " + std::to_string(size));
                sender.WaitLine("fed ", from);
                return Stat(receiver, medium + "-received") >= count;
            },
            10000);
    }

    // Polls the peer's endpoints until a line with that prefix comes.
    static bool PollUntil(CPeerProcess& peer, const std::string& prefix, std::size_t from,
                          std::uint32_t timeoutMs = 10000, const std::string& poll = "poll")
    {
        return WaitUntil(
            [&] {
                // Two start points are in use. The poll's own answer is sought from here, so that
                // each round waits for its own poll, while the wanted line is sought from the
                // caller's index, so that it also counts when it was printed during an earlier
                // round.
                const std::size_t at = peer.LineCount();
                peer.Send(poll);
                peer.WaitLine(poll + " ", at);
                // The short timeout makes this a look at what has been printed already; the
                // waiting is done by the outer loop.
                return !peer.WaitLine(prefix, from, 1).empty();
            },
            timeoutMs);
    }

    static std::string Link(CPeerProcess& peer, std::uint32_t uid)
    {
        const std::size_t from = peer.LineCount();
        peer.Send("link " + std::to_string(uid));
        const std::string line = peer.WaitLine("link ", from);
        // The state is the last word of the answer: "link 7 connected" gives "connected". With no
        // answer, rfind finds no space and the result is empty, which equals none of the states
        // the tests expect.
        const std::size_t space = line.rfind(' ');
        return space == std::string::npos ? std::string() : line.substr(space + 1);
    }

    bool SignInBoth(CPeerProcess& alice, CPeerProcess& bob, std::string& aliceSet, std::string& bobSet)
    {
        // Bob is not started when alice fails. The relay sets are asked for only once both are in,
        // and both must be non-empty, because an empty one would silently shift the arguments of
        // later send and receive commands.
        if (SignIn(alice, "alice") == 0 || SignIn(bob, "bob") == 0)
            return false;
        aliceSet = RelaySet(alice);
        bobSet = RelaySet(bob);
        return !aliceSet.empty() && !bobSet.empty();
    }

    // An HTTP proxy that opens only alice's relay port and a SOCKS proxy,
    // both asking "kv" / "secret".
    void StartProxies(nettest::CTinyproxy& http, nettest::CMicrosocks& socks)
    {
        // Runs after alice has signed in, because the HTTP proxy's list of permitted ports is
        // fixed at its start and needs her relay's number.
        const std::uint16_t alicePort = harness.RelayPort(CStandinHarness::Demo("alice").uid);
        // ASSERT leaves only this helper, not the test that called it, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NE(alicePort, 0);
        ASSERT_TRUE(http.Start({"kv", "secret", {alicePort}})) << http.Log();
        ASSERT_TRUE(socks.Start("kv", "secret"));
    }

    static void QuitBoth(CPeerProcess& alice, CPeerProcess& bob)
    {
        // Both are told to quit before either is waited for, so they shut down side by side.
        // EXPECT rather than ASSERT lets bob be finished even when alice's exit code is wrong.
        alice.Send("quit");
        bob.Send("quit");
        EXPECT_EQ(alice.Finish(), 0);
        EXPECT_EQ(bob.Finish(), 0);
    }

    // The "fstats" line of one channel.
    static std::string FileStats(CPeerProcess& peer, std::uint32_t channel)
    {
        const std::size_t from = peer.LineCount();
        peer.Send("fstats");
        // The space after the number keeps channel 9 from matching the line of channel 91.
        return peer.WaitLine("fstats " + std::to_string(channel) + " ", from);
    }
    static std::string Field(const std::string& line, const std::string& name)
    {
        // The name must stand between two spaces, so it cannot match the tail of a longer name. In
        // "fstats 91 acks 320", " acks " is found at 9 and the value starts at 9 + 4 + 2 = 15.
        const std::size_t at = line.find(" " + name + " ");
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + name.size() + 2;
        // For the last field there is no further space: find gives npos, the length becomes huge,
        // and substr cuts it at the end of the line.
        return line.substr(start, line.find(' ', start) - start);
    }
    // Sends a file of that many bytes from alice's channel and waits until
    // bob holds all of it: bob's checksum then, or "" when it never came.
    static std::string FileArrives(CPeerProcess& alice, CPeerProcess& bob, std::uint32_t channel, std::uint64_t bytes,
                                   std::string& sentSum, std::uint32_t timeoutMs = 120000)
    {
        const std::size_t from = alice.LineCount();
        alice.Send("sendfile " + std::to_string(channel) + " " + std::to_string(bytes));
        std::string got;
        WaitUntil(
            [&] {
                // Both ends are polled in every round before bob's numbers are read.
                alice.Send("fpoll");
                bob.Send("fpoll");
                const std::string line = FileStats(bob, channel);
                // Equality, not a minimum: the channel must not have received other files before,
                // or its total would step past the goal. The tests therefore take a new channel
                // number for each file. The checksum comes from the same line as the full count,
                // so it cannot be that of a partial file.
                if (Field(line, "received") == std::to_string(bytes))
                    got = Field(line, "checksum");
                return !got.empty();
            },
            timeoutMs);
        const std::string sent = alice.WaitLine("sent-file " + std::to_string(channel) + " ", from, 5000);
        // When no line came, rfind gives npos, npos + 1 wraps to 0, and the sum becomes an empty
        // string instead of an exception.
        sentSum = sent.substr(sent.rfind(' ') + 1);
        return got;
    }

    // gtest builds a new fixture for each test, so no accounts' sessions, ports or relay counters
    // carry over. The peers are locals of the test bodies and are gone before TearDown stops the
    // servers under them.
    CStandinHarness harness;
};

// Tells the two relays apart by their drop counters: each bad input raises one particular cause at
// alice, which shows both that the port is live and whose relay is behind it.
TEST_F(MediaPeerTest, EachSignedInPeerRunsItsOwnRelayLiveOnUdpAndTcp)
{
    CPeerProcess alice, bob;
    const std::uint16_t alicePort = SignIn(alice, "alice");
    const std::uint16_t bobPort = SignIn(bob, "bob");
    ASSERT_NE(alicePort, 0);
    ASSERT_NE(bobPort, 0);
    EXPECT_NE(alicePort, bobPort);
    alice.Send("port");
    EXPECT_EQ(alice.WaitLine("port "), "port " + std::to_string(alicePort));

    // UDP: a datagram of an unknown media type reaches alice's relay and is
    // dropped there, not at bob's.
    SendUdp(alicePort, std::string(1, '\x08'));
    // Alice's count is awaited first; only then does a zero at bob mean that the datagram went
    // elsewhere and not that it was still on its way.
    EXPECT_TRUE(WaitForDrops(alice, EMediaDrop::UnknownMediaType, 1));
    EXPECT_EQ(Drops(bob, EMediaDrop::UnknownMediaType), 0u);

    // TCP on the same number: a desktop receiver from a host that is no
    // recorded peer is closed without an answer.
    nettest::CFd tcp = nettest::ConnectTcp(alicePort);
    ASSERT_TRUE(tcp);
    // The length is given because the bytes begin with zeros; without it the string would end at
    // the first one and be empty.
    const std::string firstFrame("\0\0\0\x0b\0\0\0\x04\x11\x22\x33\x44", 12);
    ASSERT_TRUE(nettest::WriteAll(tcp.Get(), firstFrame));
    EXPECT_TRUE(nettest::WaitForClose(tcp.Get()));
    // Asked after the close has been seen, so no waiting loop is needed, and exact: the UDP
    // datagram above was counted under another cause.
    EXPECT_EQ(Drops(alice, EMediaDrop::NotAPeer), 1u);

    // The relays the command server named at sign-in.
    const std::size_t from = alice.LineCount();
    alice.Send("mcu");
    std::size_t end = 0;
    // Once the closing line is there the list is complete, so the next look for a relay entry
    // needs only a short timeout.
    ASSERT_FALSE(alice.WaitLine("mcu end", from, 10000, &end).empty());
    EXPECT_FALSE(alice.WaitLine("mcu 127.", from, 100).empty());

    QuitBoth(alice, bob);
}

TEST_F(MediaPeerTest, AudioAndVideoGoFromOnePeerThroughTheRelayToTheOtherWhileItEnablesThem)
{
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));

    alice.Send("channel audio 61");
    alice.Send("send audio udp 61 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected audio 127.0.0.1").empty());
    std::size_t from = bob.LineCount();
    bob.Send("receive audio udp 61 " + aliceSet + " " + bobSet);
    bob.Send("enable 0");
    ASSERT_FALSE(bob.WaitLine("receiver-connected audio", from).empty());
    // The receiver starts enabled: its connection may ask the relay for the
    // stream before the disable is taken. Once it is, the disable has gone
    // to the relay ahead of anything alice sends next.
    ASSERT_FALSE(bob.WaitLine("enabled 0", from).empty());
    for (int i = 0; i < 5; ++i) {
        alice.Send("feed audio 10 160");
        alice.WaitLine("fed ", alice.LineCount() - 1);
    }
    EXPECT_EQ(Stat(bob, "audio-received"), 0u) << "nothing flows before the receiver enables";
    bob.Send("enable 1");
    // The receiver had nothing so far, so these 20 packets all come after the enable.
    ASSERT_TRUE(FeedUntil(alice, bob, "audio", 20, 160));
    bob.Send("enable 0");
    bob.WaitLine("enabled 0");
    // Once the relay has passed the disable on, the stream stops.
    std::uint64_t last = 0, now = 1;
    // The two values start unequal so that the loop runs at least once. Each round feeds ten more
    // packets and stops when bob's count did not move; up to 50 rounds leave time for the disable
    // to travel to the relay.
    for (int round = 0; round < 50 && last != now; ++round) {
        last = Stat(bob, "audio-received");
        alice.Send("feed audio 10 160");
        alice.WaitLine("fed ", alice.LineCount() - 1);
        now = Stat(bob, "audio-received");
    }
    EXPECT_EQ(last, now) << "the stream stopped on disable";

    alice.Send("channel video 62");
    alice.Send("send video udp 62 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected video").empty());
    from = bob.LineCount();
    bob.Send("receive video udp 62 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver-connected video", from).empty());
    ASSERT_TRUE(FeedUntil(alice, bob, "video", 20, 6000));
    // Marked before bob asks, as the request travels back against the stream and has to show up at
    // the sender.
    from = alice.LineCount();
    bob.Send("keyframe");
    EXPECT_FALSE(alice.WaitLine("keyframe-request", from).empty());

    QuitBoth(alice, bob);
}

TEST_F(MediaPeerTest, TcpEndsReachTheRelayThroughBothProxiesAndAUdpStreamReachesATcpReceiver)
{
    if (!nettest::CTinyproxy::Available() || !nettest::CMicrosocks::Available())
        GTEST_SKIP() << "tinyproxy or microsocks is not installed";
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));
    nettest::CTinyproxy http;
    nettest::CMicrosocks socks;
    ASSERT_NO_FATAL_FAILURE(StartProxies(http, socks));
    // The leading space matters, since this is appended straight to the relay arguments. The first
    // number picks the kind of proxy, 1 for HTTP here and 2 for SOCKS below, followed by address,
    // port, user and password.
    const std::string viaHttp = " 1 127.0.0.1 " + std::to_string(http.Port()) + " kv secret";
    const std::string viaSocks = " 2 127.0.0.1 " + std::to_string(socks.Port()) + " kv secret";

    alice.Send("channel audio 71");
    alice.Send("channel video 72");
    alice.Send("send audio tcp 71 " + aliceSet + viaHttp);
    alice.Send("send video tcp 72 " + aliceSet + viaSocks);
    ASSERT_FALSE(alice.WaitLine("sender-connected audio").empty());
    ASSERT_FALSE(alice.WaitLine("sender-connected video").empty());
    // Crossed against alice's side: her audio goes in through HTTP and comes out through SOCKS,
    // and video the other way round, so both media pass both proxies.
    bob.Send("receive audio tcp 71 " + aliceSet + " " + bobSet + viaSocks);
    bob.Send("receive video tcp 72 " + aliceSet + " " + bobSet + viaHttp);
    ASSERT_FALSE(bob.WaitLine("receiver-connected audio").empty());
    ASSERT_FALSE(bob.WaitLine("receiver-connected video").empty());
    ASSERT_TRUE(FeedUntil(alice, bob, "audio", 10, 160));
    ASSERT_TRUE(FeedUntil(alice, bob, "video", 10, 6000));
    std::size_t from = alice.LineCount();
    bob.Send("keyframe");
    EXPECT_FALSE(alice.WaitLine("keyframe-request", from).empty());

    // A UDP sender's stream to a TCP receiver.
    bob.Send("release");
    bob.WaitLine("released");
    alice.Send("channel audio 73");
    alice.Send("send audio udp 73 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected audio", alice.LineCount() - 1).empty());
    from = bob.LineCount();
    bob.Send("receive audio tcp 73 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver-connected audio", from).empty());
    // The first half of this test already counted audio. If the total is 12 here, the wait below
    // is for 22; a bare 10 could be met without one packet of the new stream.
    const std::uint64_t before = Stat(bob, "audio-received");
    ASSERT_TRUE(FeedUntil(alice, bob, "audio", before + 10, 160));

    QuitBoth(alice, bob);
}

// The stand-in relay's traffic of audio, video, desktop and file, both
// directions.
std::uint64_t RelayTraffic(CStandinHarness& harness)
{
    // Adds up 4 types times 71 commands times 2 directions, 568 counters in all. The sum means
    // little by itself; callers take it before and after a step and expect no change.
    std::uint64_t n = 0;
    for (std::uint8_t type : {0, 1, 5, 6})
        for (std::uint8_t command = 0; command <= 70; ++command)
            for (bool out : {false, true})
                n += harness.Relay().Datagrams(type, command, out);
    return n;
}

TEST_F(MediaPeerTest, TwoPeersLinkAndOneFetchesAudioAndVideoFromTheOthersLocalRelayDirectly)
{
    CPeerProcess alice, bob;
    const std::uint16_t alicePort = SignIn(alice, "alice");
    const std::uint16_t bobPort = SignIn(bob, "bob");
    ASSERT_NE(alicePort, 0);
    ASSERT_NE(bobPort, 0);
    // The NAT discovery: the public port is the local relay's, as the
    // stand-in relay saw it.
    EXPECT_FALSE(alice.WaitLine("nat 127.0.0.1 " + std::to_string(alicePort)).empty());
    EXPECT_FALSE(bob.WaitLine("nat 127.0.0.1 " + std::to_string(bobPort)).empty());
    const std::uint32_t aliceUid = CStandinHarness::Demo("alice").uid;
    const std::uint32_t bobUid = CStandinHarness::Demo("bob").uid;

    alice.Send("channel audio 81");
    alice.Send("channel video 82");
    alice.WaitLine("channel video 82");
    const std::uint16_t aliceRelay = harness.RelayPort(aliceUid);
    const std::uint16_t bobRelay = harness.RelayPort(bobUid);
    const std::uint64_t traffic = RelayTraffic(harness);

    std::size_t from = bob.LineCount();
    // Only the owner's uid is given, no relay set: the address to fetch from has to come out of
    // the link.
    bob.Send("receive audio p2p 81 " + std::to_string(aliceUid));
    bob.Send("receive video p2p 82 " + std::to_string(aliceUid));
    ASSERT_TRUE(PollUntil(bob, "receiver-connected video 127.0.0.1", from));
    ASSERT_FALSE(bob.WaitLine("receiver-connected audio 127.0.0.1", from, 1000).empty());
    EXPECT_EQ(Link(bob, aliceUid), "connected");
    // Asked at both ends, because bob started the link and alice only answered it.
    EXPECT_EQ(Link(alice, bobUid), "connected");

    ASSERT_TRUE(FeedUntil(alice, bob, "audio", 20, 160));
    ASSERT_TRUE(FeedUntil(alice, bob, "video", 20, 6000));
    from = alice.LineCount();
    bob.Send("keyframe");
    bob.WaitLine("keyframe asked");
    // The keyframe request has been sent by now too, so the comparison covers the way back to the
    // owner as well as the media.
    EXPECT_EQ(RelayTraffic(harness), traffic) << "nothing went through the stand-in relay";
    EXPECT_EQ(harness.Relay().SinkCount(aliceRelay), 0u);
    EXPECT_EQ(harness.Relay().SinkCount(bobRelay), 0u);

    // A third party that knows alice's address and the channel id: silence.
    nettest::CFd stranger(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(nettest::kLoopback);
    a.sin_port = htons(alicePort);
    const std::string connect("\x00\x00\x00\x00\x00\x09\x00\x00\x00\x51\x00\x00\x03\xe9", 14);
    // A baseline, because refusals may already have been counted while the link was being made.
    const std::uint64_t refused = Drops(alice, EMediaDrop::NotAPeer);
    ::sendto(stranger.Get(), connect.data(), connect.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    EXPECT_TRUE(WaitForDrops(alice, EMediaDrop::NotAPeer, refused + 1));
    pollfd p{stranger.Get(), POLLIN, 0};
    // The drop was awaited first. A silent socket before that could just mean that the datagram
    // had not been handled yet; after it, 300 ms without a reply is a real refusal.
    EXPECT_EQ(::poll(&p, 1, 300), 0) << "no answer to a stranger";

    QuitBoth(alice, bob);
}

TEST_F(MediaPeerTest, H264FramesUnderFivePercentRelayLossArriveInOrderAndDecodeAtTheOtherPeer)
{
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));
    CRelayImpairment loss;
    loss.loss = 0.05;
    loss.seed = 5;
    // Loss is set in both directions on both peers' relay ports, so packets, repeat requests and
    // repeats can all be lost. It begins after sign-in, which leaves the login and relay setup
    // undisturbed.
    for (const char* user : {"alice", "bob"}) {
        const std::uint16_t port = harness.RelayPort(CStandinHarness::Demo(user).uid);
        ASSERT_NE(port, 0);
        harness.Relay().SetImpairment(port, true, loss);
        harness.Relay().SetImpairment(port, false, loss);
    }

    alice.Send("channel video 82");
    alice.Send("send video udp 82 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected video").empty());
    bob.Send("receive video udp 82 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver-connected video").empty());
    bob.Send("check");
    ASSERT_FALSE(bob.WaitLine("checking h264").empty());
    // Numbered frames until the relay has enabled the stream; the check
    // starts at the first H.264 key frame.
    ASSERT_TRUE(FeedUntil(alice, bob, "video", 1, 6000));
    const std::size_t from = alice.LineCount();
    alice.Send("feed h264 45 0");
    // The whole line is compared, not just its prefix, so a peer that fed fewer than 45 frames
    // fails here and not in the decode counts.
    EXPECT_EQ(alice.WaitLine("fed h264", from, 60000), "fed h264 45");
    // Errors count towards the 45 so that a bad frame does not use up the whole timeout: with 44
    // decoded and 1 failed the wait ends at once, and the next line names the reason.
    EXPECT_TRUE(WaitUntil([&] { return Stat(bob, "h264-decoded") + Stat(bob, "h264-errors") >= 45; }, 30000));
    EXPECT_EQ(Stat(bob, "h264-errors"), 0u) << "out of order or not decoded";
    EXPECT_EQ(Stat(bob, "h264-decoded"), 45u);

    QuitBoth(alice, bob);
}

// The played samples a peer saved with "tone save".
std::vector<short> ReadPcm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<short> pcm;
    char b[2];
    // Low byte first: 0x34 0x12 becomes 0x1234. The casts to unsigned char stop a byte such as
    // 0x80 from being sign-extended over the high byte. An odd last byte is dropped, and a file
    // that does not open gives an empty vector, which the caller's length check catches.
    while (in.read(b, 2))
        pcm.push_back(static_cast<short>(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8));
    return pcm;
}

// The tone mediapeer's capture channel hears with "tone send <hz>
// <amplitude> <pulses>", one period of it, by sample.
std::vector<double> PulsedTone(int hz, double amplitude, int pulses)
{
    // At 16000 samples a second, 4 pulses give 4000 samples, a quarter of a second. The table is
    // read in a circle, so pulses must divide 16000 and hz must be a multiple of pulses: 1000 Hz
    // makes 250 whole cycles here and joins up without a step.
    std::vector<double> tone(static_cast<std::size_t>(16000 / pulses));
    for (std::size_t n = 0; n < tone.size(); ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        // The squared sine is the pulse: it is zero at both ends of the period and full in the
        // middle.
        tone[n] = amplitude * std::pow(std::sin(M_PI * pulses * t), 2) * std::sin(2 * M_PI * hz * t);
    }
    return tone;
}

// How well count played samples from `from` on match the periodic tone: the
// best normalised correlation over the delays of one period, and the level
// of the played sound against the tone's at that delay.
struct ToneMatch {
    // Between 0 and 1, independent of loudness. A negative match, such as an inverted tone, is
    // never recorded and leaves 0.
    double correlation = 0;
    // A ratio: 1 is as loud as sent, 0.5 half the amplitude.
    double level = 0;
};

ToneMatch MatchTone(const std::vector<short>& played, std::size_t from, std::size_t count,
                    const std::vector<double>& tone)
{
    ToneMatch best;
    // A window that runs past the recording counts as no match rather than being shortened, so
    // missing sound cannot score well.
    if (from + count > played.size() || tone.empty())
        return best;
    double energy = 0;
    for (std::size_t i = from; i < from + count; ++i)
        energy += static_cast<double>(played[i]) * played[i];
    // Pure silence has no direction to compare and would make the correlation below divide by
    // zero.
    if (energy <= 0)
        return best;
    // Tries every delay, which costs delays times samples: 4000 times 16000, or 64 million steps,
    // for a whole second.
    for (std::size_t lag = 0; lag < tone.size(); ++lag) {
        double cross = 0, reference = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            // Wraps round the period: sample 5000 at a delay of 10 reads entry 5010 % 4000 = 1010.
            const double t = tone[(i + lag) % tone.size()];
            cross += played[i] * t;
            reference += t * t;
        }
        // Dividing by both energies takes the volume out. The reference is summed anew for each
        // delay because a window shorter than the period covers louder or quieter parts of the
        // pulse.
        const double correlation = reference > 0 ? cross / std::sqrt(energy * reference) : 0;
        if (correlation > best.correlation) {
            best.correlation = correlation;
            best.level = std::sqrt(energy / reference);
        }
    }
    return best;
}

TEST_F(MediaPeerTest, AToneCapturedAtOnePeerPlaysAtTheOtherThroughTheRelayAsSent)
{
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));

    alice.Send("channel audio 63");
    alice.Send("send audio udp 63 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected audio").empty());
    bob.Send("receive audio udp 63 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver-connected audio").empty());
    bob.Send("tone play");
    ASSERT_FALSE(bob.WaitLine("tone playing").empty());
    // Pulsed: a steady tone is taken for background noise by the capture
    // channel's variable-bit-rate encoder and coded at its lowest rate
    // after a few frames, which no transport can bring back.
    alice.Send("tone send 1000 8000 4");
    ASSERT_FALSE(alice.WaitLine("tone sending").empty());
    ASSERT_TRUE(WaitUntil([&] { return Stat(bob, "audio-received") >= 150; }, 10000));

    const std::string path = ::testing::TempDir() + "mediapeer-tone.pcm";
    const std::size_t from = bob.LineCount();
    bob.Send("tone save " + path);
    ASSERT_FALSE(bob.WaitLine("tone saved", from).empty());
    const std::vector<short> played = ReadPcm(path);
    // Removed before the assertions, so a failing test leaves no file behind.
    std::remove(path.c_str());
    // The stream's delay: the silence before the first block that sounds,
    // then the codec's start.
    std::size_t start = 0;
    // A sample counts as sound from 1000 up, an eighth of the tone's amplitude of 8000, so faint
    // codec noise does not end the silence.
    while (start < played.size() && std::abs(played[start]) < 1000)
        ++start;
    // A tenth of a second at 16000 samples a second.
    start += 1600;
    // Also catches a recording that never sounds: start is then its full length plus 1600, which
    // the size cannot reach.
    ASSERT_GE(played.size(), start + 16000u) << "less than a second of the tone played";
    // The same three numbers as in the "tone send" command above; they must change together.
    const std::vector<double> tone = PulsedTone(1000, 8000, 4);
    const ToneMatch match = MatchTone(played, start, 16000, tone);
    EXPECT_GT(match.level, 0.7);
    EXPECT_LT(match.level, 1.3);
    // The second's tenths are the tone, each at its own delay: a packet the
    // capture hands over late on a loaded machine is concealed, and the
    // player then plays a frame later; those few tenths may differ, no
    // more.
    int matching = 0;
    std::string tenths;
    for (std::size_t at = start; at < start + 16000; at += 1600) {
        // Each tenth searches for its own best delay, so a shift in one of them does not spoil
        // those after it. The correlation over the whole second would suffer from such a shift, so
        // it is only printed.
        const double c = MatchTone(played, at, 1600, tone).correlation;
        matching += c > 0.9 ? 1 : 0;
        // Cut, not rounded: 0.987654 is shown as 0.98.
        tenths += std::to_string(c).substr(0, 4) + " ";
    }
    EXPECT_GE(matching, 8) << "of 10 tenths: " << tenths << "(the whole second " << match.correlation << ")";

    QuitBoth(alice, bob);
}

// A port where nothing listens.
std::uint16_t DeadUdpPort()
{
    nettest::CFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(nettest::kLoopback);
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The bind asked for port 0, so the system chose a free one; its number has to be read back
    // from the socket.
    socklen_t n = sizeof a;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

TEST_F(MediaPeerTest, AHostThatReportsADeadPortFailsAfterTheFourthRoundAndTheReceiverGivesUp4sLater)
{
    CPeerProcess alice;
    ASSERT_NE(SignIn(alice, "alice"), 0);
    const std::uint32_t aliceUid = CStandinHarness::Demo("alice").uid;
    // Bob's side is scripted: it answers the link's commands with a port
    // where nothing listens and sends no probe.
    std::uint32_t bobUid = 0;
    // A bare client session in place of a mediapeer process, so the test sees each link command
    // and decides the answer itself.
    auto bob = harness.SignIn("bob", "bob-demo", &bobUid);
    ASSERT_TRUE(bob);
    const std::uint16_t dead = DeadUdpPort();

    const std::size_t from = alice.LineCount();
    alice.Send("receive audio p2p 91 " + std::to_string(bobUid));
    ASSERT_FALSE(alice.WaitLine("receiver made", from).empty());
    int rounds = 0;
    // Eight is only a ceiling. One P2P_START and three P2P_CMD are expected, after which nothing
    // more comes and the 3 s wait ends the loop.
    for (int i = 0; i < 8; ++i) {
        const auto command = bob->WaitFor("VUD_IM", "USER_DATA", 3000);
        if (!command)
            break;
        const std::string type = command->GetAttrib("p2ptype");
        CCmdPacket answer("VUD_IM", "USER_DATA", bobUid, aliceUid);
        answer.PutAttribUL("subcmd", 13);
        if (type == "P2P_START") {
            answer.PutAttrib("p2ptype", "P2P_START_ACK");
            answer.PutAttribUL("natip", nettest::kLoopback);
            answer.PutAttribUL("localip", nettest::kLoopback);
            // Alice probes the address she is told here, so both the public and the local port
            // must be the dead one; a live port in either would let the link succeed.
            answer.PutAttribUS("natudpport", dead);
            answer.PutAttribUS("localudpport", dead);
        } else if (type == "P2P_CMD") {
            answer.PutAttrib("p2ptype", "P2P_CMD_ACK");
            ++rounds;
        } else {
            continue;
        }
        ASSERT_TRUE(bob->SendPacket(answer));
    }
    EXPECT_EQ(rounds, 3) << "after the third P2P_CMD_ACK alice's fourth round fails the link";
    EXPECT_EQ(Link(alice, bobUid), "failed");
    // The link is already failed when the clock starts, perhaps for some time, as the loop's last
    // wait came in between. That shortens the measured time and polling lengthens it, so the
    // limits lie on both sides of 4 s.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(PollUntil(alice, "poll 1", alice.LineCount(), 8000));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(3000));
    EXPECT_LE(waited, std::chrono::milliseconds(6500));

    alice.Send("quit");
    EXPECT_EQ(alice.Finish(), 0);
}

TEST_F(MediaPeerTest, AFileGoesThroughTheRelayWholeAndEveryFrameIsAcknowledgedUpstream)
{
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));
    alice.Send("fchannel file 91");
    alice.Send("fsend file udp 91 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected file 127.0.0.1").empty());
    bob.Send("fchannel file 91");
    bob.Send("freceive file udp 91 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver-connected file").empty());

    // 20 MiB is 20971520 bytes; divided into frames of 65536 bytes that makes the 320
    // acknowledgements expected below.
    const std::uint64_t bytes = 20u << 20;
    std::string sent;
    const std::string got = FileArrives(alice, bob, 91, bytes, sent);
    ASSERT_FALSE(got.empty()) << "the file did not arrive whole";
    EXPECT_EQ(got, sent) << "the same checksum";
    // Waited for separately, because the last acknowledgements are still on their way back to
    // alice when bob already holds the file.
    EXPECT_TRUE(WaitUntil([&] { return Field(FileStats(alice, 91), "acks") == "320"; }, 20000))
        << "one acknowledgement per 64 KiB frame";

    QuitBoth(alice, bob);
}

TEST_F(MediaPeerTest, AFileGoesPeerToPeerOverUdpAndTcpFromTheOwnersLocalRelay)
{
    CPeerProcess alice, bob;
    const std::uint16_t alicePort = SignIn(alice, "alice");
    const std::uint16_t bobPort = SignIn(bob, "bob");
    ASSERT_NE(alicePort, 0);
    ASSERT_NE(bobPort, 0);
    // Each knows its public address before it links.
    ASSERT_FALSE(alice.WaitLine("nat 127.0.0.1 " + std::to_string(alicePort)).empty());
    ASSERT_FALSE(bob.WaitLine("nat 127.0.0.1 " + std::to_string(bobPort)).empty());
    const std::uint32_t aliceUid = CStandinHarness::Demo("alice").uid;
    // Taken once both peers know their public addresses, so the discovery's own datagrams are not
    // held against the transfers.
    const std::uint64_t traffic = RelayTraffic(harness);
    for (const char* transport : {"p2p", "p2ptcp"}) {
        // A channel for each transport, so the received total starts from nothing and FileArrives
        // can compare it exactly.
        const std::string id = std::string(transport) == "p2p" ? "93" : "94";
        alice.Send("fchannel file " + id);
        alice.WaitLine("channel file " + id);
        const std::size_t from = bob.LineCount();
        bob.Send("fchannel file " + id);
        bob.Send("freceive file " + std::string(transport) + " " + id + " " + std::to_string(aliceUid));
        // Over TCP, behind the same public address, at the peer's local
        // address (this host's, as the server reported it).
        ASSERT_TRUE(PollUntil(bob, "receiver-connected file ", from, 10000, "fpoll")) << transport;
        std::string sent;
        const std::string got = FileArrives(alice, bob, static_cast<std::uint32_t>(std::stoul(id)), 4u << 20, sent);
        EXPECT_FALSE(got.empty()) << transport;
        EXPECT_EQ(got, sent) << transport;
        // The first receiver is gone before the second transport starts, so the next connect line
        // belongs to the new one.
        bob.Send("frelease");
        bob.WaitLine("freleased", from);
    }
    EXPECT_EQ(RelayTraffic(harness), traffic) << "nothing went through the stand-in relay";
    QuitBoth(alice, bob);
}

TEST_F(MediaPeerTest, OneViewerLeavingOrAnotherShareEndingLeavesTheOtherViewerWatching)
{
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));
    // Channel 95 is the share being watched; 96 has a sender but no viewer and exists to be ended
    // while 95 runs.
    alice.Send("fchannel desktop 95");
    alice.Send("fchannel desktop 96");
    alice.Send("fsend desktop udp 95 " + aliceSet);
    alice.Send("fsend desktop udp 96 " + aliceSet);
    std::size_t from = alice.LineCount();
    ASSERT_FALSE(alice.WaitLine("sender-connected desktop").empty());
    ASSERT_FALSE(alice.WaitLine("sender-connected desktop", alice.LineCount() - 1).empty());
    from = bob.LineCount();
    bob.Send("fchannel desktop 95");
    bob.Send("freceive desktop udp 95 " + aliceSet + " " + bobSet);
    bob.Send("freceive desktop udp 95 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver made 2", from).empty());
    auto viewed = [&] {
        const std::size_t at = bob.LineCount();
        bob.Send("fstats");
        const std::string line = bob.WaitLine("dstats 95 ", at);
        const std::string n = Field(line, "frames");
        // No line or no such field counts as zero frames, which keeps the feeding loop going.
        return n.empty() ? 0ull : std::stoull(n);
    };
    auto feedUntil = [&](std::uint64_t count) {
        return WaitUntil(
            [&] {
                const std::size_t at = alice.LineCount();
                alice.Send("desktop-feed 95 5");
                alice.WaitLine("desktop-fed", at);
                // Bob is polled after the frames are sent and before they are counted.
                bob.Send("fpoll");
                return viewed() >= count;
            },
            20000);
    };
    ASSERT_TRUE(feedUntil(20)) << "two viewers see the share";
    bob.Send("frelease-receiver desktop 1");
    alice.Send("frelease-channel 96");
    ASSERT_FALSE(alice.WaitLine("channel released 96").empty());
    // Read after the viewer has gone and share 96 is confirmed as ended, so the 20 further frames
    // must reach the one that stayed.
    const std::uint64_t before = viewed();
    EXPECT_TRUE(feedUntil(before + 20)) << "the other viewer keeps watching";
    from = bob.LineCount();
    bob.Send("fpoll");
    EXPECT_FALSE(bob.WaitLine("fpoll 0", from).empty());

    QuitBoth(alice, bob);
}

TEST_F(MediaPeerTest, AFileArrivesWholeOverTcpThroughBothProxiesAndOverUdpAtFivePercentLoss)
{
    if (!nettest::CTinyproxy::Available() || !nettest::CMicrosocks::Available())
        GTEST_SKIP() << "tinyproxy or microsocks is not installed";
    CPeerProcess alice, bob;
    std::string aliceSet, bobSet;
    ASSERT_TRUE(SignInBoth(alice, bob, aliceSet, bobSet));
    nettest::CTinyproxy http;
    nettest::CMicrosocks socks;
    ASSERT_NO_FATAL_FAILURE(StartProxies(http, socks));
    struct Road {
        const char* name;
        // The arguments that follow "fsend file " and "freceive file ", with the channel number
        // and any proxy already in them.
        std::string sender, receiver;
    };
    const Road roads[] = {
        {"TCP directly", "tcp 97 " + aliceSet, "tcp 97 " + aliceSet + " " + bobSet},
        {"TCP through tinyproxy", "tcp 98 " + aliceSet + " 1 127.0.0.1 " + std::to_string(http.Port()) + " kv secret",
         "tcp 98 " + aliceSet + " " + bobSet + " 1 127.0.0.1 " + std::to_string(http.Port()) + " kv secret"},
        {"TCP through microsocks", "tcp 99 " + aliceSet + " 2 127.0.0.1 " + std::to_string(socks.Port()) + " kv secret",
         "tcp 99 " + aliceSet + " " + bobSet + " 2 127.0.0.1 " + std::to_string(socks.Port()) + " kv secret"},
    };
    // Counts up in step with the 97, 98 and 99 written into the roads above; a new road needs the
    // next number in the same order.
    std::uint32_t id = 97;
    for (const Road& road : roads) {
        alice.Send("fchannel file " + std::to_string(id));
        std::size_t from = alice.LineCount();
        alice.Send("fsend file " + road.sender);
        ASSERT_FALSE(alice.WaitLine("sender-connected file", from).empty()) << road.name;
        from = bob.LineCount();
        bob.Send("fchannel file " + std::to_string(id));
        bob.Send("freceive file " + road.receiver);
        ASSERT_FALSE(bob.WaitLine("receiver-connected file", from).empty()) << road.name;
        std::string sent;
        const std::string got = FileArrives(alice, bob, id, 20u << 20, sent);
        EXPECT_FALSE(got.empty()) << road.name;
        EXPECT_EQ(got, sent) << road.name;
        ++id;
    }

    CRelayImpairment loss;
    loss.loss = 0.05;
    loss.seed = 5;
    // Set only now, so the three TCP transfers have run without it.
    for (const char* user : {"alice", "bob"}) {
        const std::uint16_t port = harness.RelayPort(CStandinHarness::Demo(user).uid);
        harness.Relay().SetImpairment(port, true, loss);
        harness.Relay().SetImpairment(port, false, loss);
    }
    alice.Send("fchannel file 100");
    std::size_t from = alice.LineCount();
    alice.Send("fsend file udp 100 " + aliceSet);
    ASSERT_FALSE(alice.WaitLine("sender-connected file", from).empty());
    from = bob.LineCount();
    bob.Send("fchannel file 100");
    bob.Send("freceive file udp 100 " + aliceSet + " " + bobSet);
    ASSERT_FALSE(bob.WaitLine("receiver-connected file", from).empty());
    std::string sent;
    // 4 MiB here against 20 MiB on the TCP roads, since lost packets have to be repeated within
    // the same timeout.
    const std::string got = FileArrives(alice, bob, 100, 4u << 20, sent);
    EXPECT_FALSE(got.empty()) << "at 5 % loss";
    EXPECT_EQ(got, sent);

    QuitBoth(alice, bob);
}

}  // namespace
