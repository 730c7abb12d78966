// Streams through the stand-in relay, in-process: a UDP sender's audio
// reaches UDP and TCP receivers only while they enable it, video frames come
// whole and in order under loss and key-frame requests reach the sender, the
// TCP ends work directly and through tinyproxy (HTTP CONNECT with Basic) and
// microsocks (SOCKS5 with user and password), the media client gets past an
// unreachable address, and a silent relay leaves every endpoint disconnected
// after its limit on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/AudioChannel.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/VideoChannel.h"
#include "nettest/LoopbackPort.h"
#include "EndpointNotify.h"
#include "StandinRelayFixture.h"

namespace {

using nettest::kLoopback;

class RelayStreams : public StandinRelayFixture {
protected:
    RelayStreams() : StandinRelayFixture(Settings()) {}
    // Static, because it is called to build the base class argument, before the fixture object
    // exists.
    static CRelaySettings Settings()
    {
        CRelaySettings settings;
        settings.enableRepeatMs = 200;
        return settings;
    }
    // Feeds numbered packets into the channel until pred holds.
    bool FeedAudioUntil(CAudioChannel& channel, const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000)
    {
        // Each round feeds one packet and then tests the condition, so a condition that is always
        // false turns this into feeding for a fixed time. The packet number runs on across calls
        // within a test.
        return WaitUntil(
            [&] {
                const std::string packet = "pkt" + std::to_string(m_seq++);
                channel.OnAudioChannelData(packet.data(), static_cast<int>(packet.size()));
                return pred();
            },
            timeoutMs);
    }

private:
    int m_seq = 0;
};

TEST_F(RelayStreams, AudioFlowsFromAUdpSenderOnlyWhileTheUdpReceiverEnablesIt)
{
    // The number 51 ties the parts together: packets fed into this channel are the ones the sender
    // and the receiver created with 51 carry.
    CAudioChannel channel(51);
    CEndpointNotify sent, got;
    IAudioSender* sender = CreateAudioSenderUDP(sent, 51, kLoopback, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sent.connected.load() == 1; }));
    EXPECT_EQ(sent.relay.load(), kLoopback);
    IAudioReceiver* receiver = CreateAudioReceiverUDP(got, 51, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002);
    ASSERT_NE(receiver, nullptr);
    receiver->Enable(false);
    ASSERT_TRUE(WaitUntil([&] { return got.connected.load() == 1; }));
    // Disabled once before connecting and once after, so the quiet period below does not depend on
    // which of the two calls takes effect.
    receiver->Enable(false);
    // Feeds for 600 ms with a condition that never holds; the result is ignored because only the
    // receiver's count matters.
    FeedAudioUntil(
        channel, [] { return false; }, 600);
    EXPECT_EQ(got.Count(), 0u) << "nothing flows before the receiver enables";

    receiver->Enable(true);
    ASSERT_TRUE(FeedAudioUntil(channel, [&] { return got.Count() >= 5; }));
    EXPECT_EQ(got.Packets()[0].substr(0, 3), "pkt");
    receiver->Enable(false);
    // The disable has to travel from the receiver through the relay to the sender and on to the
    // channel, so the test waits for the channel itself to report that its source is off.
    ASSERT_TRUE(FeedAudioUntil(channel, [&] { return !channel.IsAudioSourceEnable(); }));
    // Packets already under way get 300 ms to arrive before the count is taken; without this pause
    // a late one would look like a stream that had not stopped.
    FeedAudioUntil(
        channel, [] { return false; }, 300);
    const std::size_t stopped = got.Count();
    FeedAudioUntil(
        channel, [] { return false; }, 500);
    EXPECT_EQ(got.Count(), stopped) << "the stream stops on disable";
    // The endpoints were handed references to the notify objects on this stack frame, so they are
    // released before those go out of scope.
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
}

