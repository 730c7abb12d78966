// Who the relay serves: an endpoint belongs to one signed-in session and
// closes with it; a channel is served only at the endpoint where it was
// registered; a channel's first register owns it; datagrams for a sink or
// sender count only from the address it was made for. And a flood at one
// user's endpoint stays within the caps while another user's stream goes on.
#include <gtest/gtest.h>

#include <thread>

#include "RelayClientLeg.h"
#include "standin/StandinHarness.h"

using namespace relaytest;

namespace {

// Runs a command server and relay in the harness and talks to the relay's endpoints with raw UDP
// and TCP peers on loopback, to check whom an endpoint serves and that its caps hold under a
// flood. A stream is set up in a fixed order: the sender registers a channel and is given an id,
// the receiver connects and is given a sink, the receiver enables the sink, and then data sent
// under the id reach the receiver. Later steps need the ids read from earlier answers. A refusal
// over UDP is mostly seen as silence, so such checks wait out their timeout.
constexpr std::uint32_t kChannel = 0x600DF00D;
constexpr std::uint32_t kToken = 0x1234;
constexpr std::uint32_t kReceiver = 0x5678;
// The 14 zero bytes fill the place where the flood test names another relay (4 + 4 + 4 + 2 bytes),
// so this connect names none.
const std::string kConnectTail = std::string(14, '\0') + Be32(1001);

class RelayAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }

    // Signs a demo user in; the port of the "MCU_ITEM" it was sent.
    std::unique_ptr<CRawClient> SignIn(const std::string& name, std::uint16_t& port, std::uint32_t& uid)
    {
        auto client = harness.SignIn(name, CStandinHarness::Demo(name).password, &uid);
        if (!client)
            return nullptr;
        auto item = client->WaitFor("VUD_IM", "MCU_ITEM");
        if (!item)
            return nullptr;
        EXPECT_EQ(item->GetAttrib("ip0"), "127.0.0.1");
        port = item->GetAttribUS("port");
        EXPECT_EQ(port, harness.RelayPort(uid));
        return client;
    }

    // Sends one byte from a fresh socket and takes any datagram within 300 ms as an answer. A
    // closed endpoint costs the full wait.
    static bool AnswersNat(std::uint16_t port)
    {
        CUdpPeer peer;
        peer.Send(port, Hex("07"));
        return peer.Receive(300).has_value();
    }

    CStandinHarness harness{CStandinHarness::TestSettings(), CHarnessRelays::ShortTimers(60000)};
};

TEST_F(RelayAccess, KickOutAndSignOutCloseTheEndpointWithItsSinks)
{
    std::uint16_t port = 0;
    std::uint32_t uid = 0;
    auto first = SignIn("alice", port, uid);
    ASSERT_TRUE(first);
    EXPECT_TRUE(AnswersNat(port));
    CUdpPeer sender, receiver;
    // Register and connect, so that the endpoint has a sink to lose when it closes.
    sender.Send(port, Dg(0, 18, {kChannel, kToken}));
    ASSERT_TRUE(sender.WaitFor(Dg(0, 19, {kToken})));
    receiver.Send(port, Dg(0, 0, {kReceiver, kChannel}, kConnectTail));
    ASSERT_TRUE(receiver.WaitFor(Dg(0, 1, {kReceiver})));
    EXPECT_EQ(harness.Relay().SinkCount(port), 1u);

    // The same user signs in again: the earlier session is kicked out and
    // its endpoint goes at once.
    std::uint16_t second = 0;
    // The first client object is still alive and has not closed its connection, so it is the
    // second sign-in that ends the earlier session.
    auto again = SignIn("alice", second, uid);
    ASSERT_TRUE(again);
    EXPECT_NE(second, port);
    // Checked without waiting: by the time the second sign-in has its "MCU_ITEM", the old endpoint
    // must be gone, leaving one and not two.
    EXPECT_EQ(harness.Relay().EndpointCount(), 1u);
    EXPECT_EQ(harness.Relay().SinkCount(port), 0u);
    EXPECT_FALSE(AnswersNat(port)) << "the kicked-out endpoint answers nothing";
    // Clears what was already queued, so that a datagram received next could only be an answer to
    // the new connect.
    receiver.Drain(50);
    receiver.Send(port, Dg(0, 0, {kReceiver, kChannel}, kConnectTail));
    EXPECT_FALSE(receiver.Receive(300));

    again->Close();  // the connection is lost: the user is signed out
    // Polled, because the server notices a lost connection in its own time.
    EXPECT_TRUE(WaitUntil([&] { return harness.Relay().EndpointCount() == 0; }, 3000));
    EXPECT_FALSE(AnswersNat(second));
}

