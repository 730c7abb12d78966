// Channels and their sinks without a relay: the sink table, the slowest
// consumer's backlog, key-frame requests, the bounded video queue and the
// sinks' silence limit on the test clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VideoQueueGuard.h"
#include "base/TestClock.h"
#include "media/AudioChannel.h"
#include "media/AudioSink.h"
#include "media/AudioSinkUDP.h"
#include "media/VideoChannel.h"
#include "media/VideoSink.h"
#include "media/VideoSinkUDP.h"

namespace {

// Records every packet and reports a fixed backlog. It attaches in its constructor and releases in
// its destructor, so its scope decides how long it is on the channel.
class CFakeAudioSink : public CAudioSink {
public:
    CFakeAudioSink(CAudioChannel& channel, bool enable, std::uint32_t queued) : CAudioSink(channel, 7), m_queued(queued)
    {
        // Set before Attach, so the channel does not see the sink in the wrong state.
        m_bEnable.store(enable);
        Attach();
    }
    ~CFakeAudioSink() override { ReleaseConnections(); }
    void OnAudioChannelData(const void* data, int len) override
    {
        frames.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(len));
    }
    std::uint32_t GetBufferingFrameCount() override { return m_queued; }
    std::vector<std::string> frames;

private:
    std::uint32_t m_queued;
};

class CFakeVideoSink : public CVideoSink {
public:
    explicit CFakeVideoSink(CVideoChannel& channel) : CVideoSink(channel, 0) { Attach(); }
    ~CFakeVideoSink() override { ReleaseConnections(); }
    void OnVideoChannelData(const void*, int) override {}
    std::uint32_t GetBufferingFrameCount() override { return 0; }
};

// The inner scope takes the only sink off the channel again. A count of zero is not enough for
// IsEmpty, which is why it is also checked before the first sink arrives.
TEST(AudioChannel, IsEmptyOnlyAfterItHadASinkAndLostIt)
{
    CAudioChannel channel(7);
    EXPECT_EQ(channel.GetAudioChannelID(), 7u);
    EXPECT_FALSE(channel.IsEmpty()) << "a channel that never had a sink is not empty";
    EXPECT_FALSE(channel.IsDirty());
    {
        CFakeAudioSink sink(channel, false, 0);
        EXPECT_EQ(channel.GetAudioSinkCount(), 1u);
        EXPECT_FALSE(channel.IsEmpty());
    }
    EXPECT_TRUE(channel.IsDirty());
    EXPECT_TRUE(channel.IsEmpty());
}

TEST(AudioChannel, AnIdOfZeroDrawsOne)
{
    CAudioChannel a(0), b(0);
    // Passing 0 asks the channel to choose its own id; two such channels must not share one.
    EXPECT_NE(a.GetAudioChannelID(), 0u);
    EXPECT_NE(a.GetAudioChannelID(), b.GetAudioChannelID());
}

struct BufferingCase {
    const char* note;
    std::vector<std::pair<bool, std::uint32_t>> sinks;  // enabled, queued
    std::uint32_t expected;
};

// The expected value is the lowest backlog among the enabled sinks: 3 and 5 give 3, while 3 and 0
// give 0. It is capped at 8192, and is 0 when no sink is enabled.
TEST(AudioChannel, BufferingFrameCountIsTheSlowestEnabledConsumersBacklog)
{
    const BufferingCase cases[] = {
        {"3 and 0 queued", {{true, 3}, {true, 0}}, 0},
        {"3 and 5 queued", {{true, 3}, {true, 5}}, 3},
        {"none enabled", {{false, 3}, {false, 5}}, 0},
        {"a disabled sink with 0 does not count", {{true, 4}, {false, 0}}, 4},
        {"capped", {{true, 9000}}, 8192},
        {"no sink", {}, 0},
    };
    for (const BufferingCase& c : cases) {
        CAudioChannel channel(1);
        // Declared after the channel so that the sinks are destroyed first; their destructors
        // still call into it.
        std::vector<std::unique_ptr<CFakeAudioSink>> sinks;
        for (auto [enable, queued] : c.sinks)
            sinks.push_back(std::make_unique<CFakeAudioSink>(channel, enable, queued));
        EXPECT_EQ(channel.GetBufferingFrameCount(), c.expected) << c.note;
    }
}