TEST_F(RelayStreams, AUdpSendersStreamReachesATcpReceiver)
{
    CAudioChannel channel(52);
    CEndpointNotify sent, got;
    IAudioSender* sender = CreateAudioSenderUDP(sent, 52, kLoopback, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    // A TCP receiver that comes before its channel is refused by the relay.
    ASSERT_TRUE(WaitUntil([&] { return sent.connected.load() == 1; }));
    IAudioReceiver* receiver =
        CreateAudioReceiverTCP(got, 52, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002, 0, "", 0, "", "");
    ASSERT_NE(receiver, nullptr);
    // Unlike the UDP test, nothing calls Enable here: packets must reach the TCP receiver without
    // it.
    ASSERT_TRUE(FeedAudioUntil(channel, [&] { return got.Count() >= 5; }));
    EXPECT_EQ(got.connected.load(), 1);
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
}

// Byte 0 is the key flag, bytes 1 and 2 the number with the high byte first, and the rest one
// repeated letter. Frame 300 has 1 and 44 as its number and is filled with 'o', since 300 % 26 is
// 14. The size must be at least 3.
std::string VideoFrame(std::uint16_t n, bool key, std::size_t size)
{
    std::string f(size, static_cast<char>('a' + n % 26));
    f[0] = key ? 1 : 0;
    f[1] = static_cast<char>(n >> 8);
    f[2] = static_cast<char>(n);
    return f;
}

TEST_F(RelayStreams, VideoFramesComeWholeAndInOrderUnderLossAndKeyFrameRequestsReachTheSender)
{
    CRelayImpairment loss;
    loss.loss = 0.05;
    // A fixed seed, so the loss does not start from a different random state on each run.
    loss.seed = 7;
    relay.SetImpairment(relayPort, true, loss);
    relay.SetImpairment(relayPort, false, loss);
    CVideoChannel channel(53);
    CEndpointNotify sent, got;
    IVideoSender* sender = CreateVideoSenderUDP(sent, 53, kLoopback, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    IVideoReceiver* receiver = CreateVideoReceiverUDP(got, 53, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002);
    ASSERT_NE(receiver, nullptr);
    // Both endpoints are polled on every round while waiting. The channel's source turning on
    // shows that the receiver's request has come through the lossy relay to the sender.
    ASSERT_TRUE(WaitUntil([&] {
        receiver->IsDisconnected();
        sender->IsDisconnected();
        return channel.IsVideoSourceEnable();
    }));
    std::vector<std::string> fed;
    for (std::uint16_t n = 0; n < 40; ++n) {
        // Key frames are 0, 10, 20 and 30. Sizes grow from 3000 to 6783 bytes, so frames of equal
        // length cannot hide a mix-up.
        fed.push_back(VideoFrame(n, n % 10 == 0, 3000 + 97 * n));
        channel.OnVideoChannelData(fed.back().data(), static_cast<int>(fed.back().size()));
        // Holds the feeding back while 5 or more frames are buffered, so the loop does not run far
        // ahead of the link. The result is ignored: after 2 seconds the next frame is fed anyway.
        WaitUntil([&] { return channel.GetBufferingFrameCount() < 5; }, 2000);
    }
    ASSERT_TRUE(WaitUntil([&] { return got.Count() >= fed.size(); }, 15000)) << got.Count() << " frames";
    // Comparing the full lists catches a missing, repeated, reordered or damaged frame, which the
    // count above would not.
    EXPECT_EQ(got.Packets(), fed);
    receiver->RequestKeyFrame();
    // A single request can itself be lost at this loss rate, so it is sent again until one
    // arrives.
    EXPECT_TRUE(WaitUntil([&] {
        if (sent.keyFrames.load() == 0)
            receiver->RequestKeyFrame();
        return sent.keyFrames.load() > 0;
    }));
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
}

struct ProxyCase {
    const char* name;
    int type;
};

// Audio and video over TCP, directly or through a proxy of each kind.
class RelayStreamsTcp : public RelayStreams, public ::testing::WithParamInterface<int> {};

TEST_P(RelayStreamsTcp, AudioAndVideoTravelOverTcp)
{
    CProxyRoad road;
    // 0 connects directly, 1 goes through the HTTP proxy and 2 through the SOCKS5 one.
    const int proxy = GetParam();
    StartProxy(road, proxy, relayPort);
    // A skip or fatal failure inside StartProxy only returns from that helper, so the test has to
    // stop itself here.
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::uint16_t proxyPort = road.port;
    const char* host = proxy ? "127.0.0.1" : "";
    CAudioChannel audio(54);
    CVideoChannel video(55);
    CEndpointNotify as, ar, vs, vr;
    IAudioSender* audioSender =
        CreateAudioSenderTCP(as, 54, kLoopback, 0, 0, relayPort, proxy, host, proxyPort, "kvuser", "kvpass");
    IVideoSender* videoSender =
        CreateVideoSenderTCP(vs, 55, kLoopback, 0, 0, relayPort, proxy, host, proxyPort, "kvuser", "kvpass");
    ASSERT_TRUE(audioSender && videoSender);
    // A receiver that comes before its channel is refused by the relay.
    ASSERT_TRUE(WaitUntil([&] { return as.connected.load() == 1 && vs.connected.load() == 1; }));
    IAudioReceiver* audioReceiver = CreateAudioReceiverTCP(ar, 54, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002, proxy,
                                                           host, proxyPort, "kvuser", "kvpass");
    IVideoReceiver* videoReceiver = CreateVideoReceiverTCP(vr, 55, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002, proxy,
                                                           host, proxyPort, "kvuser", "kvpass");
    ASSERT_TRUE(audioReceiver && videoReceiver);
    ASSERT_TRUE(FeedAudioUntil(
        audio, [&] { return ar.Count() >= 3; }, 8000));
    std::uint16_t n = 0;
    // Each round feeds a new key frame, so a receiver that joins late can begin with any of them,
    // and three received frames are enough.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string f = VideoFrame(n++, true, 5000);
            video.OnVideoChannelData(f.data(), static_cast<int>(f.size()));
            return vr.Count() >= 3;
        },
        8000));
    // Takes one copy, so the checks below look at the same frames even if more keep arriving.
    const auto frames = vr.Packets();
    // 5000 bytes are the 3 leading bytes and 4997 equal letters; the next check compares those
    // letters with the frame's own byte 3, since its number is not known in advance.
    EXPECT_EQ(frames[0].size(), 5000u);
    // The receiver takes the stream from wherever it joined it.
    EXPECT_EQ(frames[0].substr(3), std::string(4997, frames[0][3])) << "a whole frame";
    EXPECT_EQ(as.connected.load(), 1);
    EXPECT_EQ(vs.connected.load(), 1);
    EXPECT_EQ(vs.relay.load(), kLoopback);
    videoReceiver->RequestKeyFrame();
    EXPECT_TRUE(WaitUntil([&] { return vs.keyFrames.load() > 0; }));
    audioSender->ReleaseConnections();
    audioReceiver->ReleaseConnections();
    videoSender->ReleaseConnections();
    videoReceiver->ReleaseConnections();
}

