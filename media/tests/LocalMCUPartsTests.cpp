// The local relay's audio and video parts over real loopback UDP: connects by
// exact length, the sink made once per receiver, the channel's release, the
// reading rules for enables, disables and disconnects, answers for unknown
// tokens, and what a sink sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ByteOrder.h"
#include "base/testing/WaitUntil.h"
#include "media/AudioChannel.h"
#include "media/IAudioSender.h"
#include "media/LocalMCUAudio.h"
#include "media/LocalMCUVideo.h"
#include "media/MediaDrops.h"
#include "media/VideoChannel.h"
#include "RelayFixture.h"
#include "TestBytes.h"

namespace {

constexpr std::uint32_t kReceiver = 0x01020304;
constexpr std::uint32_t kUser = 0x0a0b0c0d;

std::string AudioConnect(std::uint32_t channel, std::uint32_t receiver = kReceiver)
{
    // Two bytes of type and command, then receiver, channel and user as 4 big-endian bytes each,
    // at offsets 2, 6 and 10: 14 in all, the exact length that the relay asks for.
    std::string d(14, '\0');
    d[0] = static_cast<char>(MCU_MEDIA_AUDIO);
    d[1] = static_cast<char>(MCU_AUDIO_CONNECT);
    kvmedia::PutU32BE(&d[2], receiver);
    kvmedia::PutU32BE(&d[6], channel);
    kvmedia::PutU32BE(&d[10], kUser);
    return d;
}

using RelayParts = RelayFixture;

TEST_F(RelayParts, OnlyAnAudioConnectOfExactlyFourteenBytesIsAnsweredTwiceAndRepeatsFindTheSameSink)
{
    CAudioChannel channel(7);
    CUdpPeer peer;
    const std::string good = AudioConnect(7);
    // The two wrong lengths go first, while no sink exists, so the count of 0 below shows that
    // neither made one.
    peer.SendTo(port, good.substr(0, 13));
    peer.SendTo(port, good + "x");
    EXPECT_TRUE(ReadAll(peer).empty()) << "13 and 15 bytes are not answered";
    EXPECT_EQ(CLocalMCUAudio::Instance()->GetSinkCount(), 0u);

    peer.SendTo(port, good);
    const auto first = ReadAll(peer);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(CountCommand(first, MCU_AUDIO_CONNECT_ACK), 2);
    EXPECT_EQ(first[0].id1, kReceiver);
    const std::uint32_t sink = first[0].id2;
    EXPECT_EQ(first[1].id2, sink);

    // A receiver whose acknowledgement got lost sends the same connect again. It must be given the
    // sink it already has, or each repeat would leave another one on the channel.
    peer.SendTo(port, good);
    const auto again = ReadAll(peer);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].id2, sink);
    EXPECT_EQ(again[1].id2, sink);
    EXPECT_EQ(CLocalMCUAudio::Instance()->GetSinkCount(), 1u);
    EXPECT_EQ(channel.GetAudioSinkCount(), 1u);
}

TEST_F(RelayParts, AConnectForAChannelNotHeldIsSilent)
{
    CUdpPeer peer;
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::UnknownId);
    peer.SendTo(port, AudioConnect(99));
    EXPECT_TRUE(ReadAll(peer).empty());
    EXPECT_TRUE(WaitUntil([&] { return GetMediaDropCount(EMediaDrop::UnknownId) > before; }));
}

TEST_F(RelayParts, ReleasingAChannelFreesOnlyItsOwnSinks)
{
    CAudioChannel seven(7), eight(8);
    CUdpPeer peer;
    peer.SendTo(port, AudioConnect(7, 1));
    peer.SendTo(port, AudioConnect(8, 2));
    peer.SendTo(port, AudioConnect(7, 3));
    // Three connects with two acknowledgements each. Reading them all also makes sure that the
    // three sinks exist before the release.
    EXPECT_EQ(ReadAll(peer).size(), 6u);
    ASSERT_EQ(CLocalMCUAudio::Instance()->GetSinkCount(), 3u);
    seven.ReleaseConnections();
    EXPECT_EQ(CLocalMCUAudio::Instance()->GetSinkCount(), 1u);
    EXPECT_EQ(seven.GetAudioSinkCount(), 0u);
    EXPECT_EQ(eight.GetAudioSinkCount(), 1u);
}