TEST_F(RelayAccess, AnotherUsersEndpointIsSilentForTheChannel)
{
    std::uint16_t alicePort = 0, bobPort = 0;
    std::uint32_t alice = 0, bob = 0;
    auto a = SignIn("alice", alicePort, alice);
    auto b = SignIn("bob", bobPort, bob);
    ASSERT_TRUE(a && b);
    ASSERT_NE(alicePort, bobPort);
    CUdpPeer sender, receiver;
    sender.Send(alicePort, Dg(1, 27, {kChannel, kToken}));
    ASSERT_TRUE(sender.WaitFor(Dg(1, 28, {kToken})));
    receiver.Send(bobPort, Dg(1, 9, {kReceiver, kChannel}, kConnectTail));
    EXPECT_FALSE(receiver.Receive(300)) << "the channel is not served at bob's endpoint";
    CTcpPeer tcp;
    ASSERT_TRUE(tcp.Connect(bobPort));
    // The channel and the tail make 4 + 18 = 22 bytes, the length written in front of them.
    const std::string data = Be32(kChannel) + kConnectTail;
    ASSERT_TRUE(tcp.Write(Be32(8) + Be32(22) + data));
    EXPECT_TRUE(tcp.WaitClosed()) << "nor over TCP";
    // The same request from the same receiver now succeeds, which shows that the endpoint, and not
    // the form of the datagram, was the reason for bob's silence.
    receiver.Send(alicePort, Dg(1, 9, {kReceiver, kChannel}, kConnectTail));
    EXPECT_TRUE(receiver.WaitFor(Dg(1, 10, {kReceiver}))) << "it is at alice's";
}

TEST_F(RelayAccess, ChannelBelongsToTheSourceAndTokenOfItsFirstRegister)
{
    // Opened on the relay directly, without a sign-in, since this test concerns only the addresses
    // datagrams come from.
    const std::uint16_t port = harness.Relay().OpenEndpoint(5, 1001);
    CUdpPeer owner, intruder;
    owner.Send(port, Dg(0, 18, {kChannel, kToken}));
    auto answer = owner.WaitFor(Dg(0, 19, {kToken}));
    ASSERT_TRUE(answer);
    // The answer holds two type bytes and the four-byte token, so the channel's id starts at
    // offset 6. A sink's id sits at the same place in the connect's answer.
    const std::uint32_t id = ReadBe32(answer->bytes, 6);
    // First with the owner's token, then with another: knowing the token is not enough, the source
    // address counts too.
    intruder.Send(port, Dg(0, 18, {kChannel, kToken}));
    intruder.Send(port, Dg(0, 18, {kChannel, kToken + 1}));
    EXPECT_FALSE(intruder.Receive(300)) << "a second source's register gets no answer";
    owner.Send(port, Dg(0, 18, {kChannel, kToken + 1}));
    EXPECT_FALSE(owner.WaitFor(Dg(0, 19, {kToken + 1}), 300)) << "nor another token of the same source";

    // Nobody else's datagrams count for the sender or a sink.
    CUdpPeer receiver;
    receiver.Send(port, Dg(0, 0, {kReceiver, kChannel}, kConnectTail));
    auto ack = receiver.WaitFor(Dg(0, 1, {kReceiver}));
    ASSERT_TRUE(ack);
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    // The same bytes are sent again from the receiver's own address below and then work, so the
    // address alone decides.
    intruder.Send(port, Dg(0, 4, {sink}));
    EXPECT_FALSE(intruder.Receive(300));
    EXPECT_FALSE(owner.WaitFor(Dg(0, 20, {kToken}), 300)) << "an enable from elsewhere enables nothing";
    receiver.Send(port, Dg(0, 4, {sink}));
    ASSERT_TRUE(owner.WaitFor(Dg(0, 20, {kToken})));
    // Uses the owner's real id, so only the sending address can give it away.
    intruder.Send(port, Dg(0, 25, {id}, Hex("0001 02 00000000 abcdef f0")));
    EXPECT_FALSE(receiver.WaitFor(Dg(0, 2), 300)) << "nobody injects into the stream";
    intruder.Send(port, Dg(0, 8, {sink}));
    intruder.Send(port, Dg(0, 24, {id}));
    // The four are the enable, the data, the 8 for the sink and the 24 for the sender. None gets
    // an answer, so the relay's own counter is polled to learn that they were handled before the
    // sink is counted.
    EXPECT_TRUE(WaitUntil([&] { return harness.Relay().Dropped("datagram from another address") >= 4u; }, 2000));
    EXPECT_EQ(harness.Relay().SinkCount(port), 1u);

    // Once the owner leaves, the id is free again.
    owner.Send(port, Dg(0, 24, {id}));
    // The register is sent once and the loop only repeats the wait for its answer, so the relay
    // has to handle the owner's leave first.
    intruder.Send(port, Dg(0, 18, {kChannel, kToken}));
    EXPECT_TRUE(WaitUntil([&] { return intruder.WaitFor(Dg(0, 19, {kToken}), 100).has_value(); }, 2000));
}

