// The local relay's desktop and file parts over real loopback UDP and TCP:
// connects and their answers, TCP connections naming a channel, the release
// of a channel's sinks, the sinks' silence limit, a consumer that never
// acknowledges, and a stream from the channel through the part's own sink to
// a receiver of this process and back.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ByteOrder.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/DesktopChannel.h"
#include "media/DesktopSinkUDP.h"
#include "media/FileChannel.h"
#include "media/FileSinkUDP.h"
#include "media/IDesktopReceiver.h"
#include "media/IFileReceiver.h"
#include "media/LocalMCUDesktop.h"
#include "media/LocalMCUFile.h"
#include "media/McuTcpValidate.h"
#include "media/MediaDrops.h"
#include "nettest/LoopbackPort.h"
#include "RelayFixture.h"

namespace {

// The id that the tests' connects give as the receiver's. It is not an address, and the relay
// returns it in id1 of its answers.
constexpr std::uint32_t kReceiver = 0x01020304;

// Frames that arrive on the relay's or a receiver's threads, read by the test.
struct CFrameLog {
    // Copies the bytes under the lock, since the callbacks run on other threads than the test that
    // reads the log.
    void Take(const void* data, int len)
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(static_cast<const char*>(data), len);
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    std::vector<std::string> Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    std::mutex mutex;
    std::vector<std::string> frames;
};

// Inherits the channel's constructors and does not connect by itself. Relay tests must call
// Connect before the relay answers for the channel; the StreamSink tests leave it out and build
// their sinks by hand.
class CDesktopOwner : public CDesktopChannel, public CFrameLog {
public:
    using CDesktopChannel::CDesktopChannel;
    void OnDesktopSinkData(const void* data, int len) override { Take(data, len); }
};

class CFileOwner : public CFileChannel, public CFrameLog {
public:
    using CFileChannel::CFileChannel;
    void OnFileSinkData(const void* data, int len) override { Take(data, len); }
};

class CFrames : public IDesktopReceiverNotify, public IFileReceiverNotify, public CFrameLog {
public:
    void OnDesktopReceiverData(const char* data, int len) override { Take(data, len); }
    void OnDesktopReceiverConnected(std::uint32_t ip) override { Connected(ip); }
    void OnFileReceiverData(const char* data, int len) override { Take(data, len); }
    void OnFileReceiverConnected(std::uint32_t ip) override { Connected(ip); }
    std::atomic<int> connects{0};
    std::atomic<std::uint32_t> ip{0};

private:
    void Connected(std::uint32_t from)
    {
        ip.store(from);
        connects.fetch_add(1);
    }
};

// Makes a 10-byte datagram: type, command, the receiver id as id1 and the channel as id2. Mind
// that the parameters come in the other order, channel before receiver.
std::string Connect(std::uint8_t type, std::uint8_t command, std::uint32_t channel, std::uint32_t receiver = kReceiver)
{
    return RelayFixture::Bytes(type, command, receiver, channel);
}

// The 12-byte opening of a TCP receiver: type, body length 4 and channel, big-endian. A relay that
// accepts it sends the same bytes back, so the tests also use this as the expected answer.
std::string TcpFirst(std::uint32_t type, std::uint32_t channel)
{
    std::string f(12, '\0');
    kvmedia::PutU32BE(&f[0], type);
    kvmedia::PutU32BE(&f[4], 4);
    kvmedia::PutU32BE(&f[8], channel);
    return f;
}

using StreamRelay = RelayFixture;

TEST_F(StreamRelay, AConnectMakesOneSinkAnsweredTwiceAndARepeatFindsIt)
{
    struct Case {
        std::uint8_t type, connect, ack;
    };
    // Channel 7 is held in both media at once. The sum of the two sink counts must be 1, so a
    // connect may reach just the medium it names.
    for (const Case c : {Case{MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT, MCU_DESKTOP_CONNECT_ACK},
                         Case{MCU_MEDIA_FILE, MCU_FILE_CONNECT, MCU_FILE_CONNECT_ACK}}) {
        CDesktopOwner desktop(7);
        CFileOwner file(7);
        desktop.Connect();
        file.Connect();
        CUdpPeer peer;
        const std::string connect = Connect(c.type, c.connect, 7);
        ASSERT_EQ(connect.size(), 10u);
        peer.SendTo(port, connect);
        const auto first = ReadAll(peer);
        // One connect brings two equal answers, and both name the new sink in id2.
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(CountCommand(first, c.ack), 2);
        EXPECT_EQ(first[0].id1, kReceiver);
        const std::uint32_t sink = first[0].id2;
        peer.SendTo(port, connect);
        const auto again = ReadAll(peer);
        ASSERT_EQ(again.size(), 2u);
        // Receivers repeat their connect while they wait, so a repeat must find the existing sink.
        // Otherwise one viewer would gather several.
        EXPECT_EQ(again[1].id2, sink);
        EXPECT_EQ(desktop.GetDesktopSinkCount() + file.GetFileSinkCount(), 1u);

        peer.SendTo(port, Connect(c.type, c.connect, 99));
        EXPECT_TRUE(ReadAll(peer).empty()) << "a channel not held is not answered";
    }
}

TEST_F(StreamRelay, ATcpConnectionNamingAChannelBecomesASinkOfThatMedium)
{
    CDesktopOwner desktop(7);
    CFileOwner file(8);
    desktop.Connect();
    file.Connect();

    nettest::CFd d = nettest::ConnectTcp(port);
    ASSERT_TRUE(nettest::WriteAll(d, TcpFirst(MCU_TCP_DESKTOP_RECEIVER, 7)));
    EXPECT_EQ(nettest::ReadExactly(d, 12), TcpFirst(MCU_TCP_DESKTOP_RECEIVER, 7));
    // The echo may reach the client before the sink has joined the channel, so the count is waited
    // for.
    EXPECT_TRUE(WaitUntil([&] { return desktop.GetDesktopSinkCount() == 1; }));

    nettest::CFd f = nettest::ConnectTcp(port);
    ASSERT_TRUE(nettest::WriteAll(f, TcpFirst(MCU_TCP_FILE_RECEIVER, 8)));
    EXPECT_EQ(nettest::ReadExactly(f, 12), TcpFirst(MCU_TCP_FILE_RECEIVER, 8));
    EXPECT_TRUE(WaitUntil([&] { return file.GetFileSinkCount() == 1; }));
    EXPECT_EQ(desktop.GetDesktopSinkCount(), 1u) << "type 13 reaches the file part only";

    // Frames: 2 bytes or more each way; a 1-byte frame is a keep-alive.
    desktop.OnDesktopChannelData("x", 1);
    desktop.OnDesktopChannelData("hello", 5);
    // The first bytes to arrive are the length 5 and "hello", 9 in all. The 1-byte "x" given
    // before it was therefore not sent.
    EXPECT_EQ(nettest::ReadExactly(d, 9), std::string("\0\0\0\5hello", 9));
    // Two frames in one write: 'k' with length 1, which is not passed on, and "up" with length 2.
    // The owner logs "up" alone.
    ASSERT_TRUE(nettest::WriteAll(d, std::string("\0\0\0\1k\0\0\0\2up", 11)));
    EXPECT_TRUE(WaitUntil([&] { return desktop.Count() == 1; }));
    EXPECT_EQ(desktop.frames.at(0), "up");

    // No channel has id 9, and 8 is held by the file channel alone. A desktop request for either
    // is closed, so an id counts within its own medium.
    for (const std::uint32_t unknown : {9u, 8u}) {
        nettest::CFd u = nettest::ConnectTcp(port);
        ASSERT_TRUE(nettest::WriteAll(u, TcpFirst(MCU_TCP_DESKTOP_RECEIVER, unknown)));
        EXPECT_TRUE(nettest::WaitForClose(u)) << "desktop channel " << unknown << " is not held";
    }
}

TEST_F(StreamRelay, ReleasingAChannelDropsItsOwnSinksAtOnceAndLeavesTheOthers)
{
    CDesktopOwner one(1), two(2);
    CFileOwner three(3), four(4);
    one.Connect();
    two.Connect();
    three.Connect();
    four.Connect();
    CUdpPeer peer;
    peer.SendTo(port, Connect(MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT, 1));
    peer.SendTo(port, Connect(MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT, 2));
    peer.SendTo(port, Connect(MCU_MEDIA_FILE, MCU_FILE_CONNECT, 3));
    peer.SendTo(port, Connect(MCU_MEDIA_FILE, MCU_FILE_CONNECT, 4));
    // Four connects with two answers each make 8. Reading them all also makes sure the four sinks
    // exist before the releases.
    EXPECT_EQ(ReadAll(peer).size(), 8u);
    nettest::CFd tcp = nettest::ConnectTcp(port);
    ASSERT_TRUE(nettest::WriteAll(tcp, TcpFirst(MCU_TCP_FILE_RECEIVER, 3)));
    EXPECT_EQ(nettest::ReadExactly(tcp, 12).size(), 12u);
    ASSERT_TRUE(WaitUntil([&] { return three.GetFileSinkCount() == 2; }));

    one.ReleaseConnections();
    // Checked without waiting: the sinks must be gone by the time ReleaseConnections returns.
    EXPECT_EQ(one.GetDesktopSinkCount(), 0u);
    EXPECT_EQ(two.GetDesktopSinkCount(), 1u) << "another share's viewers stay";
    // The relay's desktop part must drop the sink as well as the channel. Of the two it held, the
    // one for channel 2 is left.
    EXPECT_EQ(CLocalMCUDesktop::Instance()->GetSinkCount(), 1u);

    three.ReleaseConnections();
    EXPECT_EQ(three.GetFileSinkCount(), 0u) << "its UDP and TCP sinks go at once";
    EXPECT_EQ(four.GetFileSinkCount(), 1u);
    EXPECT_TRUE(nettest::WaitForClose(tcp));
}

TEST_F(StreamRelay, DatagramsForASinkAreTakenOnlyFromItsReceiver)
{
    CDesktopOwner channel(7);
    channel.Connect();
    CUdpPeer peer, other(0x7f000002);
    peer.SendTo(port, Connect(MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT, 7));
    const auto acks = ReadAll(peer);
    ASSERT_FALSE(acks.empty());
    const std::uint32_t sink = acks[0].id2;

    const std::string keepAlive = Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_KEEPALIVE, sink);
    ASSERT_EQ(keepAlive.size(), 6u);
    // The sink id is right but the source address is not the one that connected.
    other.SendTo(port, keepAlive);
    // A keep-alive must be exactly 6 bytes: type, command and sink id. With one byte more it is
    // ignored, even from the right receiver.
    peer.SendTo(port, keepAlive + "x");
    EXPECT_TRUE(ReadAll(other).empty());
    EXPECT_TRUE(ReadAll(peer).empty());
    peer.SendTo(port, keepAlive);
    const auto answers = ReadAll(peer);
    // Like a connect, a valid keep-alive is answered twice.
    EXPECT_EQ(CountCommand(answers, MCU_DESKTOP_KEEPALIVE_ACK), 2);

