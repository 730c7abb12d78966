// The TCP ends against scripted relays: the answer's length and channel, the
// one-byte control frames, the video sender's per-link frame counter, and the
// media client's keep-alive on an idle link.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "base/testing/WaitUntil.h"
#include "media/AudioChannel.h"
#include "media/ClientTCP.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoSender.h"
#include "media/MediaDrops.h"
#include "media/VideoChannel.h"
#include "media/VideoSink.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "EndpointNotify.h"
#include "RelayFixture.h"

namespace {

using nettest::CFd;
using nettest::CScriptedPeer;
using nettest::kLoopback;

std::string U32(std::uint32_t v)
{
    std::string s(4, '\0');
    kvmedia::PutU32BE(s.data(), v);
    return s;
}

std::string Frame(const std::string& payload)
{
    return U32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// [type][length][data] as the relay reads it; empty on a timeout.
std::string ReadFirstFrame(CFd& c, std::uint32_t& type)
{
    const std::string head = nettest::ReadExactly(c, 8);
    if (head.size() != 8)
        return {};
    type = kvmedia::GetU32BE(head.data());
    return nettest::ReadExactly(c, kvmedia::GetU32BE(head.data() + 4));
}

std::string ReadFrame(CFd& c, int timeoutMs = 5000)
{
    const std::string head = nettest::ReadExactly(c, 4, timeoutMs);
    if (head.size() != 4)
        return {};
    return nettest::ReadExactly(c, kvmedia::GetU32BE(head.data()), timeoutMs);
}

using TcpEnds = RelayFixture;

TEST_F(TcpEnds, AnAudioSendersAnswerOfEightBytesIsRefusedAndTheSenderDisconnected)
{
    CAudioChannel channel(41);
    CScriptedPeer relay(
        {CScriptedPeer::Expect(12), CScriptedPeer::Send(U32(2) + U32(8) + U32(41) + U32(0)), CScriptedPeer::Hold()});
    CEndpointNotify notify;
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::TcpAnswer);
    IAudioSender* sender = CreateAudioSenderTCP(notify, 41, 0, kLoopback, 0, relay.Port(), 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return sender->IsDisconnected(); }));
    EXPECT_EQ(relay.Received(), U32(2) + U32(4) + U32(41))
        << "type 2 naming the channel, to the first non-zero address";
    EXPECT_EQ(notify.connected.load(), 0);
    EXPECT_GT(GetMediaDropCount(EMediaDrop::TcpAnswer), before);
    sender->ReleaseConnections();
}

TEST_F(TcpEnds, AnAudioSenderSendsOnlyWhileTheRelayEnablesIt)
{
    CAudioChannel channel(42);
    std::vector<std::string> frames;
    std::atomic<bool> done{false};
    CScriptedPeer relay([&](CFd& c) {
        std::uint32_t type = 0;
        if (ReadFirstFrame(c, type) != U32(42) || type != 2)
            return;
        nettest::WriteAll(c, U32(2) + U32(4) + U32(42));
        frames.push_back(ReadFrame(c));  // before the enable: nothing but idle
        nettest::WriteAll(c, Frame(std::string(1, '\0')));
        frames.push_back(ReadFrame(c));
        nettest::WriteAll(c, Frame(std::string(1, '\1')));
        frames.push_back(ReadFrame(c, 1000));
        done = true;
    });
    CEndpointNotify notify;
    IAudioSender* sender = CreateAudioSenderTCP(notify, 42, kLoopback, 0, 0, relay.Port(), 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.relay.load(), kLoopback);
    channel.OnAudioChannelData("held", 4);
    EXPECT_EQ(sender->GetSentFrameCount(), 0u);
    // The idle poll's keep-alive is the relay's first frame.
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE(sender->IsDisconnected());
    ASSERT_TRUE(WaitUntil([&] { return channel.IsAudioSourceEnable(); }));
    channel.OnAudioChannelData("voice", 5);
    ASSERT_TRUE(WaitUntil([&] { return !channel.IsAudioSourceEnable(); }));
    channel.OnAudioChannelData("late", 4);
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 8000));
    EXPECT_EQ(frames[0], std::string(1, '\0')) << "the 11th idle poll's keep-alive";
    EXPECT_EQ(frames[1], "voice");
    EXPECT_EQ(frames[2], "") << "nothing after the disable";
    EXPECT_EQ(sender->GetSentFrameCount(), 1u);
    sender->ReleaseConnections();
}

TEST_F(TcpEnds, AnAudioReceiverDeliversPacketsButNotOneByteFrames)
{
    CScriptedPeer relay([&](CFd& c) {
        std::uint32_t type = 0;
        const std::string first = ReadFirstFrame(c, type);
        if (type != 3 || first.size() != 22 || first.substr(0, 4) != U32(43))
            return;
        nettest::WriteAll(c, U32(3) + U32(8) + U32(43) + U32(99));
        if (ReadFrame(c) != std::string(1, '\0'))
            return;
        nettest::WriteAll(c, Frame("x") + Frame("packet"));
        nettest::ReadExactly(c, 1, 3000);
    });
    CEndpointNotify notify;
    IAudioReceiver* receiver =
        CreateAudioReceiverTCP(notify, 43, kLoopback, 0, 0, relay.Port(), 0, 0, 0, 0, 7, 0, "", 0, "", "");
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() > 0; }));
    EXPECT_EQ(notify.Packets(), std::vector<std::string>{"packet"});
    EXPECT_EQ(notify.connected.load(), 1);
    receiver->ReleaseConnections();
}