TEST(RelayImpostor, AnswersAsAFurtherAddressOfTheSetWithIdsOfItsOwn)
{
    CHarnessRelays relays = CHarnessRelays::ShortTimers();
    relays.impostor = true;
    CStandinHarness harness(CStandinHarness::TestSettings(), relays);
    ASSERT_TRUE(harness.Start()) << harness.LastError();
    std::uint32_t uid = 0;
    auto client = harness.SignIn("alice", "alice-demo", &uid);
    ASSERT_TRUE(client);
    auto item = client->WaitFor("VUD_IM", "MCU_ITEM");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetAttrib("ip0"), "127.0.0.1");
    EXPECT_EQ(item->GetAttrib("ip1"), "127.0.0.3");
    const std::uint16_t port = item->GetAttribUS("port");
    CUdpPeer receiver;
    // Same port as the user's endpoint but the second address of the set. No register came before
    // it, so an acknowledgement can only be the impostor's.
    receiver.Send(port, Dg(0, 0, {kReceiver, kChannel}, kConnectTail), "127.0.0.3");
    auto ack = receiver.WaitFor(Dg(0, 1, {kReceiver}));
    ASSERT_TRUE(ack) << "it answers a channel that nobody registered";
    EXPECT_EQ(ack->ip, Ip("127.0.0.3"));
}

TEST(RelayPeerLinks, WithheldBetweenTwoUsersOnly)
{
    CStandinHarness harness;
    ASSERT_TRUE(harness.Start()) << harness.LastError();
    std::uint32_t alice = 0, bob = 0;
    auto a = harness.SignIn("alice", "alice-demo", &alice);
    auto b = harness.SignIn("bob", "bob-demo", &bob);
    ASSERT_TRUE(a && b);
    harness.WithholdPeerLink(alice, bob);
    // The withheld kind goes first. If 1 is then the first to arrive, 13 was not passed on ahead
    // of it, and the short wait at the end rules out a late arrival.
    for (std::uint32_t subcmd : {13u, 1u}) {
        CCmdPacket p("VUD_IM", "USER_DATA", alice, bob);
        p.PutAttribUL("subcmd", subcmd);
        ASSERT_TRUE(a->SendPacket(p));
    }
    auto got = b->WaitFor("VUD_IM", "USER_DATA");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetAttribUL("subcmd"), 1u) << "other user data still passes";
    EXPECT_FALSE(b->WaitFor("VUD_IM", "USER_DATA", 300)) << "the link set-up does not";
}

