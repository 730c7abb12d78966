// H.264 frames of the video codec layer, behind their video frame header,
// from a UDP video sender through the stand-in relay at 5 % loss each way to
// a UDP receiver: every frame arrives whole and in order and decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EndpointNotify.h"
#include "H264Frames.h"
#include "RelayFixture.h"
#include "base/testing/WaitUntil.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/VideoChannel.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

constexpr int kFrames = 45;

using H264Stream = RelayFixture;

TEST_F(H264Stream, FramesUnderFivePercentLossArriveInOrderAndDecode)
{
    CStandinRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
    const std::uint16_t relayPort = relay.OpenEndpoint(1, 1001);
    // Both directions get the same loss, and the fixed seed keeps the random choices from
    // differing between runs.
    CRelayImpairment loss;
    loss.loss = 0.05;
    loss.seed = 3;
    relay.SetImpairment(relayPort, true, loss);
    relay.SetImpairment(relayPort, false, loss);

    CVideoChannel channel(81);
    // Two listeners, so that got holds nothing but what the receiver delivered.
    CEndpointNotify sent, got;
    IVideoSender* sender = CreateVideoSenderUDP(sent, 81, nettest::kLoopback, 0, 0, relayPort);
    IVideoReceiver* receiver = CreateVideoReceiverUDP(got, 81, nettest::kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002);
    ASSERT_TRUE(sender && receiver);
    // The results of the two polls do not matter here; polling makes both ends repeat a register
    // or connect that the relay lost.
    ASSERT_TRUE(WaitUntil([&] {
        sender->IsDisconnected();
        receiver->IsDisconnected();
        return channel.IsVideoSourceEnable();
    }));

    CH264FrameSource source;
    ASSERT_TRUE(source.IsOpen());
    std::vector<std::string> fed;
    for (int n = 0; n < kFrames; ++n) {
        // The channel passes on the sender's wish for a key frame, and the source makes one to
        // suit.
        const std::string frame = source.Next(channel.IsRequestKeyFrame());
        ASSERT_FALSE(frame.empty());
        fed.push_back(frame);
        channel.OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
        // Feeding waits until fewer than 3 frames are buffered. A full queue would be flushed, and
        // the lost frames would break the comparison with fed.
        WaitUntil([&] { return channel.GetBufferingFrameCount() < 3; }, 3000);
    }
    ASSERT_TRUE(WaitUntil([&] { return got.Count() >= fed.size(); }, 20000)) << got.Count() << " frames";
    const std::vector<std::string> frames = got.Packets();
    // Equal in number, order and every byte, headers included.
    EXPECT_EQ(frames, fed);

    CH264FrameCheck check;
    // The first frame fed is a key frame, so the check starts at frame 0 and has none to pass
    // over.
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(check.Take(reinterpret_cast<const std::uint8_t*>(frames[i].data()), frames[i].size()))
            << "frame " << i;
    // The relay stops last, so the disconnects still find it running.
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
    relay.Stop();
}

}  // namespace