TEST(AudioChannel, FansEachPacketOutToEverySinkAndKnowsWhetherAnyoneWantsIt)
{
    CAudioChannel channel(1);
    CFakeAudioSink a(channel, false, 0), b(channel, false, 0);
    EXPECT_FALSE(channel.IsAudioSourceEnable());
    CFakeAudioSink c(channel, true, 0);
    EXPECT_TRUE(channel.IsAudioSourceEnable());
    // All three sinks must get the packet, although a and b are disabled: being enabled decides
    // whether the source is wanted, not who is served.
    channel.OnAudioChannelData("abc", 3);
    for (CFakeAudioSink* s : {&a, &b, &c})
        ASSERT_EQ(s->frames, std::vector<std::string>{"abc"});
    // The destructor releases a second time at the end of the test, so a repeated release has to
    // be harmless.
    a.ReleaseConnections();
    channel.OnAudioChannelData("de", 2);
    EXPECT_EQ(a.frames.size(), 1u) << "a sink that left is not called again";
    EXPECT_EQ(b.frames.size(), 2u);
}

TEST(VideoChannel, TwoKeyFrameRequestsAnswerTwoCalls)
{
    CVideoChannel channel(3);
    CFakeVideoSink a(channel), b(channel), c(channel);
    EXPECT_FALSE(channel.IsRequestKeyFrame());
    a.OnRequestKeyFrame();
    c.OnRequestKeyFrame();
    // Each true answer uses up one request, so two requests give true twice and the third call
    // gives false.
    EXPECT_TRUE(channel.IsRequestKeyFrame());
    EXPECT_TRUE(channel.IsRequestKeyFrame());
    EXPECT_FALSE(channel.IsRequestKeyFrame());
}

// Builds a frame whose first byte marks it as key (1) or delta (0); the rest is filler. The size
// must be at least 1.
std::string Frame(bool key, std::size_t size = 16)
{
    std::string f(size, 'x');
    f[0] = key ? 1 : 0;
    return f;
}

// A connected UDP sink on its channel; without a relay it sends nothing.
struct SinkOnChannel {
    // Declared before the sink, which is constructed on it and must be gone before it is
    // destroyed.
    CVideoChannel channel{3};
    CVideoSinkUDP sink{channel, 0x7f000001, 9, 11, 12};
    SinkOnChannel()
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(sink.Connect());
        sink.Attach();
    }
    ~SinkOnChannel() { sink.ReleaseConnections(); }
    void Feed(bool key, int count = 1, std::size_t size = 16)
    {
        const std::string f = Frame(key, size);
        for (int i = 0; i < count; ++i)
            channel.OnVideoChannelData(f.data(), static_cast<int>(f.size()));
    }
};

TEST(VideoSinkUDP, ADisableThenEnableAsksForAKeyFrame)
{
    SinkOnChannel s;
    s.sink.OnReceivedEnable();
    // Reading the request consumes it, so the false after the second enable shows that the repeat
    // added none.
    EXPECT_TRUE(s.channel.IsRequestKeyFrame()) << "a receiver that starts needs a key frame";
    s.sink.OnReceivedEnable();
    EXPECT_FALSE(s.channel.IsRequestKeyFrame()) << "a repeated enable is no new start";
    s.sink.OnReceivedDisable();
    s.sink.OnReceivedEnable();
    EXPECT_TRUE(s.channel.IsRequestKeyFrame());
}

TEST(VideoSinkUDP, AKeyFrameFlushesAQueueOfMoreThanTen)
{
    // With 11 delta frames waiting, the key frame empties the queue and stands alone, leaving 1.
    // With 10 they stay and the key frame joins them, leaving 11.
    const std::pair<int, std::uint32_t> cases[] = {{11, 1}, {10, 11}};
    for (auto [queued, left] : cases) {
        SinkOnChannel s;
        s.sink.OnReceivedEnable();
        s.Feed(false, queued);
        s.Feed(true);
        EXPECT_EQ(s.sink.GetBufferingFrameCount(), left) << queued << " queued";
    }
}

