// Two relays (127.0.0.1 and 127.0.0.2) sharing an endpoint's port number: a
// receiver at the second names the first in its source relay fields, and
// the second relay fetches the channel from the first for every medium.
// Also the TCP first frames and their answers as golden bytes, TCP and UDP
// ends of one channel mixed, and the one-byte controls both ways.
#include <gtest/gtest.h>

#include "RelayClientLeg.h"
#include "standin/StandinHarness.h"

using namespace relaytest;

namespace {

constexpr std::uint32_t kChannel = 0x0C0FFEE0;
constexpr std::uint32_t kToken = 0x7777;
constexpr std::uint32_t kReceiver = 0x4242;
constexpr std::uint32_t kUser = 1002;

CHarnessRelays TwoRelays()
{
    CHarnessRelays r = CHarnessRelays::ShortTimers(60000);
    r.second = true;
    return r;
}

class RelayCascades : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        // The list is expected to hold both relays in order, and its size is asserted before the
        // entries are read. The tests keep a single port and tell the relays apart by address
        // alone, so the two ports must be equal.
        auto items = assignment.OpenEndpoints(77, kUser, 0);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].address, "127.0.0.1");
        EXPECT_EQ(items[1].address, "127.0.0.2");
        EXPECT_EQ(items[0].port, items[1].port) << "one port number on every relay";
        port = items[0].port;
    }

    // The source relay fields naming the first relay.
    std::string Source(bool withPort) const
    {
        // Four bytes of address, eight zero bytes and, for media that carry it, a two-byte port:
        // 12 or 14 bytes in all. The same number of zeros in this place names no source relay.
        return Be32(Ip("127.0.0.1")) + Be32(0) + Be32(0) + (withPort ? Be16(port) : std::string());
    }

    // Returns the sender id that follows the repeated token at offset 6, or 0 when no answer came;
    // callers check for 0 before going on.
    std::uint32_t Register(CUdpPeer& sender, std::uint8_t type, std::uint8_t reg)
    {
        sender.Send(port, Dg(type, reg, {kChannel, kToken}));
        auto answer = sender.WaitFor(Dg(type, static_cast<std::uint8_t>(reg + 1), {kToken}));
        return answer ? ReadBe32(answer->bytes, 6) : 0;
    }

    CStandinHarness harness{CStandinHarness::TestSettings(), TwoRelays()};
    // Holds pointers to the harness's relays, so it is declared after the harness and destroyed
    // before it.
    CRelayAssignment assignment{{&harness.Relay(), &harness.SecondRelay()}};
    std::uint16_t port = 0;
};

TEST_F(RelayCascades, AudioThroughTheSecondRelay)
{
    CUdpPeer sender;
    CUdpPeer receiver;
    const std::uint32_t id = Register(sender, 0, 18);
    ASSERT_NE(id, 0u);
    receiver.Send(port, Dg(0, 0, {kReceiver, kChannel}, Source(true) + Be32(kUser)), "127.0.0.2");
    auto ack = receiver.WaitFor(Dg(0, 1, {kReceiver}));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->ip, Ip("127.0.0.2"));
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    // Command 4 enables the sink at the second relay, which has to enable its own sink at the
    // first before the sender is told with command 20.
    receiver.Send(port, Dg(0, 4, {sink}), "127.0.0.2");
    ASSERT_TRUE(sender.WaitFor(Dg(0, 20, {kToken}), 3000)) << "the second relay's enable reaches the sender";
    EXPECT_EQ(harness.Relay().SinkCount(port), 1u) << "the second relay is one sink of the first";
    const std::string payload = Hex("0007 02 00000100 0102030405 f0");
    // Audio datagrams are not sent again by a session, so each pass sends another until one
    // arrives. The receiver must see its own number and the second relay's sink id in front, with
    // the payload untouched.
    ASSERT_TRUE(Pump(
        {},
        [&] {
            sender.Send(port, Dg(0, 25, {id}, payload));
            auto d = receiver.WaitFor(Dg(0, 2), 50);
            return d && d->bytes == Dg(0, 2, {kReceiver, sink}, payload);
        },
        3000));
    receiver.Send(port, Dg(0, 8, {sink}), "127.0.0.2");
    EXPECT_TRUE(WaitUntil([&] { return harness.Relay().SinkCount(port) == 0; }, 3000))
        << "the last sink leaving ends the cascade";
}

struct CCascadeMedium {
    const char* name;
    // The enable command is used for video alone; the desktop and file rows leave it 0. The two
    // flags below say whether the connect datagram carries a port in its source fields and a user
    // id at its end.
    std::uint8_t type, reg, senderData, down, connect, up, sinkData, enable;
    bool port, user;
};

