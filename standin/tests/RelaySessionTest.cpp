// Video, desktop, file and whiteboard through the relay with the client's
// own reliable session on both legs, the relay's endpoint losing 5 % of the
// datagrams each way: frames arrive whole and in order, key-frame requests
// reach the sender, frames from receivers reach it too, and a whiteboard
// joiner gets the ids of the stored objects and then the lock.
#include <gtest/gtest.h>

#include <algorithm>

#include "RelayClientLeg.h"
#include "standin/StandinHarness.h"

using namespace relaytest;

namespace {

// Distinct ids let a reply be matched to its request: the register answer repeats kToken and the
// connect answer kReceiver, while kChannel joins the two legs.
constexpr std::uint32_t kChannel = 0x31415926;
constexpr std::uint32_t kToken = 0x2718;
constexpr std::uint32_t kReceiver = 0x1618;

// The message numbers of one medium, as the relay protocol has them. An answer's number is not
// listed because the test takes it as the request's plus one. senderData and up are what the two
// legs send under, down and sinkData what they listen for; enable is read for video alone and is 0
// elsewhere.
struct CMedium {
    const char* name;
    std::uint8_t type, reg, senderData, down, connect, up, sinkData, enable;
    std::string tail;
};

class RelaySessions : public ::testing::TestWithParam<CMedium> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        port = harness.Relay().OpenEndpoint(1, 1001);
        ASSERT_NE(port, 0);
    }

    // Sets the same 5 % loss for both directions, with a fixed seed for each. Call it after a
    // handshake that is sent once, or before one that repeats itself, as Join does.
    void Lossy()
    {
        CRelayImpairment loss;
        loss.loss = 0.05;
        loss.seed = 7;
        harness.Relay().SetImpairment(port, true, loss);
        loss.seed = 8;
        harness.Relay().SetImpairment(port, false, loss);
    }

    CStandinHarness harness{CStandinHarness::TestSettings(), CHarnessRelays::ShortTimers(60000)};
    std::uint16_t port = 0;
};

TEST_P(RelaySessions, FramesIntactAndInOrderBothWaysUnderLoss)
{
    const CMedium& m = GetParam();
    const bool video = m.type == 1;
    CClientLeg sender(port, "127.0.0.1", std::string(), m.down, 6);
    sender.peer.Send(port, Dg(m.type, m.reg, {kChannel, kToken}));
    // The answer carries the request's number plus one: 27 gives 28 for video, 50 gives 51 for
    // desktop.
    auto reg = sender.peer.WaitFor(Dg(m.type, static_cast<std::uint8_t>(m.reg + 1), {kToken}));
    ASSERT_TRUE(reg);
    // Type byte, number byte and the echoed four-byte token fill offsets 0 to 5, so the id the
    // relay assigned starts at 6.
    const std::uint32_t id = ReadBe32(reg->bytes, 6);
    sender.SetPrefix(Dg(m.type, m.senderData, {id}));

    CClientLeg receiver(port, "127.0.0.1", std::string(), m.sinkData, 10);
    receiver.peer.Send(port, Dg(m.type, m.connect, {kReceiver, kChannel}, m.tail));
    auto ack = receiver.peer.WaitFor(Dg(m.type, static_cast<std::uint8_t>(m.connect + 1), {kReceiver}));
    ASSERT_TRUE(ack);
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    receiver.SetPrefix(Dg(m.type, m.up, {sink}));
    if (video)
        receiver.peer.Send(port, Dg(m.type, m.enable, {sink}));
    if (video) {
        // A video sink gets frames once enabled: the sender hears it.
        ASSERT_TRUE(Pump(
            {&sender, &receiver}, [&] { return sender.Heard(Dg(m.type, 29, {kToken})); }, 5000));
    }
    // Loss starts only now because register, connect and enable were sent once each; losing one
    // would fail the test before any frame had moved.
    Lossy();

    const auto frames = TestFrames(40, video);
    for (const std::string& f : frames)
        sender.Queue(f);
    ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return receiver.frames.size() >= frames.size(); }));
    EXPECT_EQ(receiver.frames, frames);
    std::uint64_t chunks = 0;
    // Rounds up to whole chunks of 1040 bytes: a frame of 1040 gives 2079 / 1040 = 1, one of 1041
    // gives 2. The sum is what a loss-free run would need.
    for (const std::string& f : frames)
        chunks += (f.size() + 1039) / 1040;
    EXPECT_GT(harness.Relay().Datagrams(m.type, m.sinkData, true), chunks) << "lost packets were sent again";

    if (video) {
        // One request when the sink turned enabled, one from the receiver,
        // one forced by the test.
        receiver.Queue(std::string(1, '\0'));
        // The two earlier requests have to be in before the forced one goes out, or the wait for a
        // third could not be tied to Force.
        ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return sender.frames.size() >= 2; }));
        harness.Relay().Force(kChannel, ERelayForce::KeyFrame);
        ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return sender.frames.size() >= 3; }));
        for (const std::string& f : sender.frames)
            EXPECT_EQ(f, std::string(1, '\0'));
    } else {
        const auto up = TestFrames(10, false);
        for (const std::string& f : up)
            receiver.Queue(f);
        ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return sender.frames.size() >= up.size(); }));
        EXPECT_EQ(sender.frames, up) << "frames from the receiver go up to the sender";
    }
}