    other.SendTo(port, Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_DISCONNECT, sink));
    EXPECT_TRUE(WaitUntil([] { return GetMediaDropCount(EMediaDrop::WrongSource) > 0; }));
    EXPECT_EQ(channel.GetDesktopSinkCount(), 1u);
    peer.SendTo(port, Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_DISCONNECT, sink));
    EXPECT_TRUE(WaitUntil([&] { return channel.GetDesktopSinkCount() == 0; }));
}

// Runs without the relay: the sinks are built directly and their limits are read on the test
// clock.
TEST(StreamSink, AKeepAliveAt179SecondsKeepsASinkAnd180OfSilenceEndIt)
{
    CTestClock clock;
    CDesktopOwner desktop(1);
    CFileOwner file(1);
    CDesktopSinkUDP d(desktop, 0x7f000001, 9, kReceiver);
    CFileSinkUDP f(file, 0x7f000001, 9, kReceiver);
    clock.Advance(179000);
    d.OnReceivedKeepAlive();
    f.OnReceivedKeepAlive();
    // 358 seconds after the start but just 179 after the keep-alive, so the sinks live on because
    // the keep-alive restarted the count.
    clock.Advance(179000);
    EXPECT_FALSE(d.IsDisconnected());
    EXPECT_FALSE(f.IsDisconnected());
    // 179000 + 1001 = 180001 ms of silence, one past the limit.
    clock.Advance(1001);
    EXPECT_TRUE(d.IsDisconnected());
    EXPECT_TRUE(f.IsDisconnected());
}

