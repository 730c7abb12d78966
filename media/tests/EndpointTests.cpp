// Senders and receivers over UDP against test sockets playing the platform
// relay at several loopback addresses: the address sets, who may answer, the
// enable dialogue, the frame limits and the silence limits on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "VideoReceiverUDP.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/AudioChannel.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/VideoChannel.h"
#include "EndpointNotify.h"
#include "RelayFixture.h"

namespace {

// All four lie in the loopback network, so one machine can play four relays that differ by address
// alone.
constexpr std::uint32_t kA1 = 0x7f000001, kA2 = 0x7f000002, kB1 = 0x7f000003, kB2 = 0x7f000004;

// Relay sockets at A1, A2, B1 and B2 on one port number.
class Endpoints : public RelayFixture {
protected:
    // The first socket is made without a port and the other three are bound to the one it got, so
    // A1 has to come first. With one port everywhere, an answer from B1 or A2 can be refused for
    // its address only.
    void SetUp() override
    {
        RelayFixture::SetUp();
        a1 = std::make_unique<CUdpPeer>(kA1);
        relayPort = a1->Port();
        a2 = std::make_unique<CUdpPeer>(kA2, relayPort);
        b1 = std::make_unique<CUdpPeer>(kB1, relayPort);
        b2 = std::make_unique<CUdpPeer>(kB2, relayPort);
    }
    std::unique_ptr<CUdpPeer> a1, a2, b1, b2;
    std::uint16_t relayPort = 0;
};

// --- senders ------------------------------------------------------------

TEST_F(Endpoints, ASenderNeedsAnAddressAndAPortAndRegistersOnceWithEachDistinctAddress)
{
    // The channel has the number the sender is created with and is declared first, so it outlives
    // the sender that attaches to it.
    CAudioChannel channel(21);
    CEndpointNotify notify;
    // Three refusals that give null instead of a sender: no address at all, addresses without a
    // port, and the video sender without an address.
    EXPECT_EQ(CreateAudioSenderUDP(notify, 21, 0, 0, 0, relayPort), nullptr);
    EXPECT_EQ(CreateAudioSenderUDP(notify, 21, kA1, kA2, 0, 0), nullptr);
    EXPECT_EQ(CreateVideoSenderUDP(notify, 21, 0, 0, 0, relayPort), nullptr);
    // A1 is given twice and B1 once, so two registers are due: one at A1, not two, and one at B1.
    IAudioSender* sender = CreateAudioSenderUDP(notify, 21, kA1, kA1, kB1, relayPort);
    ASSERT_NE(sender, nullptr);
    const auto atA = ReadAll(*a1);
    const auto atB = ReadAll(*b1);
    ASSERT_EQ(atA.size(), 1u);
    ASSERT_EQ(atB.size(), 1u);
    EXPECT_EQ(atA[0].command, MCU_AUDIO_REGISTER);
    EXPECT_EQ(atA[0].id1, 21u);
    EXPECT_EQ(atA[0].id2, atB[0].id2) << "one token";
    EXPECT_TRUE(ReadAll(*a2, 50).empty());
    sender->ReleaseConnections();
    EXPECT_TRUE(ReadAll(*a1, 100).empty()) << "no disconnect without a sender id";
}

// Builds the relay's answer to a register. The first id gives back the token from the register's
// id2, and the second is the sender id the relay assigns, which the sender quotes in what it sends
// from then on. The type picks the audio or the video command.
std::string RegisterAnswer(std::uint8_t type, std::uint32_t token, std::uint32_t senderId)
{
    McuDatagram d;
    d.type = type;
    d.command = type == MCU_MEDIA_AUDIO ? MCU_AUDIO_REGISTER_ACK : MCU_VIDEO_REGISTER_ACK;
    d.id1 = token;
    d.id2 = senderId;
    d.id3 = 0;
    return McuDatagramBytes(d);
}

TEST_F(Endpoints, OnlyTheSetsAddressesAtItsPortMayAnswerAndTheFirstAnswerBindsTheSender)
{
    CAudioChannel channel(22);
    CEndpointNotify notify;
    IAudioSender* sender = CreateAudioSenderUDP(notify, 22, kA1, kB1, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    // The token is needed for every answer below. B1's copy of the register is read away too, so
    // that a later read there shows new datagrams only.
    const auto reg = ReadAll(*a1);
    ASSERT_EQ(reg.size(), 1u);
    ReadAll(*b1);
    const std::uint32_t token = reg[0].id2;

    // Both strangers know the right token, so it is the source that gets them refused: the first
    // sends from an address outside the set, the second from A1 but from a port of its own.
    CUdpPeer outsider(kA2);
    outsider.SendTo(port, RegisterAnswer(MCU_MEDIA_AUDIO, token, 500));
    CUdpPeer wrongPort(kA1);
    wrongPort.SendTo(port, RegisterAnswer(MCU_MEDIA_AUDIO, token, 501));
    // A refused answer raises no event to wait for, so this read on A1 also serves as the pause in
    // which a wrong acceptance would show.
    ReadAll(*a1, 200);
    EXPECT_EQ(notify.connected.load(), 0) << "an answer from outside the set, or from another port";

    a1->SendTo(port, RegisterAnswer(MCU_MEDIA_AUDIO, token, 77));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    // The notify stores the address before it raises the counter, so once the counter is seen at 1
    // the address can be read.
    EXPECT_EQ(notify.relay.load(), kA1);
    // B1 is in the set and has the right token, but A1 answered first. Neither its answer nor its
    // enable may have an effect: no acknowledgement goes back and the counter stays at 1.
    b1->SendTo(port, RegisterAnswer(MCU_MEDIA_AUDIO, token, 88));
    b1->SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_ENABLE, token, 5));
    EXPECT_TRUE(ReadAll(*b1).empty()) << "the second relay is not heard";
    EXPECT_EQ(notify.connected.load(), 1);

