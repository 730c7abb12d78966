// Desktop and file streams through the stand-in relay in-process: a file fed
// frame by frame with upstream acknowledgements, over UDP (also at 5 % loss
// and cascaded through a second relay) and over TCP directly and through
// both proxies; a desktop channel with two viewers, one leaving.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "media/DesktopChannel.h"
#include "media/FileChannel.h"
#include "media/IDesktopReceiver.h"
#include "media/IDesktopSender.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"
#include "nettest/LoopbackPort.h"
#include "StandinRelayFixture.h"

namespace {

using nettest::kLoopback;
constexpr std::uint32_t kSecondRelay = 0x7f000002;

// The owner's file channel: counts the receiver's acknowledgements.
class CFileSource : public CFileChannel {
public:
    using CFileChannel::CFileChannel;
    // Only the length is checked: 8 is the size of the "ack-0001" that CFileSink sends for each
    // frame, so upstream data of another size leaves the count alone.
    void OnFileSinkData(const void*, int len) override
    {
        if (len == 8)
            ++acks;
    }
    std::atomic<int> acks{0};
};

// The receiving side: its channel of the stream's id carries the
// acknowledgements upstream; the notify collects the file.
class CFileSink : public CFileChannel, public IFileReceiverNotify, public IFileSenderNotify {
public:
    using CFileChannel::CFileChannel;
    void OnFileSinkData(const void*, int) override {}
    // Stores the frame, then answers it through this object's own channel, which makes one
    // acknowledgement per delivered frame. The lock covers just the append and is released before
    // the call into the channel.
    void OnFileReceiverData(const char* data, int len) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            file.append(data, static_cast<std::size_t>(len));
        }
        OnFileChannelData("ack-0001", 8);
        ++frames;
    }
    // Shares one counter with the sender's callback below. The tests bring the sender up first and
    // the receiver second, so 1 means the sender is connected and 2 means both are.
    void OnFileReceiverConnected(std::uint32_t) override { ++connected; }
    void OnFileSenderConnected(std::uint32_t) override { ++connected; }
    // Returns a copy taken under the lock, because frames may still be arriving while the test
    // looks at the file.
    std::string File()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return file;
    }
    std::atomic<int> frames{0};
    std::atomic<int> connected{0};

private:
    std::mutex mutex;
    std::string file;
};

// Fills the buffer from a linear congruential generator with a fixed start, so a given size yields
// the same bytes in every run. The unsigned multiplication wraps modulo 2^32 by definition; the
// first step gives 3554416254, whose top byte is 0xD3.
std::string TestFile(std::size_t bytes)
{
    std::string f(bytes, '\0');
    std::uint32_t x = 12345;
    for (char& c : f) {
        x = x * 1103515245 + 12345;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        c = static_cast<char>(x >> 24);
    }
    return f;
}

class StreamThroughRelay : public StandinRelayFixture {
protected:
    // Feeds the file in 64 KiB frames, pacing on the channel's backlog,
    // until the receiving side has it all.
    static bool Transfer(CFileSource& source, CFileSink& sink, const std::string& file,
                         const std::function<void()>& poll, std::uint32_t timeoutMs)
    {
        constexpr std::size_t kFrame = 64 * 1024;
        std::size_t fed = 0;
        // The predicate does the work as well as the check: each round polls both ends, tops up
        // the backlog and compares sizes. False therefore means that the time ran out before the
        // sizes matched.
        return WaitUntil(
            [&] {
                poll();
                // Stops feeding at 8 buffered frames, at most 512 KiB of backlog, and resumes in a
                // later round once the channel has drained.
                while (fed < file.size() && source.GetBufferingFrameCount() < 8) {
                    // The last frame carries the remainder when the size is no multiple of 64 KiB.
                    const std::size_t n = std::min(kFrame, file.size() - fed);
                    source.OnFileChannelData(file.data() + fed, static_cast<int>(n));
                    fed += n;
                }
                // Compares sizes alone, so the caller still has to check the contents. A surplus
                // frame would push the size past the target, and the wait would then time out.
                return sink.File().size() == file.size();
            },
            timeoutMs);
    }
};

struct UdpCase {
    const char* name;
    // A fraction, not a percentage: 0.05 drops one packet in twenty. A value above zero also
    // selects the shorter file.
    double loss;
    bool cascade;
};