TEST(StreamSink, OneByteFramesAndFramesOverTheCapAreNotQueued)
{
    CFileOwner file(1);
    CFileSinkUDP sink(file, 0x7f000001, 9, kReceiver);
    // Building a sink does not join it to the channel. Attach does, and the channel's frames reach
    // it from here on.
    sink.Attach();
    file.OnFileChannelData("x", 1);
    EXPECT_EQ(sink.GetBufferingFrameCount(), 0u);
    // 16 MiB is 16777216 bytes, and this frame is one byte longer, the smallest size over the cap.
    const std::string over((16u << 20) + 1, 'o');
    file.OnFileChannelData(over.data(), static_cast<int>(over.size()));
    EXPECT_EQ(sink.GetBufferingFrameCount(), 0u);
    // A 2-byte frame is the shortest one queued. It also shows that the sink still works after
    // refusing the two before it. With a single sink, the channel reports the same count.
    file.OnFileChannelData("xy", 2);
    EXPECT_EQ(sink.GetBufferingFrameCount(), 1u);
    EXPECT_EQ(file.GetBufferingFrameCount(), 1u);
}

TEST(StreamSink, AQueueAtItsBoundIsCutAndReadsAsFullForPacing)
{
    CDesktopOwner desktop(1);
    CDesktopSinkUDP sink(desktop, 0x7f000001, 9, kReceiver);
    sink.Attach();
    for (int i = 0; i < 256; ++i)
        desktop.OnDesktopChannelData("xy", 2);
    // No relay empties the queue here, so all 256 frames are still in it. A full queue alone does
    // not end the sink; the next frame does.
    EXPECT_EQ(sink.GetBufferingFrameCount(), 256u);
    EXPECT_FALSE(sink.IsDisconnected());
    desktop.OnDesktopChannelData("xy", 2);
    EXPECT_TRUE(sink.IsDisconnected()) << "cut at 256 frames";
    // Emptied, yet not idle: an idle sink would let the owner race ahead of
    // the channel's other consumers.
    EXPECT_EQ(sink.GetBufferingFrameCount(), CDesktopChannel::kMaxBufferingFrames);
    sink.ReleaseConnections();
}