// The connect tails differ in length: 18 bytes for video, whose last four are user id 0x3e9 =
// 1001, 14 for desktop and 12 for file.
INSTANTIATE_TEST_SUITE_P(
    Media, RelaySessions,
    ::testing::Values(CMedium{"video", 1, 27, 33, 34, 9, 16, 15, 11, Hex("00000000 00000000 00000000 0000 000003e9")},
                      CMedium{"desktop", 5, 50, 52, 53, 43, 48, 47, 0, Hex("00000000 00000000 00000000 0000")},
                      CMedium{"file", 6, 64, 66, 67, 57, 62, 61, 0, Hex("00000000 00000000 00000000")}),
    [](const auto& info) { return std::string(info.param.name); });

// A whiteboard block: command, object id, page, little-endian, then payload.
std::string Block(std::uint32_t command, std::uint32_t id, std::uint32_t page, const std::string& payload)
{
    std::string out;
    for (std::uint32_t v : {command, id, page})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    return out + payload;
}

// Borrows the endpoint and Lossy from RelaySessions but runs under TEST_F, so no parameter is set
// and GetParam must not be called here.
class RelayBoard : public RelaySessions {
protected:
    // A whiteboard client connected to the channel's store.
    std::unique_ptr<CClientLeg> Join(std::uint32_t client)
    {
        auto leg = std::make_unique<CClientLeg>(port, "127.0.0.1", std::string(), 42, 10);
        // The join travels outside the reliable session, so a lost request or answer has to be
        // made good here. With 5 % loss each way a try fails about one time in ten; twenty tries
        // of 300 ms give up after some 6 s with null, which callers must check.
        for (int i = 0; i < 20; ++i) {
            leg->peer.Send(port, Dg(4, 36, {client, kChannel}, Hex("00000000 00000000 00000000 0000")));
            if (auto ack = leg->peer.WaitFor(Dg(4, 37, {client}), 300)) {
                leg->SetPrefix(Dg(4, 41, {ReadBe32(ack->bytes, 6)}));
                return leg;
            }
        }
        return nullptr;
    }
};

TEST_F(RelayBoard, LateJoinerGetsTheStoredIdsThenTheLockUnderLoss)
{
    Lossy();
    auto a = Join(1);
    auto b = Join(2);
    ASSERT_TRUE(a && b);
    // A shape record of kind 3: kind, length 28, id, colour, width, rect.
    std::string shape;
    // Nine words make 36 bytes; the length field of 28 counts the seven words after kind and
    // length.
    for (std::uint32_t v : {3u, 28u, 7u, 0xFFu, 2u, 10u, 20u, 30u, 40u})
        for (int i = 0; i < 4; ++i)
            shape.push_back(static_cast<char>(v >> (8 * i)));
    a->Queue(Block(3, 7, 0, shape));
    a->Queue(Block(19, 0, 0, std::string(1, '\1')));
    ASSERT_TRUE(Pump({a.get(), b.get()}, [&] { return b->frames.size() >= 2; }));
    // The others get command 1 with the id and no payload; the record itself has to be asked for
    // with command 2, as c does below.
    EXPECT_EQ(b->frames[0], Block(1, 7, 0, "")) << "new content is announced to the others";
    EXPECT_EQ(b->frames[1], Block(19, 0, 0, std::string(1, '\1')));
    EXPECT_TRUE(a->frames.empty()) << "nothing goes back to the sender";

    auto c = Join(3);
    ASSERT_TRUE(c);
    ASSERT_TRUE(Pump({a.get(), b.get(), c.get()}, [&] { return c->frames.size() >= 2; }));
    // The payload is the list of stored ids, here the single id 7 in little-endian form.
    EXPECT_EQ(c->frames[0], Block(18, 0, 0, Hex("07000000")));
    EXPECT_EQ(c->frames[1], Block(19, 0, 0, std::string(1, '\1')));
    // The joiner asks for what it lacks and gets the stored record.
    c->Queue(Block(2, 7, 0, ""));
    ASSERT_TRUE(Pump({a.get(), b.get(), c.get()}, [&] { return c->frames.size() >= 3; }));
    EXPECT_EQ(c->frames[2], Block(3, 7, 0, shape));
    // Two blocks were sent by a, but the lock is room state and does not count as a stored object.
    EXPECT_EQ(harness.Relay().StoreObjects(port, kChannel), 1u);
}

}  // namespace