    // Before the relay enables the stream, frames are neither sent nor counted.
    const std::string fits(1070, 'f'), over(1071, 'o');
    channel.OnAudioChannelData(fits.data(), 1070);
    EXPECT_EQ(sender->GetSentFrameCount(), 0u);
    EXPECT_FALSE(channel.IsAudioSourceEnable());

    // The enable is addressed by token and carries the value 5, which becomes the audio sender id.
    // The acknowledgement goes back under 77, the id A1 assigned, not under the token or B1's 88.
    a1->SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_ENABLE, token, 5));
    auto answers = ReadAll(*a1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].command, MCU_AUDIO_SENDER_ENABLE_ACK);
    EXPECT_EQ(answers[0].id1, 77u);
    EXPECT_EQ(sender->GetAudioSenderID(), 5u);
    EXPECT_TRUE(channel.IsAudioSourceEnable());

    // The limit is on the payload: 1070 bytes go out as a datagram of 1076, so 6 bytes stand in
    // front. The frame of 1071 is not sent but still counts, which makes the count 2, while the
    // frame offered before the enable added nothing.
    channel.OnAudioChannelData(fits.data(), 1070);
    channel.OnAudioChannelData(over.data(), 1071);
    std::vector<std::string> raw;
    answers = ReadAll(*a1, raw);
    ASSERT_EQ(raw.size(), 1u) << "1070 bytes are sent, 1071 not";
    EXPECT_EQ(raw[0].size(), 1076u);
    EXPECT_EQ(answers[0].command, MCU_AUDIO_SENDER_DATA);
    EXPECT_EQ(sender->GetSentFrameCount(), 2u);

    sender->Enable(false);
    EXPECT_FALSE(sender->IsEnable());
    channel.OnAudioChannelData(fits.data(), 1070);
    EXPECT_TRUE(ReadAll(*a1, 100).empty()) << "the user's switch stops sending without telling the relay";

    // With a sender id known the disconnect goes out, three times since a datagram may be lost,
    // and the sender takes itself off the channel's sinks.
    sender->ReleaseConnections();
    EXPECT_EQ(CountCommand(ReadAll(*a1), MCU_AUDIO_SENDER_DISCONNECT), 3);
    EXPECT_EQ(channel.GetAudioSinkCount(), 0u);
}

