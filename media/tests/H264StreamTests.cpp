// H.264 frames of the video codec layer, behind their video frame header,
// from a UDP video sender through the stand-in relay at 5 % loss each way to
// a UDP receiver: every frame arrives whole and in order and decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EndpointNotify.h"
#include "RelayFixture.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/VideoTypes.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/VideoChannel.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"
#include "videocodec/VideoCodec.h"

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 45;

// A moving gradient, so that delta frames carry something.
std::vector<std::uint8_t> Picture(int n)
{
    std::vector<std::uint8_t> p(kWidth * kHeight * 3 / 2, 128);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            p[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(x + y + 4 * n);
    return p;
}

using H264Stream = RelayFixture;

TEST_F(H264Stream, FramesUnderFivePercentLossArriveInOrderAndDecode)
{
    CStandinRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
    const std::uint16_t relayPort = relay.OpenEndpoint(1, 1001);
    CRelayImpairment loss;
    loss.loss = 0.05;
    loss.seed = 3;
    relay.SetImpairment(relayPort, true, loss);
    relay.SetImpairment(relayPort, false, loss);

    CVideoChannel channel(81);
    CEndpointNotify sent, got;
    IVideoSender* sender = CreateVideoSenderUDP(sent, 81, nettest::kLoopback, 0, 0, relayPort);
    IVideoReceiver* receiver = CreateVideoReceiverUDP(got, 81, nettest::kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002);
    ASSERT_TRUE(sender && receiver);
    ASSERT_TRUE(WaitUntil([&] {
        sender->IsDisconnected();
        receiver->IsDisconnected();
        return channel.IsVideoSourceEnable();
    }));

    IX264Encoder* encoder = CreateX264Encoder();
    ASSERT_TRUE(encoder && encoder->Open(kWidth, kHeight, 100, 5, 26));
    std::vector<std::string> fed;
    std::vector<std::uint8_t> out(1 << 20);
    for (int n = 0; n < kFrames; ++n) {
        std::vector<std::uint8_t> picture = Picture(n);
        std::int32_t length = static_cast<std::int32_t>(picture.size());
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        bool key = n == 0 || channel.IsRequestKeyFrame();
        ASSERT_TRUE(encoder->Encode(picture.data(), &length, out.data(), &outLength, &key));
        VIDEO_FRAME_HEAD head;
        head.keyFrame = key;
        head.sequence = static_cast<std::uint16_t>(n);
        head.codec = VIDEO_CODEC_H264;
        head.width = kWidth;
        head.height = kHeight;
        std::string frame(VideoFrameHeadSize(key), '\0');
        WriteVideoFrameHead(head, reinterpret_cast<std::uint8_t*>(frame.data()), frame.size());
        frame.append(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(outLength));
        fed.push_back(frame);
        channel.OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
        WaitUntil([&] { return channel.GetBufferingFrameCount() < 3; }, 3000);
    }
    encoder->Release();
    ASSERT_TRUE(WaitUntil([&] { return got.Count() >= fed.size(); }, 20000)) << got.Count() << " frames";
    const std::vector<std::string> frames = got.Packets();
    EXPECT_EQ(frames, fed);

    IH264Decoder* decoder = CreateH264Deocder();
    ASSERT_TRUE(decoder && decoder->Open(kWidth, kHeight));
    std::vector<std::uint8_t> picture(kWidth * kHeight * 3 / 2);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        VideoFrameView view;
        ASSERT_TRUE(ReadVideoFrame(reinterpret_cast<const std::uint8_t*>(frames[i].data()), frames[i].size(), view));
        std::int32_t length = static_cast<std::int32_t>(view.pictureLength);
        std::int32_t outLength = static_cast<std::int32_t>(picture.size());
        EXPECT_TRUE(decoder->Decode(view.picture, &length, picture.data(), &outLength)) << "frame " << i;
    }
    decoder->Release();
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
    relay.Stop();
}

}  // namespace