namespace {

TEST(RelaySlowSink, VideoSinkThatCannotKeepUpStartsAgainAtAKeyFrame)
{
    CHarnessRelays relays;
    // 64 << 10 is 65,536 bytes, room for about six of the 10,001-byte frames below, so thirty of
    // them must overflow it.
    relays.relay.sinkQueueBytes = 64u << 10;
    CStandinHarness harness(CStandinHarness::TestSettings(), relays);
    ASSERT_TRUE(harness.Start()) << harness.LastError();
    const std::uint16_t port = harness.Relay().OpenEndpoint(1, 1001);
    CClientLeg sender(port, "127.0.0.1", std::string(), 34, 6);
    sender.peer.Send(port, Dg(1, 27, {kChannel, kToken}));
    auto reg = sender.peer.WaitFor(Dg(1, 28, {kToken}));
    ASSERT_TRUE(reg);
    sender.SetPrefix(Dg(1, 33, {ReadBe32(reg->bytes, 6)}));
    CClientLeg receiver(port, "127.0.0.1", std::string(), 15, 10);
    receiver.peer.Send(port, Dg(1, 9, {kReceiver, kChannel}, Hex("00000000 00000000 00000000 0000 000003e9")));
    auto ack = receiver.peer.WaitFor(Dg(1, 10, {kReceiver}));
    ASSERT_TRUE(ack);
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    receiver.SetPrefix(Dg(1, 16, {sink}));
    receiver.peer.Send(port, Dg(1, 11, {sink}));

    // The receiver reads nothing while the sender sends a key frame, 30
    // others of 10 KB, a second key frame and two more.
    std::vector<std::string> frames{std::string(1000, '\1')};
    // The first byte marks a key frame with 1 and any other with 0. These fill frames[1] to
    // frames[30], which puts the second key frame at index 31.
    for (int i = 0; i < 30; ++i)
        frames.push_back(std::string(1, '\0') + std::string(10000, static_cast<char>('a' + i % 26)));
    frames.push_back(std::string(1, '\1') + std::string(500, 'K'));
    frames.push_back(std::string(1, '\0') + std::string(300, 'x'));
    frames.push_back(std::string(1, '\0') + std::string(300, 'y'));
    for (const std::string& f : frames)
        sender.Queue(f);
    // The receiver is left out of the pump on purpose: its session takes nothing in, so the
    // relay's queue for that sink has to grow to its cap.
    ASSERT_TRUE(Pump({&sender}, [&] { return sender.AllSent(); }));
    EXPECT_GT(harness.Relay().Dropped("cap: queued bytes per sink"), 0u);
    EXPECT_GT(harness.Relay().Dropped("video frame dropped to the next key frame"), 0u);

    ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return receiver.frames.size() >= 4; }));
    ASSERT_GE(receiver.frames.size(), 4u);
    EXPECT_EQ(receiver.frames[0], frames[0]) << "the frame already on its way";
    const auto key = std::find(receiver.frames.begin(), receiver.frames.end(), frames[31]);
    ASSERT_NE(key, receiver.frames.end()) << "the next key frame arrives";
    const auto beforeDrop = static_cast<std::size_t>(key - receiver.frames.begin());
    // Without drops frames[31] would arrive at position 31; a smaller position means that some
    // before it are missing.
    EXPECT_LT(beforeDrop, 31u) << "some frames were dropped";
    for (std::size_t i = 1; i < beforeDrop; ++i)
        EXPECT_EQ(receiver.frames[i], frames[i]) << "frames before the drop arrive in order";
    EXPECT_EQ(receiver.frames.back(), frames.back());
}

}  // namespace