TEST_F(Endpoints, AnUnregisteredSenderRepeatsItsRegisterAndGivesUpAfter30Seconds)
{
    // Made before the sender, so that the sender's waiting time is measured on this clock from the
    // start and moves only with Advance.
    CTestClock clock;
    CAudioChannel channel(23);
    CEndpointNotify notify;
    IAudioSender* sender = CreateAudioSenderUDP(notify, 23, kA1, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(ReadAll(*a1).size(), 1u);
    // IsDisconnected is more than a query: the owner's polling is what drives the repeats, so an
    // owner that stops asking also stops the registers. The first register came from the creation
    // and was read above, hence exactly one here.
    EXPECT_FALSE(sender->IsDisconnected());
    EXPECT_EQ(CountCommand(ReadAll(*a1), MCU_AUDIO_REGISTER), 1) << "every poll repeats the register";
    // The limit itself still counts as alive: at 30000 ms the sender holds on, at 30001 it has
    // given up.
    clock.Advance(30000);
    EXPECT_FALSE(sender->IsDisconnected());
    clock.Advance(1);
    EXPECT_TRUE(sender->IsDisconnected());
    sender->ReleaseConnections();
}

TEST_F(Endpoints, ARegisteredSenderGivesUpAfter180SilentSeconds)
{
    CTestClock clock;
    CAudioChannel channel(24);
    CEndpointNotify notify;
    IAudioSender* sender = CreateAudioSenderUDP(notify, 24, kA1, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    const auto reg = ReadAll(*a1);
    ASSERT_EQ(reg.size(), 1u);
    a1->SendTo(port, RegisterAnswer(MCU_MEDIA_AUDIO, reg[0].id2, 9));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    // The clock has stood still since the answer, so this is exactly 180000 ms of silence, which
    // is still allowed; one more millisecond is not. The longer limit applies because the sender
    // is bound.
    clock.Advance(180000);
    EXPECT_FALSE(sender->IsDisconnected());
    EXPECT_TRUE(ReadAll(*a1, 100).empty()) << "a registered sender does not register again";
    clock.Advance(1);
    EXPECT_TRUE(sender->IsDisconnected());
    sender->ReleaseConnections();
}

TEST_F(Endpoints, AVideoSenderWhoseQueueFillsFlushesItAndAsksForAKeyFrame)
{
    CVideoChannel channel(25);
    CEndpointNotify notify;
    IVideoSender* sender = CreateVideoSenderUDP(notify, 25, kA1, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    const auto reg = ReadAll(*a1);
    ASSERT_EQ(reg.size(), 1u);
    a1->SendTo(port, RegisterAnswer(MCU_MEDIA_VIDEO, reg[0].id2, 9));
    // The enable follows the register answer from the same socket, as the sender must be bound to
    // A1 before it listens to an enable.
    a1->SendTo(port, Bytes(MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_ENABLE, reg[0].id2, 1));
    ASSERT_TRUE(WaitUntil([&] { return channel.IsVideoSourceEnable(); }));
    // The relay never acknowledges: the session takes one frame, the queue
    // keeps the rest.
    std::string key(2000, 'k'), delta(2000, 'd');
    // The frames are filler apart from the first byte, 1 in the key frame and 0 in the deltas.
    key[0] = 1;
    delta[0] = 0;
    channel.OnVideoChannelData(key.data(), 2000);
    // The loop stops at the first key-frame request, and 305 deltas are the most it offers. The
    // checks follow without a wait, so the request must have been raised by the time the
    // overflowing call returns. More than one frame left in the buffer would mean the queue was
    // not flushed.
    for (int i = 0; i < 305 && notify.keyFrames.load() == 0; ++i)
        channel.OnVideoChannelData(delta.data(), 2000);
    EXPECT_EQ(notify.keyFrames.load(), 1);
    EXPECT_LE(channel.GetBufferingFrameCount(), 1u);
    sender->ReleaseConnections();
}

// --- receivers -----------------------------------------------------------

struct TargetCase {
    // One row of the table: what is passed to the receiver and which relays must get its connect.
    // A zero address is an empty place.
    const char* note;
    std::array<std::uint32_t, 3> a;
    std::array<std::uint32_t, 3> b;
    // Whether set B is passed with the relay port or with port 0.
    bool bPort;
    std::vector<std::uint32_t> connectsTo;
    bool viaSource;  // the connect names set A as the source relay
};

TEST_F(Endpoints, AReceiverConnectsToTheSetTheSourceRelayRuleChooses)
{
    // Set B is used when it has a port and shares no address with set A; the connect then goes to
    // B and names A as its source. Otherwise it goes to A with an empty source. For example, A =
    // {A1, A2} with B = {A2} overlaps, so A1 and A2 get the connect, while A = {A1} with B = {B1,
    // B2} sends it to B1 and B2 only.
    const TargetCase cases[] = {
        {"set B without a port", {kA1, 0, 0}, {kB1, 0, 0}, false, {kA1}, false},
        {"B1 equal to A2", {kA1, kA2, 0}, {kA2, 0, 0}, true, {kA1, kA2}, false},
        {"A1, A1, A2", {kA1, kA1, kA2}, {0, 0, 0}, true, {kA1, kA2}, false},
        {"a set B of its own", {kA1, 0, 0}, {kB1, kB2, 0}, true, {kB1, kB2}, true},
        {"no address at all", {0, 0, 0}, {0, 0, 0}, true, {}, false},
    };
    CUdpPeer* peers[] = {a1.get(), a2.get(), b1.get(), b2.get()};
    for (const TargetCase& c : cases) {
        CEndpointNotify notify;
        IAudioReceiver* receiver = CreateAudioReceiverUDP(notify, 31, c.a[0], c.a[1], c.a[2], relayPort, c.b[0], c.b[1],
                                                          c.b[2], c.bPort ? relayPort : 0, 4242);
        // Unlike a sender, a receiver is created even without an address; it just connects
        // nowhere.
        ASSERT_NE(receiver, nullptr) << c.note;
        // Every socket is read in each round, so a connect sent to a relay that should not get one
        // fails the test as well.
        for (CUdpPeer* peer : peers) {
            std::vector<std::string> raw;
            const auto got = ReadAll(*peer, raw, 100);
            const bool expected = std::find(c.connectsTo.begin(), c.connectsTo.end(), peer->Ip()) != c.connectsTo.end();
            ASSERT_EQ(got.size(), expected ? 1u : 0u) << c.note << " at " << std::hex << peer->Ip();
            if (!expected)
                continue;
            // The size is the same with and without a source relay: the source fields are always
            // there and hold zeros when unused.
            EXPECT_EQ(raw[0].size(), 28u) << c.note;
            EXPECT_EQ(got[0].command, MCU_AUDIO_CONNECT);
            EXPECT_EQ(got[0].id2, 31u);
            EXPECT_EQ(got[0].userId, 4242u);
            EXPECT_EQ(got[0].source.ip[0], c.viaSource ? kA1 : 0u) << c.note;
            EXPECT_EQ(got[0].source.port, c.viaSource ? relayPort : 0) << c.note;
        }
        // The next round counts datagrams exactly, so a receiver that was never answered must go
        // without sending a disconnect.
        receiver->ReleaseConnections();
    }
}

// The relay's answer to a connect: the first id is the receiver's own, taken from the connect, and
// the second is the sink id the relay assigns. The receiver addresses its later commands to that
// sink and checks it on incoming data.
std::string ConnectAnswer(std::uint32_t receiver, std::uint32_t sink)
{
    return RelayFixture::Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_CONNECT_ACK, receiver, sink);
}

TEST_F(Endpoints, AReceiverIsBoundByTheFirstAnswerFromWhereItsConnectWentAndRepeatsItsState)
{
    CTestClock clock;
    CEndpointNotify notify;
    IAudioReceiver* receiver = CreateAudioReceiverUDP(notify, 32, kA1, kA2, 0, relayPort, 0, 0, 0, 0, 4242);
    ASSERT_NE(receiver, nullptr);
    const auto connects = ReadAll(*a1);
    ASSERT_EQ(connects.size(), 1u);
    ReadAll(*a2);
    const std::uint32_t id = connects[0].id1;

    // B1 uses the right port and the right receiver id, so only its address can be the reason for
    // the refusal.
    b1->SendTo(port, ConnectAnswer(id, 600));
    ReadAll(*b1, 200);
    EXPECT_EQ(notify.connected.load(), 0) << "an answer from an address the connect did not go to";

    // A2 is second in the list but answers first, and the first answer decides, not the place in
    // the list.
    a2->SendTo(port, ConnectAnswer(id, 700));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.relay.load(), kA2);
    EXPECT_EQ(CountCommand(ReadAll(*a2), MCU_AUDIO_ENABLE), 2) << "enable twice at once";

    // Three datagrams to be dropped go ahead of the good one: a second answer, data from the relay
    // that lost, and data from the right relay for sink 701 instead of 700. Finding "voice" as
    // packet 0 shows that none of them was delivered before it.
    a1->SendTo(port, ConnectAnswer(id, 800));
    a1->SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_SINK_DATA, id, 800, "late"));
    a2->SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_SINK_DATA, id, 701, "wrong sink"));
    a2->SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_SINK_DATA, id, 700, "voice"));
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    ReadAll(*a1, 100);
    EXPECT_EQ(notify.Packets()[0], "voice");
    EXPECT_EQ(notify.connected.load(), 1);

    receiver->Enable(false);
    auto sent = ReadAll(*a2);
    EXPECT_EQ(CountCommand(sent, MCU_AUDIO_DISABLE), 2);
    EXPECT_EQ(sent[0].id1, 700u);
    // No poll came before this loop, so these are polls 1 to 11 and must send nothing. The next
    // one is the 12th and sends the disable pair again, which makes up for a state lost on the
    // way.
    for (int poll = 1; poll <= 11; ++poll)
        EXPECT_FALSE(receiver->IsDisconnected());
    EXPECT_TRUE(ReadAll(*a2, 100).empty());
    EXPECT_FALSE(receiver->IsDisconnected());
    EXPECT_EQ(CountCommand(ReadAll(*a2), MCU_AUDIO_DISABLE), 2) << "the 12th poll repeats the state";

    // The clock has not moved since A2 was last heard, so the silence is exactly 180000 ms here
    // and 180001 after the next step.
    clock.Advance(180000);
    EXPECT_FALSE(receiver->IsDisconnected());
    clock.Advance(1);
    EXPECT_TRUE(receiver->IsDisconnected());
    // The sink id is right and A2 was the bound relay, so this packet would have been delivered
    // before the limit passed. The count stays at the one packet from earlier.
    a2->SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_SINK_DATA, id, 700, "after"));
    ReadAll(*a2, 200);
    EXPECT_EQ(notify.Count(), 1u) << "the relay is forgotten once silent too long";
    receiver->ReleaseConnections();
}