TEST_F(RelayParts, EnablesDisablesAndDisconnectsAreReadByLengthAndSource)
{
    CAudioChannel channel(7);
    CUdpPeer peer;
    // A second loopback address: it knows the right sink id, yet the sink belongs to the address
    // that connected.
    CUdpPeer other(0x7f000002);
    peer.SendTo(port, AudioConnect(7));
    const auto acks = ReadAll(peer);
    ASSERT_FALSE(acks.empty());
    const std::uint32_t sink = acks[0].id2;

    const std::string enable = Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_ENABLE, sink);
    ASSERT_EQ(enable.size(), 6u);
    peer.SendTo(port, enable + "x");
    other.SendTo(port, enable);
    EXPECT_TRUE(ReadAll(peer).empty()) << "7 bytes, or from another address: dropped";
    EXPECT_TRUE(ReadAll(other).empty());
    EXPECT_FALSE(channel.IsAudioSourceEnable());

    peer.SendTo(port, enable);
    auto answers = ReadAll(peer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].command, MCU_AUDIO_ENABLE_ACK);
    EXPECT_TRUE(channel.IsAudioSourceEnable());

    // A frame of 1066 bytes fits a datagram of 1076; one of 1067 does not.
    const std::string fits(1066, 'a'), over(1067, 'b');
    // The head takes 10 bytes, 2 for type and command and 8 for the two ids, so 1066 + 10 = 1076.
    // Of the three frames sent just this one arrives; the one of 1067 bytes and the one of 2 are
    // both dropped.
    channel.OnAudioChannelData(fits.data(), 1066);
    channel.OnAudioChannelData(over.data(), 1067);
    channel.OnAudioChannelData("xy", 2);
    std::vector<std::string> raw;
    answers = ReadAll(peer, raw);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].size(), 1076u);
    EXPECT_EQ(answers[0].command, MCU_AUDIO_SINK_DATA);
    EXPECT_EQ(answers[0].id1, kReceiver);
    EXPECT_EQ(answers[0].id2, sink);

    peer.SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_DISABLE, sink));
    answers = ReadAll(peer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].command, MCU_AUDIO_DISABLE_ACK);
    EXPECT_FALSE(channel.IsAudioSourceEnable());

    peer.SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_DISCONNECT, sink + 1));
    other.SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_DISCONNECT, sink));
    // Read for its delay, not its result: it gives the relay time to handle both disconnects, so
    // that the count below is not taken before them.
    ReadAll(peer);
    EXPECT_EQ(CLocalMCUAudio::Instance()->GetSinkCount(), 1u) << "unknown id or another address: ignored";
    peer.SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_DISCONNECT, sink));
    EXPECT_TRUE(WaitUntil([] { return CLocalMCUAudio::Instance()->GetSinkCount() == 0; }))
        << "removed at once, before the next check";
    // The relay's thread takes the sink off the channel just after its table.
    EXPECT_TRUE(WaitUntil([&] { return channel.GetAudioSinkCount() == 0; }));
}

// A channel whose sinks take a while to let go of it: the pause stretches
// the moment a sink is off the relay's table and still on its channel.
class CSlowChannel : public CAudioChannel {
public:
    using CAudioChannel::CAudioChannel;
    void RemoveAudioSink(std::uint32_t id) override
    {
        // Raised before the pause, so a test that sees it knows the sink is in the middle of its
        // removal and has about 100 ms to act.
        removing.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CAudioChannel::RemoveAudioSink(id);
    }
    std::atomic<bool> removing{false};
};

