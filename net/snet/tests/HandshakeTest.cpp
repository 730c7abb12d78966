/*
 * Tests the client side of the handshake that comes before framed traffic: a request of type, data
 * length and data, answered by a record of the same form. CSocketClient reads the answer in the
 * event loop and hands the socket to CClientNotify, which wraps it in a CTCPClient or refuses it.
 * The cases cover split answers, the limit on the data length, refusals, an early close and bad
 * arguments. The expiry tests need no loop or socket, only a driven clock.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "SNetTestUtil.h"
#include "base/TestClock.h"
#include "nettest/LoopbackPort.h"
#include "snet/SocketClient.h"

namespace {

// The server connection's side of a handshake: takes the socket over into a
// framed client when the answer arrives.
class CClientNotify : public CSocketClientNotify {
public:
    bool OnSocketClientConnected(CSocketClient*, SOCKET s, std::uint32_t t, void* d, int len) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        type = t;
        dataWasNull = d == nullptr;
        data.assign(static_cast<const char*>(d), d ? static_cast<std::size_t>(len) : 0);
        // Refusing leaves the socket to this side, so it is closed here before false is returned;
        // the handshake then reports a failure as well.
        if (!accept) {
            ::close(s);
            return false;
        }
        tcp = new CTCPClient(frames, s);
        // Counted after tcp and the answer's fields are set, so a test that has seen the count may
        // use them.
        ++connected;
        return true;
    }
    void OnSocketClientFailed(CSocketClient*, std::uint32_t t) override
    {
        // Stored before failed is raised, so a test that waits for the count reads the right type.
        failedType = t;
        ++failed;
    }

    bool accept = true;
    std::mutex mutex;
    std::uint32_t type = 0;
    std::atomic<std::uint32_t> failedType{0};
    bool dataWasNull = false;
    std::string data;
    std::atomic<int> connected{0};
    std::atomic<int> failed{0};
    CRecordingNotify frames;
    CTCPClient* tcp = nullptr;
};

class HandshakeClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loop.ok);
        ASSERT_TRUE(nettest::TcpPair(ours, peer));
        client = new CSocketClient(notify);
    }
    void TearDown() override
    {
        // The handshake is released first, then the framed client that may have taken over its
        // socket. The client pointer is not used again after ReleaseConnections, whereas tcp is
        // deleted here as well.
        client->ReleaseConnections();
        if (notify.tcp) {
            notify.tcp->ReleaseConnections();
            delete notify.tcp;
        }
        ::close(peer);
    }

    CLoopGuard loop;
    CClientNotify notify;
    int ours = -1;
    int peer = -1;
    CSocketClient* client = nullptr;
};

TEST_F(HandshakeClientTest, RequestBytesAndAnswerWithoutData)
{
    ASSERT_TRUE(client->Connect(ours, 100, "VUD", 3));
    // 11 bytes are 4 of type, 4 of data length and the 3 of "VUD".
    EXPECT_EQ(nettest::ReadExactly(peer, 11), HandshakeRecord(100, "VUD"));
    // The answer with n = 0 is handed over on its 8 header bytes, and the
    // frame right behind it in the same segment reaches the new owner.
    ASSERT_TRUE(nettest::WriteAll(peer, HandshakeRecord(100, "") + FrameRecord("first")));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.type, 100u);
    EXPECT_TRUE(notify.dataWasNull);
    ASSERT_TRUE(WaitUntil([&] { return notify.frames.FrameCount() == 1; }));
    EXPECT_EQ(notify.frames.Frames()[0], "first");
    EXPECT_EQ(notify.failed.load(), 0);
    // Handed over: releasing the handshake leaves the new owner alone.
    client->ReleaseConnections();
    // TearDown releases client once more, so it needs a fresh object in place of the one just
    // released.
    client = new CSocketClient(notify);
    ASSERT_TRUE(nettest::WriteAll(peer, FrameRecord("second")));
    EXPECT_TRUE(WaitUntil([&] { return notify.frames.FrameCount() == 2; }));
}

TEST_F(HandshakeClientTest, AnswerSplitByteByByteWithData)
{
    ASSERT_TRUE(client->Connect(ours, 0, nullptr, 0));
    EXPECT_EQ(nettest::ReadExactly(peer, 8), HandshakeRecord(0, ""));
    // 18 bytes in all, 8 of header and 10 of data, each sent by itself, so the answer has to be
    // pieced together across reads, even inside the type and length fields.
    const std::string answer = HandshakeRecord(0, "server 5.2");
    for (char c : answer) {
        ASSERT_TRUE(nettest::WriteAll(peer, std::string(1, c)));
        WaitUntil([] { return false; }, 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.data, "server 5.2");
}

TEST_F(HandshakeClientTest, LargestDataLengthIsAccepted)
{
    ASSERT_TRUE(client->Connect(ours, 3, nullptr, 0));
    nettest::ReadExactly(peer, 8);
    // One byte below the 8000000 that the next test sees refused, so the two tests together fix
    // the limit.
    const std::string data(7999999, 'd');
    ASSERT_TRUE(nettest::WriteAll(peer, HandshakeRecord(3, data)));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }, 10000));
    EXPECT_EQ(notify.data.size(), 7999999u);
}

TEST_F(HandshakeClientTest, DataLengthOfEightMillionFails)
{
    ASSERT_TRUE(client->Connect(ours, 3, nullptr, 0));
    nettest::ReadExactly(peer, 8);
    // Only the header is sent: the length alone must end the handshake, before any data arrives.
    // The type 9 differs from the 3 that was requested, which shows whose type is reported.
    ASSERT_TRUE(nettest::WriteAll(peer, Be32(9) + Be32(8000000)));
    ASSERT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }));
    EXPECT_EQ(notify.failedType.load(), 9u);  // the answer's type once it arrived
    EXPECT_EQ(notify.connected.load(), 0);
    EXPECT_TRUE(client->IsExpired());
    EXPECT_TRUE(nettest::WaitForClose(peer));
}

TEST_F(HandshakeClientTest, RefusedAnswerFailsOnce)
{
    // The answer itself is valid here; it is the notify object that turns it down, and this must
    // end in one failure report and an expired client.
    notify.accept = false;
    ASSERT_TRUE(client->Connect(ours, 5, "x", 1));
    nettest::ReadExactly(peer, 9);
    ASSERT_TRUE(nettest::WriteAll(peer, HandshakeRecord(5, "no")));
    ASSERT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }));
    EXPECT_TRUE(client->IsExpired());
    EXPECT_TRUE(nettest::WaitForClose(peer));
    EXPECT_EQ(notify.failed.load(), 1);
}

TEST_F(HandshakeClientTest, PeerClosingBeforeTheAnswerFails)
{
    ASSERT_TRUE(client->Connect(ours, 5, nullptr, 0));
    nettest::ReadExactly(peer, 8);
    // Half of the answer's header, then the end of the stream: an incomplete answer must fail at
    // once and not wait for the expiry.
    ASSERT_TRUE(nettest::WriteAll(peer, Be32(5)));
    ::shutdown(peer, SHUT_WR);
    ASSERT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }));
    EXPECT_EQ(notify.failedType.load(), 5u);
}

TEST_F(HandshakeClientTest, BadArgumentsAreRefused)
{
    // Refused are a length without data, a negative length and an invalid socket. After a refusal
    // the socket still belongs to the caller, so the test closes ours itself.
    EXPECT_FALSE(client->Connect(ours, 1, nullptr, 5));
    EXPECT_FALSE(client->Connect(ours, 1, "x", -1));
    EXPECT_FALSE(client->Connect(INVALID_SOCKET, 1, nullptr, 0));
    ::close(ours);
}

TEST(HandshakeExpiry, FollowsTheDrivenClock)
{
    // The count starts when the client is created, even without a Connect: 59 s later it is not
    // expired, 61 s later it is.
    CTestClock clock(5000);
    CClientNotify notify;
    CSocketClient* client = new CSocketClient(notify);
    EXPECT_FALSE(client->IsExpired());
    clock.Advance(59000);
    EXPECT_FALSE(client->IsExpired());
    clock.Advance(2000);
    EXPECT_TRUE(client->IsExpired());
    client->ReleaseConnections();
}

TEST(HandshakeExpiry, ClockWrapRestartsTheCount)
{
    // The clock starts 1000 ms below the top of its 32-bit range, so the 5000 ms added below carry
    // it over to 3999.
    CTestClock clock(0xFFFFFFFFu - 1000);
    CClientNotify notify;
    CSocketClient* client = new CSocketClient(notify);
    clock.Advance(5000);  // wraps past 0
    // This query is the one that notices the clock has gone backwards and starts the count again,
    // so it is more than a check.
    EXPECT_FALSE(client->IsExpired());
    clock.Advance(59000);
    // 64 s have passed since creation but only 59 s since the restart, so the client lives on. The
    // next 2000 ms make it 61 s.
    EXPECT_FALSE(client->IsExpired());
    clock.Advance(2000);
    EXPECT_TRUE(client->IsExpired());
    client->ReleaseConnections();
}

}  // namespace