INSTANTIATE_TEST_SUITE_P(Proxies, RelayStreamsTcp, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Direct" : info.param == 1 ? "HttpConnect" : "Socks5");
});

// The relay's address is the second of the three given, so the client has to get past the first
// one, while the third must not cost it the connection.
TEST_F(RelayStreams, TheMediaClientGetsPastAnUnreachableAddressAndConnectsOnce)
{
    CVideoChannel video(56);
    CEndpointNotify notify;
    // Nothing listens at 127.0.0.9 and 127.0.0.10.
    IVideoSender* sender =
        CreateVideoSenderTCP(notify, 56, 0x7f000009, kLoopback, 0x7f00000a, relayPort, 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.relay.load(), kLoopback);
    // Polling after the connection stands must neither report a disconnect nor announce the
    // connection a second time.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(sender->IsDisconnected());
    EXPECT_EQ(notify.connected.load(), 1);
    sender->ReleaseConnections();
}

TEST_F(RelayStreams, ASilentRelayLeavesEndpointsDisconnectedAfter30And180Seconds)
{
    // Time moves only through Advance, so minutes of silence pass without waiting, and all four
    // endpoints start at the same reading.
    CTestClock clock;
    CAudioChannel channel(57);
    CEndpointNotify connectedSender, connectedReceiver, lateSender, lateReceiver;
    IAudioSender* sender = CreateAudioSenderUDP(connectedSender, 57, kLoopback, 0, 0, relayPort);
    IAudioReceiver* receiver =
        CreateAudioReceiverUDP(connectedReceiver, 57, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1002);
    ASSERT_TRUE(sender && receiver);
    // This pair must be connected before the relay falls silent; the pair created afterwards never
    // gets an answer. That difference decides which limit applies.
    ASSERT_TRUE(WaitUntil([&] { return connectedSender.connected.load() && connectedReceiver.connected.load(); }));
    relay.SetSilent(true);
    IAudioSender* unregistered = CreateAudioSenderUDP(lateSender, 57, kLoopback, 0, 0, relayPort);
    IAudioReceiver* unconnected =
        CreateAudioReceiverUDP(lateReceiver, 57, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 1003);
    ASSERT_TRUE(unregistered && unconnected);
    // Generic, because senders and receivers are separate interfaces that both offer
    // IsDisconnected.
    auto poll = [](auto* endpoint) { return endpoint->IsDisconnected(); };
    for (int second = 1; second <= 180; ++second) {
        clock.Advance(1000);
        // The limit itself still passes: at exactly 30 seconds the unanswered pair is not yet
        // disconnected, at 31 it is.
        const bool early = second > 30;
        EXPECT_EQ(poll(unregistered), early) << second << " s";
        EXPECT_EQ(poll(unconnected), early) << second << " s";
        EXPECT_FALSE(poll(sender)) << second << " s";
        EXPECT_FALSE(poll(receiver)) << second << " s";
    }
    // The loop ends at exactly 180000 ms with the connected pair still up; one more millisecond
    // takes it over its limit.
    clock.Advance(1);
    EXPECT_TRUE(poll(sender));
    EXPECT_TRUE(poll(receiver));
    // Rules out that the late pair connected at some point and was then lost, which would have put
    // it under the longer limit.
    EXPECT_EQ(lateSender.connected.load() + lateReceiver.connected.load(), 0);
    for (IAudioSender* s : {sender, unregistered})
        s->ReleaseConnections();
    for (IAudioReceiver* r : {receiver, unconnected})
        r->ReleaseConnections();
}

}  // namespace