TEST_F(StreamRelay, AConsumerThatNeverAcknowledgesIsCutWhileTheOtherGoesOn)
{
    CDesktopOwner channel(31);
    channel.Connect();
    CUdpPeer stalled;
    stalled.SendTo(port, Connect(MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT, 31));
    const auto acks = ReadAll(stalled);
    ASSERT_EQ(acks.size(), 2u);
    const std::string keepAlive = Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_KEEPALIVE, acks[0].id2);
    // The other viewer reads everything over TCP.
    nettest::CFd viewer = nettest::ConnectTcp(port);
    ASSERT_TRUE(nettest::WriteAll(viewer, TcpFirst(MCU_TCP_DESKTOP_RECEIVER, 31)));
    ASSERT_EQ(nettest::ReadExactly(viewer, 12).size(), 12u);
    // Both viewers must be attached before feeding starts, or the TCP viewer would lack the first
    // frames and not reach the full byte count.
    ASSERT_TRUE(WaitUntil([&] { return channel.GetDesktopSinkCount() == 2; }));
    std::atomic<std::size_t> read{0};
    std::atomic<bool> stop{false};
    // Reads one frame at a time, 4 length bytes and 2000 of payload. The last argument keeps each
    // read short, so the loop soon sees stop.
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string chunk = nettest::ReadExactly(viewer, 2004, 100);
            read.fetch_add(chunk.size());
        }
    });

    // The counter is shared by the whole process and earlier tests may have raised it, so the test
    // compares with its value at this point.
    const std::uint64_t cutBefore = GetMediaDropCount(EMediaDrop::ConsumerCut);
    const std::string frame(2000, 'f');
    int fed = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The stalled receiver keeps its sink alive but never acknowledges.
            stalled.SendTo(port, keepAlive);
            // Empties the socket without replying, so the sink's session gets no acknowledgement.
            stalled.Drain(0);
            // Paces the feeding as an owner would, stopping at 4 buffered frames. The 400 frames
            // exceed the 256-frame bound, so the stalled sink overflows, yet its backlog must not
            // hold the feeding back for the other viewer.
            while (fed < 400 && channel.GetBufferingFrameCount() < 4) {
                channel.OnDesktopChannelData(frame.data(), static_cast<int>(frame.size()));
                ++fed;
            }
            // 400 frames of 2004 bytes are 801600 bytes: the TCP viewer has lost none of them.
            return read.load() == 400u * 2004;
        },
        30000))
        << fed << " fed";
    // The thread must be joined before it goes out of scope, or the program would terminate. For
    // that reason no ASSERT, which returns early, may stand between its start and this point.
    stop = true;
    reader.join();
    EXPECT_GT(GetMediaDropCount(EMediaDrop::ConsumerCut), cutBefore);
    // Cutting a sink and removing it are two steps. The removal comes with a later check by the
    // relay, so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return channel.GetDesktopSinkCount() == 1; }, 5000))
        << "the relay's check removes the cut sink";
}

}  // namespace
