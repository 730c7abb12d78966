// The relay's UDP dialogue written byte by byte from the datagram tables:
// registers and their answers, the enable cycle a sender hears, connects
// answered twice, forwarding to enabled sinks only, keep-alives,
// disconnects, silence, the NAT answer, and what is dropped unanswered.
#include <gtest/gtest.h>

#include "RelayPeers.h"
#include "standin/StandinHarness.h"

using namespace relaytest;

namespace {

// The ids differ in every byte, so an answer that swaps two fields or reads one at a wrong offset
// cannot match by chance.
constexpr std::uint32_t kChannel = 0x0A0B0C0D;
constexpr std::uint32_t kToken = 0x11223344;
constexpr std::uint32_t kReceiver = 0x55667788;
constexpr std::uint32_t kUser = 1001;

// GoogleTest builds a new fixture for each test, so each one has its own harness, endpoint port,
// sinks and counters, and nothing carries over between tests.
class RelayDatagrams : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on a
        // started harness and a nonzero port.
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        port = harness.Relay().OpenEndpoint(1, kUser);
        ASSERT_NE(port, 0);
    }

    CStandinRelay& Relay() { return harness.Relay(); }

    // Registers and returns the sender id of the answer.
    std::uint32_t Register(CUdpPeer& sender, std::uint8_t type, std::uint8_t reg, std::uint32_t token = kToken)
    {
        // For audio (type 0, reg 18) this sends 00 12, the channel and the token, and waits for 00
        // 13 and the token. WaitFor drops other datagrams that come before the answer.
        sender.Send(port, Dg(type, reg, {kChannel, token}));
        auto answer = sender.WaitFor(Dg(type, static_cast<std::uint8_t>(reg + 1), {token}));
        // The answer has 14 bytes, two for type and command and twelve more; the sender id lies at
        // offset 6, behind the token. A missing or odd-sized answer gives 0, which callers must
        // check for.
        if (!answer || answer->bytes.size() != 14)
            return 0;
        EXPECT_EQ(answer->port, port);
        return ReadBe32(answer->bytes, 6);
    }

    // Connects with the platform relay's form and returns the sink id of the
    // first answer, after checking it comes twice.
    std::uint32_t Connect(CUdpPeer& receiver, std::uint8_t type, std::uint8_t connect, const std::string& tail)
    {
        receiver.Send(port, Dg(type, connect, {kReceiver, kChannel}, tail));
        // Drain reads until 150 ms pass without a datagram, so it catches a second or a surplus
        // answer. It also takes everything else queued on this socket, so nothing a test still
        // wants to see may be pending here.
        auto answers = receiver.Drain();
        std::vector<std::string> acks;
        for (const CDatagram& d : answers)
            if (d.bytes.size() == 10 && d.bytes[1] == static_cast<char>(connect + 1))
                acks.push_back(d.bytes);
        EXPECT_EQ(acks.size(), 2u) << "a connect is answered twice";
        if (acks.empty())
            return 0;
        EXPECT_EQ(acks[0], acks[1]);
        EXPECT_EQ(ReadBe32(acks[0], 2), kReceiver);
        return ReadBe32(acks[0], 6);
    }

    // The timers must suit the waits in the tests: repeats are expected within 1000 ms and silent
    // peers gone within 5000 ms, yet a sink that says nothing has to outlive the steps of a test
    // that still counts it.
    CStandinHarness harness{CStandinHarness::TestSettings(), CHarnessRelays::ShortTimers()};
    std::uint16_t port = 0;
};

// The tail is 14 zero bytes and the 4-byte user id, 18 in all; Connect puts 10 bytes before it
// (type, command, two ids).
const std::string kAudioTail = Hex("00000000 00000000 00000000 0000") + Be32(kUser);  // 28 bytes in all