// The owner turns the receiver off while the relay's connect answer is
// being taken on the receive thread, a little earlier or later each round:
// whichever state goes out first, the last one the relay hears is off.
TEST_F(Endpoints, AReceiverTurnedOffWhileItsConnectIsAnsweredEndsOffAtTheRelay)
{
    // The delay is the round modulo 100 in microseconds, so 1000 rounds try each delay from 0 to
    // 99 ten times.
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        CEndpointNotify notify;
        IAudioReceiver* receiver = CreateAudioReceiverUDP(notify, 34, kA1, 0, 0, relayPort, 0, 0, 0, 0, 1);
        ASSERT_NE(receiver, nullptr);
        // The last round's disconnects may still be on their way.
        std::uint32_t receiverId = 0;
        // Anything but a connect is skipped, so that a leftover disconnect does not supply the id
        // of the previous receiver.
        ASSERT_TRUE(WaitUntil([&] {
            for (const McuDatagram& d : ReadAll(*a1, 1))
                if (d.command == MCU_AUDIO_CONNECT)
                    receiverId = d.id1;
            return receiverId != 0;
        }));
        a1->SendTo(port, ConnectAnswer(receiverId, 900));
        // The answer's way to the receive thread takes some tens of
        // microseconds: the owner's call sweeps across it.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 100);
             std::chrono::steady_clock::now() < until;) {
        }
        receiver->Enable(false);
        std::vector<McuDatagram> states;
        // Two disables are due in either order. If the answer is taken first, an enable pair goes
        // out and Enable(false) adds the disable pair; if the switch comes first, the pair sent on
        // binding already says off.
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const McuDatagram& d : ReadAll(*a1, 1))
                    if (d.command == MCU_AUDIO_ENABLE || d.command == MCU_AUDIO_DISABLE)
                        states.push_back(d);
                return CountCommand(states, MCU_AUDIO_DISABLE) >= 2;
            },
            5000));
        // A late state would follow within microseconds.
        for (const McuDatagram& d : ReadAll(*a1, 3))
            if (d.command == MCU_AUDIO_ENABLE || d.command == MCU_AUDIO_DISABLE)
                states.push_back(d);
        // Enables may come before the disables but not after them, so only the last state counts.
        // The list is not empty, as two disables were waited for.
        EXPECT_EQ(states.back().command, MCU_AUDIO_DISABLE);
        receiver->ReleaseConnections();
    }
}