class FileOverUdp : public StreamThroughRelay, public ::testing::WithParamInterface<UdpCase> {};

// The order of the steps matters: source channel, sender, sink channel, receiver. Source and sink
// share id 61, and each end works with the channel that is registered under the id when the end is
// created.
TEST_P(FileOverUdp, AFileArrivesWholeAndEveryFrameIsAcknowledgedUpstream)
{
    const UdpCase c = GetParam();
    CStandinRelay second;
    std::uint16_t secondPort = 0;
    if (c.cascade) {
        CRelaySettings settings;
        // An address of its own lets this relay use the same port number as the first one.
        settings.address = "127.0.0.2";
        // It fetches the channel from the first relay, of its set.
        settings.cascadeRelays = {"127.0.0.1"};
        std::string error;
        ASSERT_TRUE(second.Start(settings, error)) << error;
        // Relays of one set share port numbers: a file connect names none.
        secondPort = second.OpenEndpoint(2, 1002, relayPort);
        ASSERT_EQ(secondPort, relayPort);
    }
    if (c.loss > 0) {
        CRelayImpairment impairment;
        impairment.loss = c.loss;
        // A fixed seed starts the loss generator from the same state in each run.
        impairment.seed = 5;
        relay.SetImpairment(relayPort, true, impairment);
        relay.SetImpairment(relayPort, false, impairment);
    }
    // 4 MiB make 64 frames for the lossy case, 20 MiB make 320 for the others.
    const std::string file = TestFile(c.loss > 0 ? (4u << 20) : (20u << 20));
    CFileSource source(61);
    ASSERT_TRUE(source.Connect());
    CFileSink sink(61);
    // The sink is passed for the callbacks alone; the file data comes from the source, which the
    // sender finds through id 61.
    IFileSender* sender = CreateFileSenderUDP(sink, 61, kLoopback, 0, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sink.connected.load() == 1; }));
    // The receiving side's channel of the same id: registered after the
    // sender was built on the source's.
    ASSERT_TRUE(sink.Connect());
    // The cascaded case fills in the second group of address and port with the second relay;
    // otherwise that group is zero and the first relay is the one address given.
    IFileReceiver* receiver =
        c.cascade ? CreateFileReceiverUDP(sink, 61, kLoopback, 0, 0, relayPort, kSecondRelay, 0, 0, secondPort, false)
                  : CreateFileReceiverUDP(sink, 61, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, false);
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sink.connected.load() == 2; }, 10000));
    ASSERT_TRUE(Transfer(
        source, sink, file,
        [&] {
            sender->IsDisconnected();
            receiver->IsDisconnected();
        },
        120000));
    // The sizes already match here. Comparing hashes keeps a failure message short where comparing
    // the strings would print megabytes.
    EXPECT_EQ(std::hash<std::string>{}(sink.File()), std::hash<std::string>{}(file)) << "the same checksum";
    // Rounds up so that a partial last frame counts: 20 MiB give 320. The equality below needs
    // each fed frame to be delivered as one frame and acknowledged once.
    const int frames = static_cast<int>((file.size() + 65535) / 65536);
    EXPECT_TRUE(WaitUntil([&] { return source.acks.load() == frames; }, 20000)) << source.acks.load();
    // Both ends report to the sink, so they are released before its channel and before the locals
    // go out of scope.
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
    sink.ReleaseConnections();
    if (c.cascade)
        second.Stop();
}