class StreamCascades : public RelayCascades, public ::testing::WithParamInterface<CCascadeMedium> {};

TEST_P(StreamCascades, FramesDownAndUpThroughTheSecondRelay)
{
    const CCascadeMedium& m = GetParam();
    const bool video = m.type == 1;
    CClientLeg sender(port, "127.0.0.1", std::string(), m.down, 6);
    sender.peer.Send(port, Dg(m.type, m.reg, {kChannel, kToken}));
    auto reg = sender.peer.WaitFor(Dg(m.type, static_cast<std::uint8_t>(m.reg + 1), {kToken}));
    ASSERT_TRUE(reg);
    sender.SetPrefix(Dg(m.type, m.senderData, {ReadBe32(reg->bytes, 6)}));
    CClientLeg receiver(port, "127.0.0.2", std::string(), m.sinkData, 10);
    receiver.peer.Send(port, Dg(m.type, m.connect, {kReceiver, kChannel}, Source(m.port) + (m.user ? Be32(kUser) : "")),
                       "127.0.0.2");
    auto ack = receiver.peer.WaitFor(Dg(m.type, static_cast<std::uint8_t>(m.connect + 1), {kReceiver}));
    ASSERT_TRUE(ack);
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    receiver.SetPrefix(Dg(m.type, m.up, {sink}));
    if (video)
        receiver.peer.Send(port, Dg(m.type, m.enable, {sink}), "127.0.0.2");
    // Counted at the first relay, where the one sink is the second relay itself. Waiting for it
    // makes sure the way is open before frames are queued.
    ASSERT_TRUE(WaitUntil([&] { return harness.Relay().SinkCount(port) == 1; }, 3000));
    if (video) {
        // A video sink gets frames once enabled: the sender hears it.
        ASSERT_TRUE(Pump(
            {&sender, &receiver}, [&] { return sender.Heard(Dg(m.type, 29, {kToken})); }, 5000));
    }

    const auto frames = TestFrames(20, video);
    for (const std::string& f : frames)
        sender.Queue(f);
    // The wait ends at or above the expected number and the comparison is exact, so surplus frames
    // fail the test as lost ones do.
    ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return receiver.frames.size() >= frames.size(); }));
    EXPECT_EQ(receiver.frames, frames);
    if (video) {
        // Upwards a video receiver sends one-byte requests, here a single zero, while desktop and
        // file receivers send ordinary frames, checked in the other branch.
        receiver.Queue(std::string(1, '\0'));
        ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return !sender.frames.empty(); }));
        EXPECT_EQ(sender.frames.back(), std::string(1, '\0')) << "the key-frame request crosses both relays";
    } else {
        const auto up = TestFrames(5, false);
        for (const std::string& f : up)
            receiver.Queue(f);
        ASSERT_TRUE(Pump({&sender, &receiver}, [&] { return sender.frames.size() >= up.size(); }));
        EXPECT_EQ(sender.frames, up);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, StreamCascades,
                         ::testing::Values(CCascadeMedium{"video", 1, 27, 33, 34, 9, 16, 15, 11, true, true},
                                           CCascadeMedium{"desktop", 5, 50, 52, 53, 43, 48, 47, 0, true, false},
                                           CCascadeMedium{"file", 6, 64, 66, 67, 57, 62, 61, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Block(std::uint32_t command, std::uint32_t id, const std::string& payload)
{
    // The head is little-endian, unlike the datagram and TCP headers around it: command, object id
    // and a page of 0, twelve bytes in all. An empty payload leaves just the head.
    std::string out;
    for (std::uint32_t v : {command, id, 0u})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    return out + payload;
}

TEST_F(RelayCascades, WhiteboardStoreJoinsTheFirstRelaysStoreAsOneParticipant)
{
    // Returns null when the relay does not answer; the caller asserts on the pointers before using
    // them. The address is needed twice, for the leg and for the first datagram, so that both go
    // to the same relay.
    auto join = [&](std::uint32_t client, const char* relay, const std::string& source) {
        auto leg = std::make_unique<CClientLeg>(port, relay, std::string(), 42, 10);
        leg->peer.Send(port, Dg(4, 36, {client, kChannel}, source), relay);
        auto ack = leg->peer.WaitFor(Dg(4, 37, {client}));
        if (!ack)
            return std::unique_ptr<CClientLeg>();
        leg->SetPrefix(Dg(4, 41, {ReadBe32(ack->bytes, 6)}));
        return leg;
    };
    auto a = join(1, "127.0.0.1", std::string(14, '\0'));
    auto b = join(2, "127.0.0.2", Source(true));
    ASSERT_TRUE(a && b);
    // The two are participant a and the second relay's store. Participant b is counted at its own
    // relay only.
    ASSERT_TRUE(WaitUntil([&] { return harness.Relay().BoardSessionCount(port) == 2; }, 3000))
        << "the second relay's store is a participant of the first";
    // The content is not pushed to others. Participant a stores object 9 with command 3, b hears
    // only its id through command 1, asks for it with command 2 and then gets the same block that
    // a wrote.
    a->Queue(Block(3, 9, Hex("05000000 1c000000 09000000")));
    ASSERT_TRUE(Pump({a.get(), b.get()}, [&] { return !b->frames.empty(); }));
    EXPECT_EQ(b->frames[0], Block(1, 9, "")) << "announced through both stores";
    b->Queue(Block(2, 9, ""));
    ASSERT_TRUE(Pump({a.get(), b.get()}, [&] { return b->frames.size() >= 2; }));
    EXPECT_EQ(b->frames[1], Block(3, 9, Hex("05000000 1c000000 09000000")));
    // A late joiner at the second relay sees what the others see.
    auto c = join(3, "127.0.0.2", Source(true));
    ASSERT_TRUE(c);
    ASSERT_TRUE(Pump({a.get(), b.get(), c.get()}, [&] { return !c->frames.empty(); }));
    // The newcomer's first block lists what exists: the payload 09000000 is object 9 in
    // little-endian. The count that follows shows that the second relay keeps the object in a
    // store of its own.
    EXPECT_EQ(c->frames[0], Block(18, 0, Hex("09000000")));
    EXPECT_EQ(harness.SecondRelay().StoreObjects(port, kChannel), 1u);
}

// The TCP first frames of every connecting endpoint and the relay's answers.
struct CFirstFrame {
    const char* name;
    std::uint32_t type;
    // A receiver needs a channel that exists, so its row names the command that registers a UDP
    // sender first. Rows with reg 0 are those whose own first frame makes the channel.
    std::uint8_t medium,
        reg;                         // the UDP sender that makes the channel, reg 0 for none
    std::string data;                // after the channel id
    std::string answerAfterChannel;  // "sink" for the assigned sink id
    bool answersSenderId;
};

class TcpFirstFrames : public RelayCascades, public ::testing::WithParamInterface<CFirstFrame> {};

TEST_P(TcpFirstFrames, AnswerAsTheTablesSay)
{
    const CFirstFrame& f = GetParam();
    CUdpPeer sender;
    if (f.reg != 0) {
        ASSERT_NE(Register(sender, f.medium, f.reg), 0u);
    }
    CTcpPeer tcp;
    ASSERT_TRUE(tcp.Connect(port));
    // The length sent counts the channel id as well: 4 for a plain sender, 4 + 14 + 4 = 22 for an
    // audio or video receiver.
    const std::string data = Be32(kChannel) + f.data;
    ASSERT_TRUE(tcp.Write(Be32(f.type) + Be32(static_cast<std::uint32_t>(data.size())) + data));
    auto head = tcp.Read(8);
    ASSERT_TRUE(head);
    const std::uint32_t n = ReadBe32(*head, 4);
    EXPECT_EQ(ReadBe32(*head, 0), f.type);
    auto answer = tcp.Read(n);
    ASSERT_TRUE(answer);
    // Three shapes of answer: desktop and file senders get a nonzero sender id without the
    // channel, audio and video receivers get the channel and a sink id, and the others get the
    // channel alone.
    if (f.answersSenderId) {
        ASSERT_EQ(n, 4u);
        EXPECT_NE(ReadBe32(*answer, 0), 0u) << "a sender id, 0 would refuse";
    } else if (f.answerAfterChannel == "sink") {
        ASSERT_EQ(n, 8u);
        EXPECT_EQ(ReadBe32(*answer, 0), kChannel);
        EXPECT_EQ(harness.Relay().SinkCount(port), 1u);
    } else {
        EXPECT_EQ(ToHex(*answer), ToHex(Be32(kChannel)));
    }
}

// Fourteen zero bytes, as long as the source relay fields with a port; the four-byte user id added
// in the audio and video rows brings the tail to 18.
const std::string kZeros18 = std::string(14, '\0');

INSTANTIATE_TEST_SUITE_P(
    Types, TcpFirstFrames,
    ::testing::Values(CFirstFrame{"AudioSender2", 2, 0, 0, "", "", false},
                      CFirstFrame{"VideoSender7", 7, 1, 0, "", "", false},
                      CFirstFrame{"DesktopSender10", 10, 5, 0, "", "", true},
                      CFirstFrame{"FileSender12", 12, 6, 0, "", "", true},
                      CFirstFrame{"AudioReceiver3", 3, 0, 18, kZeros18 + Be32(kUser), "sink", false},
                      CFirstFrame{"VideoReceiver8", 8, 1, 27, kZeros18 + Be32(kUser), "sink", false},
                      CFirstFrame{"Whiteboard9", 9, 4, 0, kZeros18, "", false},
                      CFirstFrame{"DesktopReceiver11", 11, 5, 50, kZeros18, "", false},
                      CFirstFrame{"FileReceiver13", 13, 6, 64, std::string(12, '\0'), "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayCascades, TcpFirstFramesOfWrongLengthOrForUnknownChannelsCloseUnanswered)
{
    // In turn: a desktop receiver with 8 bytes of data where 18 are due, a video receiver of the
    // right length for a channel nobody made, a type that does not exist, and an audio sender with
    // one byte too many.
    for (const std::string& frame :
         {Be32(11) + Be32(8) + Be32(kChannel) + Be32(0), Be32(8) + Be32(22) + Be32(0x5555) + std::string(18, '\0'),
          Be32(99) + Be32(4) + Be32(kChannel), Be32(2) + Be32(5) + Be32(kChannel) + "x"}) {
        CTcpPeer tcp;
        ASSERT_TRUE(tcp.Connect(port));
        ASSERT_TRUE(tcp.Write(frame));
        EXPECT_TRUE(tcp.WaitClosed()) << ToHex(frame);
    }
    CTcpPeer quiet;
    ASSERT_TRUE(quiet.Connect(port));
    EXPECT_TRUE(quiet.WaitClosed(3000)) << "no first frame: closed after the time limit";
    EXPECT_GE(harness.Relay().Dropped("TCP connection without a first frame"), 1u);
}

// [type][n][data] with the channel id first.
std::string FirstFrame(std::uint32_t type, const std::string& after)
{
    const std::string data = Be32(kChannel) + after;
    return Be32(type) + Be32(static_cast<std::uint32_t>(data.size())) + data;
}

TEST_F(RelayCascades, TcpAudioReceiverAtTheSecondRelayControlsAUdpSender)
{
    CUdpPeer sender;
    const std::uint32_t id = Register(sender, 0, 18);
    ASSERT_NE(id, 0u);
    CTcpPeer receiver;
    ASSERT_TRUE(receiver.Connect(port, "127.0.0.2"));
    ASSERT_TRUE(receiver.Write(FirstFrame(3, Source(true) + Be32(kUser))));
    // Eight bytes of head, the channel and the sink id. The id is the relay's choice, so only the
    // first twelve bytes are compared.
    auto answer = receiver.Read(16);
    ASSERT_TRUE(answer);
    EXPECT_EQ(ToHex(answer->substr(0, 12)), ToHex(Be32(3) + Be32(8) + Be32(kChannel)));
    // The control is a string of one zero byte, built with an explicit count because a plain
    // literal would end at the zero and come out empty.
    ASSERT_TRUE(receiver.SendFrame(std::string(1, '\x00')));  // enable
    ASSERT_TRUE(sender.WaitFor(Dg(0, 20, {kToken}), 3000));
    const std::string payload = Hex("0009 02 00000200 aabbcc f0");
    std::optional<std::string> frame;
    ASSERT_TRUE(Pump(
        {},
        [&] {
            // Sent again on each pass, since a datagram may be lost or come too early. Over TCP
            // the payload arrives without the ids that a UDP sink would see in front of it.
            sender.Send(port, Dg(0, 25, {id}, payload));
            frame = receiver.ReadFrame(50);
            return frame.has_value();
        },
        3000));
    EXPECT_EQ(*frame, payload) << "audio packets reach a TCP sink as frames";
    ASSERT_TRUE(receiver.SendFrame(std::string(1, '\x01')));  // disable
    ASSERT_TRUE(sender.WaitFor(Dg(0, 22, {kToken}), 3000));
}

TEST_F(RelayCascades, TcpVideoSenderHearsEnableDisableAndKeyFrameRequestsOfAUdpSink)
{
    CTcpPeer sender;
    ASSERT_TRUE(sender.Connect(port));
    ASSERT_TRUE(sender.Write(FirstFrame(7, "")));
    auto answer = sender.Read(12);
    ASSERT_TRUE(answer);
    EXPECT_EQ(ToHex(*answer), ToHex(Be32(7) + Be32(4) + Be32(kChannel)));
    // The relay repeats the state it asks for; the next control other
    // than a repeat of the last one.
    std::string last;
    // Skips one-byte repeats of the last control, but lets each 0x06 through, because a second
    // key-frame request is a new event and not a repeated state. It gives "none" when no further
    // frame comes.
    auto next = [&] {
        while (auto f = sender.ReadFrame()) {
            if (*f != last || f->size() != 1 || (*f)[0] == '\x06') {
                last = *f;
                return *f;
            }
        }
        return std::string("none");
    };
    EXPECT_EQ(next(), std::string(1, '\x05')) << "nobody watches yet";

    CClientLeg receiver(port, "127.0.0.1", std::string(), 15, 10);
    receiver.peer.Send(port, Dg(1, 9, {kReceiver, kChannel}, kZeros18 + Be32(kUser)));
    auto ack = receiver.peer.WaitFor(Dg(1, 10, {kReceiver}));
    ASSERT_TRUE(ack);
    const std::uint32_t sink = ReadBe32(ack->bytes, 6);
    receiver.SetPrefix(Dg(1, 16, {sink}));
    receiver.peer.Send(port, Dg(1, 11, {sink}));
    EXPECT_EQ(next(), std::string(1, '\x04'));
    EXPECT_EQ(next(), std::string(1, '\x06')) << "a sink turning enabled asks for a key frame";
    // The last control read was 0x06, so a repeated 0x04 would look new to next(). Setting the
    // state back by hand lets the final call skip such repeats and arrive at 0x05.
    last = std::string(1, '\x04');
    ASSERT_TRUE(sender.SendFrame(std::string(1, '\0'))) << "the sender's keep-alive is not a frame";
    const auto frames = TestFrames(5, true);
    for (const std::string& f : frames)
        ASSERT_TRUE(sender.SendFrame(f));
    ASSERT_TRUE(Pump({&receiver}, [&] { return receiver.frames.size() >= frames.size(); }));
    EXPECT_EQ(receiver.frames, frames);
    receiver.Queue(std::string(1, '\0'));
    // Reads the socket directly with a short wait instead of calling next(), so that the
    // receiver's leg keeps being pumped and its request can leave. Repeats of 0x04 read on the way
    // are dropped.
    ASSERT_TRUE(Pump({&receiver}, [&] {
        auto f = sender.ReadFrame(1);
        return f && *f == std::string(1, '\x06');
    })) << "the receiver's request reaches the TCP sender";
    receiver.peer.Send(port, Dg(1, 13, {sink}));
    EXPECT_EQ(next(), std::string(1, '\x05'));
}

TEST_F(RelayCascades, TcpDesktopReceiverAndUdpSenderMix)
{
    CClientLeg sender(port, "127.0.0.1", std::string(), 53, 6);
    sender.peer.Send(port, Dg(5, 50, {kChannel, kToken}));
    auto reg = sender.peer.WaitFor(Dg(5, 51, {kToken}));
    ASSERT_TRUE(reg);
    sender.SetPrefix(Dg(5, 52, {ReadBe32(reg->bytes, 6)}));
    CTcpPeer receiver;
    ASSERT_TRUE(receiver.Connect(port, "127.0.0.2"));
    ASSERT_TRUE(receiver.Write(FirstFrame(11, Source(true))));
    // The answer, eight bytes of head and the channel, has to be taken off the connection before
    // ReadFrame can find the first frame's length.
    ASSERT_TRUE(receiver.Read(12));
    const auto frames = TestFrames(6, false);
    for (const std::string& f : frames)
        sender.Queue(f);
    std::vector<std::string> got;
    ASSERT_TRUE(Pump({&sender}, [&] {
        if (auto f = receiver.ReadFrame(1))
            got.push_back(*f);
        return got.size() >= frames.size();
    }));
    EXPECT_EQ(got, frames);
    // A single zero byte must stop at the relay. The exact comparison at the end shows it: the
    // sender gets the input event and nothing else.
    ASSERT_TRUE(receiver.SendFrame(std::string(1, '\0'))) << "a keep-alive, not a frame";
    ASSERT_TRUE(receiver.SendFrame("input event"));
    ASSERT_TRUE(Pump({&sender}, [&] { return !sender.frames.empty(); }));
    EXPECT_EQ(sender.frames, std::vector<std::string>{"input event"});
}

}  // namespace