// Caps small enough for the flood to reach. Whiteboard blocks of about 4 KB fill the 2 MiB store
// after some 510 objects, so the byte cap is met before the cap of 1000 objects.
CHarnessRelays FloodCaps()
{
    CHarnessRelays r;
    r.relay.heldBytes = 24u << 20;
    r.relay.sinkQueueBytes = 1u << 20;
    r.relay.storeBytes = 2u << 20;
    r.relay.storeObjects = 1000;
    r.relay.maxFrameBytes = 4u << 20;
    r.relay.maxChannelsPerEndpoint = 64;
    r.relay.maxSinksPerEndpoint = 128;
    r.relay.tcpFrameLength = (1u << 20) + 64;
    return r;
}

// A session packet: sequence, data, begin and end as given.
std::string Chunk(std::uint16_t seq, bool begin, bool end, std::size_t n)
{
    // A 12-byte header: sequence, a zero byte, the flags and eight zeros. Begin is 4 and end is 2,
    // so a chunk that is both carries 6 and one in the middle 0.
    std::string p =
        Be16(seq) + std::string(1, '\0') + std::string(1, static_cast<char>((begin ? 4 : 0) | (end ? 2 : 0)));
    p.append(8, '\0');
    p.append(n, 'x');
    return p;
}

TEST(RelayFlood, StaysWithinItsCapsAndLeavesAnotherUsersStreamAlone)
{
    const CHarnessRelays caps = FloodCaps();
    CStandinHarness harness(CStandinHarness::TestSettings(), caps);
    ASSERT_TRUE(harness.Start()) << harness.LastError();
    CStandinRelay& relay = harness.Relay();
    // Two endpoints of one relay: the flood goes to the first while the stream on the second must
    // not suffer.
    const std::uint16_t attacked = relay.OpenEndpoint(1, 1001);
    const std::uint16_t calm = relay.OpenEndpoint(2, 1002);

    // The other user's audio stream.
    CUdpPeer sender, receiver;
    sender.Send(calm, Dg(0, 18, {kChannel, kToken}));
    auto reg = sender.WaitFor(Dg(0, 19, {kToken}));
    ASSERT_TRUE(reg);
    const std::uint32_t id = ReadBe32(reg->bytes, 6);
    receiver.Send(calm, Dg(0, 0, {kReceiver, kChannel}, kConnectTail));
    auto ack = receiver.WaitFor(Dg(0, 1, {kReceiver}));
    ASSERT_TRUE(ack);
    receiver.Send(calm, Dg(0, 4, {ReadBe32(ack->bytes, 6)}));
    ASSERT_TRUE(sender.WaitFor(Dg(0, 20, {kToken})));
    receiver.Drain(50);
    // Doubles as the next number to send and the count sent so far, so the payloads run 0, 1, 2
    // and the end of the test can check both loss and order.
    int sent = 0;
    auto audio = [&] { sender.Send(calm, Dg(0, 25, {id}, Be32(static_cast<std::uint32_t>(sent++)) + "pcm")); };

    // A whiteboard session, opened before the channels run out.
    CClientLeg board(attacked, "127.0.0.1", std::string(), 42, 10);
    // Must come before the flood, which uses up the 64 channels this endpoint may have.
    board.peer.Send(attacked, Dg(4, 36, {7, 0x40000}, std::string(14, '\0')));
    auto boardAck = board.peer.WaitFor(Dg(4, 37, {7}));
    ASSERT_TRUE(boardAck);
    board.SetPrefix(Dg(4, 41, {ReadBe32(boardAck->bytes, 6)}));
    CUdpPeer flood;
    // Fresh ids: connects naming a relay that is not there, registers.
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // Connects and registers draw on separate id ranges, from 0x10000 and from 0x20000, so
        // 6000 different channels are asked for against a cap of 64.
        flood.Send(attacked, Dg(0, 0, {i, 0x10000 + i}, Be32(Ip("127.0.0.9")) + Be32(0) + Be32(0) + Be16(9) + Be32(1)));
        flood.Send(attacked, Dg(1, 27, {0x20000 + i, i}));
        if (i % 30 == 0)
            audio();
    }
    EXPECT_LE(relay.ChannelCount(attacked), caps.relay.maxChannelsPerEndpoint);
    EXPECT_GT(relay.Dropped("cap: channels per endpoint"), 0u);

    // Chunks without end on a video sender's session.
    CUdpPeer video;
    video.Send(attacked, Dg(1, 27, {0x30000, 1}));
    auto videoReg = video.WaitFor(Dg(1, 28));
    // The channels may already be used up, in which case the register gets no answer and this part
    // is left out.
    if (videoReg) {
        const std::uint32_t vid = ReadBe32(videoReg->bytes, 6);
        // Only the first chunk has the begin flag and none has the end, so the frame never
        // completes. Its 8000 x 1040 bytes come to about 8.3 MB, twice the 4 MiB frame cap.
        for (std::uint16_t seq = 0; seq < 8000; ++seq) {
            video.Send(attacked, Dg(1, 33, {vid}, Chunk(seq, seq == 0, false, 1040)));
            if (seq % 40 == 0) {
                audio();
                video.Drain(0);
            }
        }
        // Far beyond the reorder window: not held.
        for (std::uint16_t seq = 20000; seq < 20400; ++seq)
            video.Send(attacked, Dg(1, 33, {vid}, Chunk(seq, true, false, 1040)));
    }

    // Whiteboard content with fresh object ids.
    for (std::uint32_t object = 1; object <= 1500; ++object) {
        std::string block;
        // These three header numbers go out lowest byte first, unlike the big-endian fields of the
        // datagrams around them. With the content a block is 4108 bytes.
        for (std::uint32_t v : {3u, object, 0u})
            for (int i = 0; i < 4; ++i)
                block.push_back(static_cast<char>(v >> (8 * i)));
        block.append(4096, 'w');
        board.Queue(block);
    }
    ASSERT_TRUE(Pump(
        {&board},
        [&] {
            if (sent % 2 == 0)
                audio();
            // Wait for both signs: many objects were stored, and the byte cap has begun to turn
            // others away.
            return relay.StoreObjects(attacked, 0x40000) >= 400 && relay.Dropped("cap: whiteboard store bytes") > 0;
        },
        60000));
    EXPECT_LE(relay.StoreObjects(attacked, 0x40000), caps.relay.storeObjects);

    // TCP lengths over the cap, and first frames that never end.
    std::vector<std::unique_ptr<CTcpPeer>> tcps;
    for (int i = 0; i < 20; ++i) {
        auto t = std::make_unique<CTcpPeer>();
        ASSERT_TRUE(t->Connect(attacked));
        // A proper first frame: 4 channel bytes and 14 zeros make the stated 18. Its answer is
        // read before the bad length follows, so the close is due to that length.
        ASSERT_TRUE(t->Write(Be32(9) + Be32(18) + Be32(0x40000) + std::string(14, '\0')));
        ASSERT_TRUE(t->Read(12));
        // Almost 4 GiB are announced but two bytes sent, so the relay must refuse on the length
        // alone without waiting for the data.
        ASSERT_TRUE(t->Write(Be32(0xFFFFFFF0u) + "xx"));
        EXPECT_TRUE(t->WaitClosed()) << "a frame over the cap closes the connection";
        auto slow = std::make_unique<CTcpPeer>();
        ASSERT_TRUE(slow->Connect(attacked));
        // Announces 7,000,000 bytes and sends 100,000. The result is not checked, since the relay
        // may close the connection while the write is under way.
        slow->Write(Be32(3) + Be32(7000000) + std::string(100000, 'z'));
        // Kept so that this side does not close the unfinished connections before the peak is
        // read.
        tcps.push_back(std::move(slow));
        audio();
    }

    // The peak, not the present value, because bytes held during the flood may have been released
    // by now.
    EXPECT_LE(relay.PeakHeldBytes(), caps.relay.heldBytes);
    // Everything sent on the calm endpoint arrived, in order.
    std::vector<std::uint32_t> got;
    // Ends after 300 ms without a datagram. A stream datagram is 10 header bytes, the 4-byte
    // number and "pcm", 17 in all, which sets it apart from other traffic.
    while (auto d = receiver.Receive(300))
        if (d->bytes.size() == 17 && d->bytes[1] == 2)
            got.push_back(ReadBe32(d->bytes, 10));
    // Equal counts together with got[i] == i rule out loss, repeats and reordering.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(sent));
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], i);
    RecordProperty("peak_held_bytes", std::to_string(relay.PeakHeldBytes()));
}

}  // namespace