TEST_F(RelayDatagrams, AudioSenderHearsTheEnableCycleAndSinksGetDataOnlyWhileEnabled)
{
    // The idle receiver connects but never enables, which makes it the control for what a sink
    // gets without asking.
    CUdpPeer sender, receiver, idle;
    const std::uint32_t id = Register(sender, 0, 18);
    ASSERT_NE(id, 0u);
    // No sink wants the stream: the sender is told not to send, again and
    // again, as it hears nothing else.
    ASSERT_TRUE(sender.WaitFor(Dg(0, 22, {kToken})));
    // WaitFor has already consumed the first disable, so a match here is a further datagram.
    ASSERT_TRUE(sender.WaitFor(Dg(0, 22, {kToken}), 1000)) << "the disable is repeated";
    EXPECT_EQ(Register(sender, 0, 18), id) << "the same source and token keep their sender id";

    const std::uint32_t sink = Connect(receiver, 0, 0, kAudioTail);
    ASSERT_NE(sink, 0u);
    // Both receivers send the same receiver id and channel and differ only in their socket, so the
    // relay has to tell sinks apart by source address.
    const std::uint32_t idleSink = Connect(idle, 0, 0, kAudioTail);
    EXPECT_NE(idleSink, sink);
    EXPECT_EQ(Relay().SinkCount(port), 2u);
    EXPECT_EQ(Connect(receiver, 0, 0, kAudioTail), sink) << "a repeated connect reuses its sink";
    EXPECT_EQ(Relay().SinkCount(port), 2u);

    receiver.Send(port, Dg(0, 4, {sink}));
    // Waiting on type and command alone lets an answer with wrong ids through to the full
    // comparison below, which then shows the difference instead of a time-out.
    auto ack = receiver.WaitFor(Dg(0, 5));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->bytes, Dg(0, 5, {kReceiver, sink}));
    // Disables still queued on the sender's socket are skipped by this wait, so the disable
    // awaited further down is one sent after the enable.
    auto enable = sender.WaitFor(Dg(0, 20, {kToken}));
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->bytes.size(), 10u);
    // Each side addresses the other by the id that side knows: the relay writes the sender's
    // token, the sender writes the sender id it got on registering.
    sender.Send(port, Dg(0, 21, {id}));

    const std::string payload = Hex("0001 02 00000010 aabbccddeeff f0");
    // The relay swaps the header and keeps the payload: 6 bytes of header and 14 of payload come
    // in, 10 and the same 14 go out, as the sink's header carries the receiver id and the sink id.
    sender.Send(port, Dg(0, 25, {id}, payload));
    auto data = receiver.WaitFor(Dg(0, 2));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bytes, Dg(0, 2, {kReceiver, sink}, payload));
    sender.Send(port, Dg(0, 25, {id}, Hex("0102")));  // two bytes: no audio packet
    EXPECT_FALSE(receiver.WaitFor(Dg(0, 2), 300));
    // Nothing has read the idle socket since its connect, so a copy of the earlier payload would
    // still be queued and found here.
    EXPECT_FALSE(idle.WaitFor(Dg(0, 2), 200)) << "a sink that is not enabled gets nothing";

    receiver.Send(port, Dg(0, 6, {sink}));
    auto off = receiver.WaitFor(Dg(0, 7));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->bytes, Dg(0, 7, {kReceiver, sink}));
    ASSERT_TRUE(sender.WaitFor(Dg(0, 22, {kToken})));
    // The sender goes on in spite of the disable; the relay itself must hold the data back.
    sender.Send(port, Dg(0, 25, {id}, payload));
    EXPECT_FALSE(receiver.WaitFor(Dg(0, 2), 300));

    receiver.Send(port, Dg(0, 8, {sink}));
    // The disconnect has no answer to wait for, so the count is polled. It must be seen at 1, so
    // the idle sink, silent since its connect, may not have timed out yet; longer waits above can
    // break this.
    EXPECT_TRUE(WaitUntil([&] { return Relay().SinkCount(port) == 1; }, 2000)) << "a disconnect drops the sink";
    // The idle sink and the sender say nothing more: both are dropped.
    EXPECT_TRUE(WaitUntil([&] { return Relay().SinkCount(port) == 0 && Relay().ChannelCount(port) == 0; }, 5000));
}