INSTANTIATE_TEST_SUITE_P(Roads, FileOverUdp,
                         ::testing::Values(UdpCase{"Clean", 0, false}, UdpCase{"FivePercentLoss", 0.05, false},
                                           UdpCase{"Cascaded", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class FileOverTcp : public StreamThroughRelay, public ::testing::WithParamInterface<int> {};

TEST_P(FileOverTcp, AFileArrivesWholeOverTcp)
{
    CProxyRoad road;
    const int proxy = GetParam();
    StartProxy(road, proxy, relayPort);
    // A skip or fatal failure inside StartProxy returns from that helper alone, so the test has to
    // check for it and leave by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::uint16_t proxyPort = road.port;
    const char* host = proxy ? "127.0.0.1" : "";
    const std::string file = TestFile(8u << 20);
    CFileSource source(62);
    ASSERT_TRUE(source.Connect());
    CFileSink sink(62);
    IFileSender* sender =
        CreateFileSenderTCP(sink, 62, kLoopback, 0, 0, relayPort, proxy, host, proxyPort, "kvuser", "kvpass");
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sink.connected.load() == 1; }));
    ASSERT_TRUE(sink.Connect());
    IFileReceiver* receiver = CreateFileReceiverTCP(sink, 62, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, proxy, host,
                                                    proxyPort, "kvuser", "kvpass");
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sink.connected.load() == 2; }, 10000));
    ASSERT_TRUE(Transfer(
        source, sink, file,
        [&] {
            sender->IsDisconnected();
            receiver->IsDisconnected();
        },
        60000));
    EXPECT_EQ(std::hash<std::string>{}(sink.File()), std::hash<std::string>{}(file)) << "the same checksum";
    // 8 MiB in frames of 64 KiB are 128 acknowledgements. The last ones may still be on their way
    // when the file is complete, hence a wait of their own.
    EXPECT_TRUE(WaitUntil([&] { return source.acks.load() == 128; }, 20000)) << source.acks.load();
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
    sink.ReleaseConnections();
}

// The parameter is handed to the factories as the proxy kind: 0 goes straight to the relay, 1 and
// 2 through a proxy.
INSTANTIATE_TEST_SUITE_P(Proxies, FileOverTcp, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Direct" : info.param == 1 ? "HttpConnect" : "Socks5");
});

class CViewer : public IDesktopReceiverNotify {
public:
    void OnDesktopReceiverData(const char*, int) override { ++frames; }
    void OnDesktopReceiverConnected(std::uint32_t) override { ++connected; }
    std::atomic<int> frames{0};
    std::atomic<int> connected{0};
};

// Channel and sender notify in one object, used for the sharing side and, under the same id, for
// the viewers' side.
class CShare : public CDesktopChannel, public IDesktopSenderNotify {
public:
    using CDesktopChannel::CDesktopChannel;
    void OnDesktopSinkData(const void*, int) override {}
    void OnDesktopSenderConnected(std::uint32_t) override { ++connected; }
    std::atomic<int> connected{0};
};

TEST_F(StreamThroughRelay, OneViewerLeavingAndAnotherSharesReleaseLeaveTheOtherViewerWatching)
{
    CShare share(71), other(72);
    share.Connect();
    other.Connect();
    IDesktopSender* sender = CreateDesktopSenderUDP(share, 71, kLoopback, 0, 0, relayPort);
    IDesktopSender* otherSender = CreateDesktopSenderUDP(other, 72, kLoopback, 0, 0, relayPort);
    ASSERT_TRUE(sender && otherSender);
    // Both senders must be up before another channel takes id 71, otherwise the sender's link to
    // the share's channel would not be settled.
    ASSERT_TRUE(WaitUntil([&] { return share.connected.load() == 1 && other.connected.load() == 1; }));
    // The viewers' channels: the same id, registered after the senders.
    CShare viewerChannel(71);
    viewerChannel.Connect();
    CViewer one, two;
    IDesktopReceiver* first = CreateDesktopReceiverUDP(one, 71, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, false);
    IDesktopReceiver* second = CreateDesktopReceiverUDP(two, 71, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, false);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitUntil([&] { return one.connected.load() == 1 && two.connected.load() == 1; }));
    const std::string update(3000, 'u');
    // Feeds one more update in every round before testing the condition, so the frame counts can
    // rise only while the stream still flows.
    auto feedUntil = [&](const std::function<bool()>& pred) {
        return WaitUntil([&] {
            share.OnDesktopChannelData(update.data(), static_cast<int>(update.size()));
            sender->IsDisconnected();
            return pred();
        });
    };
    ASSERT_TRUE(feedUntil([&] { return one.frames.load() >= 3 && two.frames.load() >= 3; }));

    first->ReleaseConnections();
    otherSender->ReleaseConnections();
    other.ReleaseConnections();
    // Taken after the releases, so the next wait needs fresh deliveries: with 3 frames seen so far
    // it asks for 8.
    const int before = two.frames.load();
    EXPECT_TRUE(feedUntil([&] { return two.frames.load() >= before + 5; }));
    // Neither the remaining viewer nor the sender may have been ended by the releases above.
    EXPECT_FALSE(second->IsDisconnected());
    EXPECT_FALSE(sender->IsDisconnected());
    second->ReleaseConnections();
    sender->ReleaseConnections();
}

}  // namespace