TEST_F(Endpoints, AnUnconnectedReceiverRepeatsItsConnectAndGivesUpAfter30Seconds)
{
    CTestClock clock;
    CEndpointNotify notify;
    IAudioReceiver* receiver = CreateAudioReceiverUDP(notify, 33, kA1, 0, 0, relayPort, 0, 0, 0, 0, 1);
    ASSERT_NE(receiver, nullptr);
    ReadAll(*a1);
    // As with a sender, the poll itself sends the connect again. The one from the creation was
    // read away just before.
    EXPECT_FALSE(receiver->IsDisconnected());
    EXPECT_EQ(CountCommand(ReadAll(*a1), MCU_AUDIO_CONNECT), 1);
    clock.Advance(30001);
    EXPECT_TRUE(receiver->IsDisconnected());
    receiver->ReleaseConnections();
}

TEST_F(Endpoints, ReleasingABoundReceiverSendsItsDisconnectThreeTimes)
{
    CEndpointNotify notify;
    IAudioReceiver* receiver = CreateAudioReceiverUDP(notify, 34, kA1, 0, 0, relayPort, 0, 0, 0, 0, 1);
    ASSERT_NE(receiver, nullptr);
    const auto connects = ReadAll(*a1);
    ASSERT_EQ(connects.size(), 1u);
    a1->SendTo(port, ConnectAnswer(connects[0].id1, 55));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    // Takes the enables sent on binding out of the way before the release.
    ReadAll(*a1);
    receiver->ReleaseConnections();
    const auto bye = ReadAll(*a1);
    EXPECT_EQ(CountCommand(bye, MCU_AUDIO_DISCONNECT), 3);
}