TEST_F(RelayDatagrams, VideoSinkTurningEnabledAsksTheSenderForAKeyFrame)
{
    CUdpPeer sender, receiver;
    const std::uint32_t id = Register(sender, 1, 27);
    ASSERT_NE(id, 0u);
    const std::uint32_t sink = Connect(receiver, 1, 9, kAudioTail);
    ASSERT_NE(sink, 0u);
    receiver.Send(port, Dg(1, 11, {sink}));
    auto ack = receiver.WaitFor(Dg(1, 12));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->bytes, Dg(1, 12, {kReceiver, sink}));
    // This wait drops whatever comes before the enable, so the key frame request is only found if
    // it arrives after it.
    ASSERT_TRUE(sender.WaitFor(Dg(1, 29, {kToken})));
    // The request: a one-byte 0 frame, the first packet of the relay's
    // session with the sender (sequence 0, begin and end).
    auto request = sender.WaitFor(Dg(1, 34, {kToken}));
    ASSERT_TRUE(request);
    // The datagram has 19 bytes: 6 of header with the token, then 12 of session packet header and
    // the one-byte frame. Comparing hex text keeps a mismatch readable.
    EXPECT_EQ(ToHex(request->bytes), ToHex(Dg(1, 34, {kToken}, Hex("0000 00 06 0000000000000000 00"))));
    receiver.Send(port, Dg(1, 13, {sink}));
    auto off = receiver.WaitFor(Dg(1, 14));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->bytes, Dg(1, 14, {kReceiver, sink}));
    ASSERT_TRUE(sender.WaitFor(Dg(1, 31, {kToken})));
    sender.Send(port, Dg(1, 35, {id}));
    EXPECT_TRUE(WaitUntil([&] { return Relay().SinkCount(port) == 1; }, 500)) << "the sink stays for a new sender";
}

// The commands of one stream kind. The test expects or sends the answer to a register, connect or
// keep-alive as the command plus one, so desktop's connect 43 is answered by 44. The name ends up
// in the test's name and must be unique, with letters, digits and underscores only.
struct CStreamCodes {
    const char* name;
    std::uint8_t type, reg, keepAlive, connect, sinkKeepAlive, disconnect;
    std::string connectTail;
};

// Only WithParamInterface is added, because RelayDatagrams already derives from Test and
// TestWithParam would bring in a second Test base.
class StreamKeepAlives : public RelayDatagrams, public ::testing::WithParamInterface<CStreamCodes> {};

TEST_P(StreamKeepAlives, SenderKeptAliveAndReceiverKeepAlivesAnsweredTwice)
{
    const CStreamCodes& c = GetParam();
    CUdpPeer sender, receiver;
    const std::uint32_t id = Register(sender, c.type, c.reg);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(sender.WaitFor(Dg(c.type, c.keepAlive, {kToken})));
    ASSERT_TRUE(sender.WaitFor(Dg(c.type, c.keepAlive, {kToken}), 1000)) << "repeated";
    // Keep-alives run in opposite directions: the relay asks the sender and gets this answer,
    // while further down the receiver asks and the relay answers.
    sender.Send(port, Dg(c.type, static_cast<std::uint8_t>(c.keepAlive + 1), {id}));
    const std::uint32_t sink = Connect(receiver, c.type, c.connect, c.connectTail);
    ASSERT_NE(sink, 0u);
    receiver.Send(port, Dg(c.type, c.sinkKeepAlive, {sink}));
    int answers = 0;
    // Each exact match adds one, and Drain waits for quiet, so a third answer fails the test just
    // as a missing one does.
    for (const CDatagram& d : receiver.Drain())
        answers += d.bytes == Dg(c.type, static_cast<std::uint8_t>(c.sinkKeepAlive + 1), {kReceiver, sink});
    EXPECT_EQ(answers, 2);
    receiver.Send(port, Dg(c.type, c.disconnect, {sink}));
    EXPECT_TRUE(WaitUntil([&] { return Relay().SinkCount(port) == 0; }, 2000));
}

