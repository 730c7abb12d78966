/*
 * Drives a CTCPClient through the real event loop over a loopback TCP pair. Raw bytes written to
 * peer must come out as frames in the recording notify object, and buffers queued on the client
 * must reach peer as length-prefixed records. Reading happens on the loop, so the tests wait for a
 * count to be reached before they look at the frames. Broken streams and a closed peer must each
 * lead to a single disconnect report.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "SNetTestUtil.h"
#include "nettest/LoopbackPort.h"
#include "snet/TCPClient.h"

namespace {

// A framed connection in the loop on one end of a loopback TCP pair; the
// test writes raw bytes on the other end.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loop.ok);
        ASSERT_TRUE(nettest::TcpPair(ours, peer));
        // The client takes over ours from here on, which is why TearDown closes only peer.
        client = new CTCPClient(notify, ours);
    }
    void TearDown() override
    {
        // The client is released and deleted while the loop still runs: loop is a member of the
        // fixture and is destroyed only after TearDown.
        client->ReleaseConnections();
        delete client;
        ::close(peer);
    }
    // With pause set, 5 ms go by after the write so that the loop can read the piece before the
    // next one is sent. Without it, pieces may merge into one read.
    void Send(const std::string& bytes, bool pause = true)
    {
        ASSERT_TRUE(nettest::WriteAll(peer, bytes));
        if (pause)
            // Each piece reaches the connection in a read of its own.
            WaitUntil([&] { return false; }, 5);
    }

    CLoopGuard loop;
    CRecordingNotify notify;
    int ours = -1;
    int peer = -1;
    CTCPClient* client = nullptr;
};

TEST_F(ConnectionTest, PartialHeaderAndPartialPayload)
{
    // The record has 15 bytes, 4 of length and 11 of text. The pieces are two length bytes, then
    // the other two with "he", then "llo world".
    const std::string f = FrameRecord("hello world");
    Send(f.substr(0, 2));
    Send(f.substr(2, 4));
    EXPECT_EQ(notify.FrameCount(), 0u);
    Send(f.substr(6));
    ASSERT_TRUE(WaitUntil([&] { return notify.FrameCount() == 1; }));
    EXPECT_EQ(notify.Frames()[0], "hello world");
}

TEST_F(ConnectionTest, ManyFramesInOneReadAndEmptyFrames)
{
    std::string all;
    // Every tenth frame, from 0 to 90, is empty: an empty frame must be reported too and must not
    // upset the frames behind it.
    for (int i = 0; i < 100; ++i)
        all += FrameRecord(i % 10 == 0 ? std::string() : std::to_string(i));
    Send(all, false);
    ASSERT_TRUE(WaitUntil([&] { return notify.FrameCount() == 100; }));
    auto frames = notify.Frames();
    EXPECT_EQ(frames[0], "");
    EXPECT_EQ(frames[1], "1");
    EXPECT_EQ(frames[99], "99");
}

TEST_F(ConnectionTest, OneLargeFrameOverManyReads)
{
    std::string payload(3 * 1024 * 1024, '\0');
    // A multiplier of 7 runs through all 256 byte values before it repeats, so pieces joined in
    // the wrong place show up in the comparison.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    Send(FrameRecord(payload), false);
    ASSERT_TRUE(WaitUntil([&] { return notify.FrameCount() == 1; }));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of payload.
    EXPECT_TRUE(notify.Frames()[0] == payload);
}

TEST_F(ConnectionTest, FrameOverTheCapClosesTheConnection)
{
    Send(FrameRecord("fine"));
    // The length is far above the cap, so the connection must break on the header alone, without
    // waiting for that many bytes. The frame sent before it still counts.
    Send(Be32(0xFFFFFFF0u) + "junk", false);
    ASSERT_TRUE(WaitUntil([&] { return notify.Disconnects() == 1; }));
    EXPECT_EQ(notify.FrameCount(), 1u);
    EXPECT_TRUE(client->IsBroken());
    // Reported once, and the queue no longer goes out.
    client->SetDataBuffer(Buffer("late"));
    WaitUntil([&] { return false; }, 20);
    EXPECT_EQ(notify.Disconnects(), 1);
}

TEST_F(ConnectionTest, QueuedBuffersGoOutAsFramesInOrder)
{
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        const std::string payload = "frame-" + std::to_string(i);
        client->SetDataBuffer(Buffer(payload));
        expected += FrameRecord(payload);
    }
    EXPECT_EQ(nettest::ReadExactly(peer, expected.size()), expected);
}

TEST_F(ConnectionTest, BackPressureKeepsEveryByte)
{
    // More than the socket buffers hold: the frame's own rest buffer carries
    // what the socket did not take, and the order stays.
    std::string expected;
    const std::string big(256 * 1024, 'b');
    for (int i = 0; i < 16; ++i) {
        client->SetDataBuffer(Buffer(big + std::to_string(i)));
        expected += FrameRecord(big + std::to_string(i));
    }
    // Nobody reads peer for 20 ms, so the 4 MB queued above fill the socket buffers and the client
    // has to hold back the rest.
    WaitUntil([&] { return false; }, 20);
    EXPECT_TRUE(nettest::ReadExactly(peer, expected.size(), 10000) == expected);
}

TEST_F(ConnectionTest, PeerCloseReportsDisconnectOnce)
{
    ::shutdown(peer, SHUT_RDWR);
    ASSERT_TRUE(WaitUntil([&] { return notify.Disconnects() == 1; }));
    WaitUntil([&] { return false; }, 20);
    EXPECT_EQ(notify.Disconnects(), 1);
    // The address can still be asked for after the disconnect, since the client has not been
    // released yet.
    EXPECT_NE(client->GetLocalAddress(), 0u);
}

}  // namespace