TEST_F(TcpEnds, AnAudioReceiverWithoutSetAIsNotMade)
{
    CEndpointNotify notify;
    EXPECT_EQ(CreateAudioReceiverTCP(notify, 1, 0, 0, 0, 5000, kLoopback, 0, 0, 5000, 7, 0, "", 0, "", ""), nullptr);
    EXPECT_EQ(CreateAudioReceiverTCP(notify, 1, kLoopback, 0, 0, 0, 0, 0, 0, 0, 7, 0, "", 0, "", ""), nullptr);
}

class CFrameSink : public CVideoSink {
public:
    explicit CFrameSink(CVideoChannel& channel) : CVideoSink(channel, 0)
    {
        m_bEnable.store(true);
        Attach();
    }
    ~CFrameSink() override { ReleaseConnections(); }
    void OnVideoChannelData(const void* data, int len) override
    {
        frames.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(len));
    }
    std::uint32_t GetBufferingFrameCount() override { return 0; }
    std::vector<std::string> frames;
};

TEST_F(TcpEnds, TheVideoSenderNumbersItsFramesPerLinkAndLeavesTheChannelsFrameAlone)
{
    CVideoChannel channel(44);
    std::vector<std::string> got;
    std::atomic<bool> done{false};
    CScriptedPeer relay([&](CFd& c) {
        std::uint32_t type = 0;
        if (ReadFirstFrame(c, type) != U32(44) || type != 7)
            return;
        nettest::WriteAll(c, U32(7) + U32(4) + U32(44) + Frame("\x04"));
        for (int i = 0; i < 3; ++i)
            got.push_back(ReadFrame(c));
        nettest::WriteAll(c, Frame("\x06"));
        done = true;
        nettest::ReadExactly(c, 1, 3000);
    });
    CEndpointNotify notify;
    IVideoSender* sender = CreateVideoSenderTCP(notify, 44, kLoopback, kLoopback, 0, relay.Port(), 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    // Waits for the relay's enable (0x04) to reach the sender: the channel
    // shows it only while the sender is its one sink, as the other sink is
    // always enabled.
    ASSERT_TRUE(WaitUntil([&] { return channel.IsVideoSourceEnable() && notify.connected.load() == 1; }));
    CFrameSink other(channel);
    const std::string frame(
        "\x01\x7f\x7f"
        "abcdefgh",
        11);
    // Frames without a picture byte are dropped before their header is
    // read or numbered: the relay's first frame is still number 0.
    for (int n = 0; n <= 3; ++n)
        channel.OnVideoChannelData(frame.data(), n);
    other.frames.clear();
    for (int i = 0; i < 3; ++i)
        channel.OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    ASSERT_EQ(got.size(), 3u);
    for (std::uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(kvmedia::GetU16BE(got[i].data() + 1), i);
        EXPECT_EQ(got[i].substr(3), frame.substr(3));
    }
    for (const std::string& f : other.frames)
        EXPECT_EQ(f, frame) << "the other sinks see the channel's frame unchanged";
    EXPECT_TRUE(WaitUntil([&] { return notify.keyFrames.load() == 1; })) << "0x06 asks for a key frame";
    EXPECT_EQ(notify.connected.load(), 1);
    sender->ReleaseConnections();
}

class CLinkOwner : public kvmedia::CClientTCPNotify {
public:
    explicit CLinkOwner(bool ownKeepAlive) : m_own(ownKeepAlive) {}
    bool OnValidate(std::uint32_t, const void* data, int len) override
    {
        return len == 4 && kvmedia::GetU32BE(static_cast<const char*>(data)) == 45;
    }
    void OnConnected(std::uint32_t ip) override
    {
        relay.store(ip);
        ++connected;
    }
    void OnReceivedFrame(const char*, int) override {}
    bool OnKeepAlive() override
    {
        ++keepAlives;
        return m_own;
    }
    std::atomic<std::uint32_t> relay{0};
    std::atomic<int> connected{0};
    std::atomic<int> keepAlives{0};

private:
    bool m_own;
};

TEST_F(TcpEnds, AnIdleLinkSendsAKeepAliveOnEveryEleventhPollUnlessTheOwnerSentItsOwn)
{
    for (bool own : {false, true}) {
        std::string first;
        std::atomic<bool> done{false};
        CScriptedPeer relay([&](CFd& c) {
            std::uint32_t type = 0;
            if (ReadFirstFrame(c, type) != U32(45))
                return;
            nettest::WriteAll(c, U32(7) + U32(4) + U32(45));
            first = ReadFrame(c, 500);
            done = true;
        });
        CLinkOwner owner(own);
        auto* link = new kvmedia::CClientTCP(owner);
        char channel[4];
        kvmedia::PutU32BE(channel, 45);
        ASSERT_TRUE(link->Start(7, channel, 4));
        ASSERT_TRUE(link->Connect(kLoopback, relay.Port(), 0, "", 0, "", ""));
        ASSERT_TRUE(WaitUntil([&] { return owner.connected.load() == 1; }));
        EXPECT_EQ(owner.relay.load(), kLoopback);
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(link->IsDisconnected());
        EXPECT_EQ(owner.keepAlives.load(), 0);
        EXPECT_FALSE(link->IsDisconnected());
        EXPECT_EQ(owner.keepAlives.load(), 1) << "the 11th idle poll";
        ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
        EXPECT_EQ(first, own ? std::string() : std::string(1, '\0')) << (own ? "the owner's own" : "0x00");
        link->ReleaseConnections();
    }
}

}  // namespace