// The connect tails differ in length, 14 bytes for desktop and 12 for file, which makes connects
// of 24 and 22 bytes; the silent cases below swap the two.
INSTANTIATE_TEST_SUITE_P(
    Media, StreamKeepAlives,
    ::testing::Values(CStreamCodes{"desktop", 5, 50, 54, 43, 45, 49, Hex("00000000 00000000 00000000 0000")},
                      CStreamCodes{"file", 6, 64, 68, 57, 59, 63, Hex("00000000 00000000 00000000")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayDatagrams, WhiteboardSessionConnectKeepAliveAndDisconnect)
{
    CUdpPeer client;
    // No sender has registered the channel here: a whiteboard connect opens its session by itself,
    // and it is counted as a board session.
    client.Send(port, Dg(4, 36, {kReceiver, kChannel}, Hex("00000000 00000000 00000000 0000")));
    std::vector<std::string> acks;
    for (const CDatagram& d : client.Drain())
        if (d.bytes.size() == 10 && d.bytes[1] == 37)
            acks.push_back(d.bytes);
    ASSERT_EQ(acks.size(), 2u);
    const std::uint32_t server = ReadBe32(acks[0], 6);
    EXPECT_EQ(acks[0], Dg(4, 37, {kReceiver, server}));
    EXPECT_EQ(Relay().BoardSessionCount(port), 1u);
    client.Send(port, Dg(4, 39, {server}));
    auto alive = client.WaitFor(Dg(4, 40));
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->bytes, Dg(4, 40, {kReceiver, server}));
    EXPECT_FALSE(client.WaitFor(Dg(4, 40), 200)) << "a keep-alive is answered once";
    client.Send(port, Dg(4, 38, {server}));
    EXPECT_TRUE(WaitUntil([&] { return Relay().BoardSessionCount(port) == 0; }, 2000));
}

TEST_F(RelayDatagrams, NatQueryIsAnsweredWithTheSourceAddressAndPort)
{
    CUdpPeer client;
    client.Send(port, Hex("07"));
    auto answer = client.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(ToHex(answer->bytes), ToHex(Hex("07 7f000001") + Be16(client.Port())));
}

struct CSilentCase {
    const char* name;
    std::string bytes;
};

class SilentDatagrams : public RelayDatagrams, public ::testing::WithParamInterface<CSilentCase> {};

TEST_P(SilentDatagrams, AreDroppedUnansweredAndCounted)
{
    CUdpPeer sender;
    // Registering first makes the channel exist, so the connects of a wrong length are dropped for
    // their length and not for an unknown channel.
    ASSERT_NE(Register(sender, 0, 18), 0u);
    sender.Drain();
    std::uint64_t before = 0;
    // The sum covers all listed reasons, so the test shows that a datagram is counted once but not
    // under which reason. The list after the send must stay the same as this one, or the
    // difference means nothing.
    for (const char* reason :
         {"empty datagram", "short datagram", "unknown media type", "unknown command", "connect of a wrong length",
          "register of a wrong length", "NAT query of a wrong length", "connect for a channel not held here",
          "unknown id", "receiver datagram of a wrong length", "sender datagram of a wrong length"})
        before += Relay().Dropped(reason);
    // A fresh socket gets none of the enables and keep-alives meant for the sender, so anything it
    // receives would be an answer.
    CUdpPeer peer;
    peer.Send(port, GetParam().bytes);
    // The wait also gives the relay time to handle the datagram before the counters are read
    // again.
    EXPECT_FALSE(peer.Receive(300)) << "no answer";
    std::uint64_t after = 0;
    for (const char* reason :
         {"empty datagram", "short datagram", "unknown media type", "unknown command", "connect of a wrong length",
          "register of a wrong length", "NAT query of a wrong length", "connect for a channel not held here",
          "unknown id", "receiver datagram of a wrong length", "sender datagram of a wrong length"})
        after += Relay().Dropped(reason);
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(Relay().SinkCount(port), 0u);
}

// Most rows are one step off a valid datagram: audio connects of 27 and 29 bytes around the valid
// 28, a register of 9 instead of 10, an enable of 7 instead of 6. UnknownChannel and
// EnableOfUnknownSink have the right length and fail on the id alone.
INSTANTIATE_TEST_SUITE_P(
    Table, SilentDatagrams,
    ::testing::Values(CSilentCase{"OneByte", Hex("00")}, CSilentCase{"MediaTypeEight", Hex("08 00 00000001")},
                      CSilentCase{"AudioConnect27", Dg(0, 0, {kReceiver, kChannel}, kAudioTail.substr(1))},
                      CSilentCase{"AudioConnect29", Dg(0, 0, {kReceiver, kChannel}, kAudioTail + Hex("00"))},
                      CSilentCase{"LocalRelayAudioConnect14", Dg(0, 0, {kReceiver, kChannel}, Be32(kUser))},
                      CSilentCase{"DesktopConnectOfFileLength",
                                  Dg(5, 43, {kReceiver, kChannel}, Hex("00000000 00000000 00000000"))},
                      CSilentCase{"FileConnectOfDesktopLength",
                                  Dg(6, 57, {kReceiver, kChannel}, Hex("00000000 00000000 00000000 0000"))},
                      CSilentCase{"RegisterNineBytes", Dg(0, 18, {kChannel}, Hex("112233"))},
                      CSilentCase{"NatQueryTwoBytes", Hex("07 00")},
                      CSilentCase{"UnknownAudioCommand", Dg(0, 3, {1, 2})},
                      CSilentCase{"UnknownChannel", Dg(0, 0, {kReceiver, 0x99999999}, kAudioTail)},
                      CSilentCase{"EnableOfUnknownSink", Dg(0, 4, {0x12345678})},
                      CSilentCase{"EnableSevenBytes", Dg(0, 4, {0x12345678}, Hex("00"))},
                      CSilentCase{"SenderDataWithoutPayload", Dg(0, 25, {0x12345678})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(RelayDatagrams, HarnessControlsForceTheSenderAndSilenceTheRelay)
{
    CUdpPeer sender;
    ASSERT_NE(Register(sender, 0, 18), 0u);
    ASSERT_TRUE(sender.WaitFor(Dg(0, 22, {kToken})));
    // No receiver has connected, so without the force the sender would keep hearing disables.
    Relay().Force(kChannel, ERelayForce::Enable);
    ASSERT_TRUE(sender.WaitFor(Dg(0, 20, {kToken}), 1000)) << "enabled although no sink wants it";
    Relay().Force(kChannel, ERelayForce::Disable);
    ASSERT_TRUE(sender.WaitFor(Dg(0, 22, {kToken}), 1000));
    EXPECT_GE(Relay().Datagrams(0, 18, false), 1u);
    // The last argument picks the direction, false for what the relay received and true for what
    // it sent. The two waits for a disable above prove at least two; repeats may add more, hence
    // no exact count.
    EXPECT_GE(Relay().Datagrams(0, 22, true), 2u);

    Relay().SetSilent(true);
    CUdpPeer client;
    client.Send(port, Hex("07"));
    EXPECT_FALSE(client.Receive(300)) << "a silent relay answers nothing";
    Relay().SetSilent(false);
    // The same query from the same socket now gets its answer, which ties the silence before to
    // the switch and not to the client.
    client.Send(port, Hex("07"));
    EXPECT_TRUE(client.Receive(1000));
}

}  // namespace