TEST_F(Endpoints, AdjustReceiverWindowScalesTheSessionWindowWithinItsBounds)
{
    struct Case {
        std::uint8_t start;
        bool good;
        std::uint8_t expected;
    };
    // One step up or down from a start value: 160 is the top and stays there on a good report, 20
    // falls to 16 on a bad one, and 17 rises to 21.
    for (const Case c : {Case{160, true, 160}, Case{20, false, 16}, Case{17, true, 21}}) {
        CEndpointNotify notify;
        IVideoReceiver* receiver = CreateVideoReceiverUDP(notify, 35, kA1, 0, 0, relayPort, 0, 0, 0, 0, 1);
        ASSERT_NE(receiver, nullptr);
        // The window size is set and read through the concrete class. The cast is unchecked and
        // relies on CreateVideoReceiverUDP returning a CVideoReceiverUDP.
        auto* udp = static_cast<CVideoReceiverUDP*>(receiver);
        udp->SetReceiverWindowSize(c.start);
        receiver->AdjustReceiverWindow(c.good);
        // The cast to int prints the start value as a number; a std::uint8_t would come out as a
        // character.
        EXPECT_EQ(udp->GetReceiverWindowSize(), c.expected) << int(c.start) << (c.good ? " good" : " bad");
        receiver->ReleaseConnections();
    }
}

}  // namespace