TEST(VideoSinkUDP, SmallNullOversizeFramesAndADisabledSinkQueueNothing)
{
    SinkOnChannel s;
    s.Feed(true);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 0u) << "disabled";
    s.sink.OnReceivedEnable();
    // Three bytes are too few, while the 4-byte frame at the end is accepted; that last frame also
    // shows that the earlier zeros do not come from a sink that stopped queueing.
    s.Feed(true, 1, 3);
    s.channel.OnVideoChannelData(nullptr, 16);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 0u);
    s.Feed(true, 1, (4u << 20) + 1);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 0u) << "over the 4 MiB frame cap";
    s.Feed(false, 1, 4);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 1u);
}

TEST(VideoSinkUDP, AFullQueueIsFlushedAndWaitsForTheKeyFrameItAsksFor)
{
    SinkOnChannel s;
    s.sink.OnReceivedEnable();
    // Consumes the request made by the enable, so that the one seen later can only come from the
    // overflow.
    ASSERT_TRUE(s.channel.IsRequestKeyFrame());
    s.Feed(true);
    // One key frame and 299 delta frames fill the queue to exactly 300, which is still allowed.
    s.Feed(false, kvmedia::CVideoQueueGuard::kMaxFrames - 1);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 300u);
    EXPECT_FALSE(s.channel.IsRequestKeyFrame());
    s.Feed(false);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 0u) << "the 301st frame flushes the queue";
    EXPECT_TRUE(s.channel.IsRequestKeyFrame());
    s.Feed(false);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 0u) << "delta frames wait for the key frame";
    // The key frame ends the wait, so the delta frame after it is queued as well, giving 2.
    s.Feed(true);
    s.Feed(false);
    EXPECT_EQ(s.sink.GetBufferingFrameCount(), 2u);
}

TEST(VideoQueueGuard, EightMebibytesQueuedFlushLikeThreeHundredFrames)
{
    kvmedia::CVideoQueueGuard guard;
    // 5 frames are far below the frame limit, but 8388508 queued bytes plus 200 pass 8388608 by
    // 100, so the byte limit alone causes the flush.
    auto d = guard.Admit(false, 5, (8u << 20) - 100, 200);
    EXPECT_TRUE(d.flush);
    EXPECT_FALSE(d.queue);
    EXPECT_TRUE(d.askKeyFrame);
    // The queue is empty now, so only the wait for a key frame can refuse this delta frame.
    d = guard.Admit(false, 0, 0, 200);
    EXPECT_FALSE(d.queue) << "still waiting for a key frame";
    EXPECT_FALSE(d.askKeyFrame) << "asked once";
    d = guard.Admit(true, 0, 0, 200);
    EXPECT_TRUE(d.queue);
    EXPECT_FALSE(d.flush);
}

TEST(UdpSinks, SilentForMoreThan180SecondsIsDisconnectedAndAClockSteppingBackRestarts)
{
    CTestClock clock(5000);
    CAudioChannel audio(1);
    CVideoChannel video(2);
    CAudioSinkUDP a(audio, 0x7f000001, 9, 1, 2);
    CVideoSinkUDP v(video, 0x7f000001, 9, 1, 2);
    ASSERT_TRUE(v.Connect());
    // Exactly 180000 ms of silence is still allowed; the limit is passed one millisecond later.
    clock.Advance(180000);
    EXPECT_FALSE(a.IsDisconnected());
    EXPECT_FALSE(v.IsDisconnected());
    // An enable counts as hearing from the receiver, so only the audio sink's wait starts anew.
    a.OnReceivedEnable();
    clock.Advance(1);
    EXPECT_FALSE(a.IsDisconnected()) << "heard 1 ms ago";
    EXPECT_TRUE(v.IsDisconnected());
    // Back by 10 s (the clock wraps as the real one does).
    clock.Advance(0xFFFFFFFFu - 9999u);
    // The step takes the clock from 185001 to 175001, behind the last stamp of 185000. This call
    // notices it and restarts the wait, so it is needed for what follows.
    EXPECT_FALSE(a.IsDisconnected());
    clock.Advance(180000);
    EXPECT_FALSE(a.IsDisconnected()) << "the wait restarted when the clock went back";
    clock.Advance(1);
    // The clock now reads 355002, 180001 ms after the restart; counted from the old stamp it would
    // be only 170002 ms and the sink would still be connected.
    EXPECT_TRUE(a.IsDisconnected());
    a.ReleaseConnections();
    v.ReleaseConnections();
}

}  // namespace