// The owner frees a channel as soon as its release returns: a sink that a
// receiver's disconnect is freeing at that moment must be off it by then.
TEST_F(RelayParts, AChannelReleasedWhileItsReceiverDisconnectsHoldsNoSinkOnceReleased)
{
    auto channel = std::make_unique<CSlowChannel>(7);
    CUdpPeer peer;
    peer.SendTo(port, AudioConnect(7));
    const auto acks = ReadAll(peer);
    ASSERT_FALSE(acks.empty());
    peer.SendTo(port, Bytes(MCU_MEDIA_AUDIO, MCU_AUDIO_DISCONNECT, acks[0].id2));
    ASSERT_TRUE(WaitUntil([&] { return channel->removing.load(); }));
    // The relay's thread is still inside RemoveAudioSink here. The release has to wait for it,
    // which is why the count is then checked at once, without polling.
    channel->ReleaseConnections();
    EXPECT_EQ(channel->GetAudioSinkCount(), 0u);
    // Whatever the outcome, the relay's thread is done with the channel
    // before it goes.
    EXPECT_TRUE(WaitUntil([&] { return channel->GetAudioSinkCount() == 0; }));
}

TEST_F(RelayParts, ARegisterAnswerForAnUnknownTokenIsDropped)
{
    CUdpPeer peer;
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::UnknownId);
    McuDatagram d;
    d.type = MCU_MEDIA_AUDIO;
    d.command = MCU_AUDIO_REGISTER_ACK;
    // The first id carries the token of a register. No sender was made in this test, so no token
    // can match.
    d.id1 = 0x55555555;
    d.id2 = 9;
    peer.SendTo(port, McuDatagramBytes(d));
    EXPECT_TRUE(WaitUntil([&] { return GetMediaDropCount(EMediaDrop::UnknownId) > before; }));
    EXPECT_TRUE(ReadAll(peer).empty());
}

class CSilentSenderNotify : public IAudioSenderNotify {
public:
    void OnAudioSenderConnected(std::uint32_t) override {}
};

TEST_F(RelayParts, NoSenderIsMadeForAChannelNotRegistered)
{
    CSilentSenderNotify notify;
    CUdpPeer peer;
    // Channel 1234 was never created. The peer's real address and port are given, so a register
    // sent in spite of that would reach the socket and show below.
    EXPECT_EQ(CreateAudioSenderUDP(notify, 1234, peer.Ip(), 0, 0, peer.Port()), nullptr);
    EXPECT_EQ(CreateAudioSenderTCP(notify, 1234, peer.Ip(), 0, 0, peer.Port(), 0, "", 0, "", ""), nullptr);
    EXPECT_TRUE(ReadAll(peer).empty()) << "no register went out";
}

TEST_F(RelayParts, AVideoSinkSendsItsQueuedFramesAsSessionPacketsFromTheRelayThread)
{
    CVideoChannel channel(9);
    CUdpPeer peer;
    // A video connect has the same layout as an audio one, so changing the type and command bytes
    // is enough.
    std::string connect = AudioConnect(9);
    connect[0] = static_cast<char>(MCU_MEDIA_VIDEO);
    connect[1] = static_cast<char>(MCU_VIDEO_CONNECT);
    peer.SendTo(port, connect);
    const auto acks = ReadAll(peer);
    ASSERT_EQ(CountCommand(acks, MCU_VIDEO_CONNECT_ACK), 2);
    const std::uint32_t sink = acks[0].id2;
    peer.SendTo(port, Bytes(MCU_MEDIA_VIDEO, MCU_VIDEO_ENABLE, sink));
    EXPECT_EQ(CountCommand(ReadAll(peer), MCU_VIDEO_ENABLE_ACK), 1);
    // Enabling a sink also asks the source for a key frame, since a receiver that joins midway
    // cannot decode from the middle of a stream.
    EXPECT_TRUE(channel.IsRequestKeyFrame());
    std::string frame(3000, 'k');
    frame[0] = 1;
    // The test runs no sending pass of its own: the frame is queued here and the packets must come
    // from the relay's thread. Their number is up to the session, so at least one is asked for.
    channel.OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
    const auto packets = ReadAll(peer);
    ASSERT_GE(CountCommand(packets, MCU_VIDEO_SINK_DATA), 1);
    EXPECT_EQ(packets[0].id1, kReceiver);
    EXPECT_EQ(packets[0].id2, sink);
}

}  // namespace
