/*
 * Exercises CSyncSocket against peers and full listeners on the loopback address, checking results
 * and, where waiting matters, elapsed time. Tests whose outcome must not depend on the policy run
 * once for each policy; two others show where the policies part. For the stop tests a worker
 * thread waits inside the socket while the test thread calls Stop, then joins the worker before
 * closing.
 */
#include "syncsocket/SyncSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/testing/WaitUntil.h"
#include "nettest/BlackholeListener.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"

using nettest::CScriptedPeer;

namespace {

// Port and address go into the structure in network byte order, so both are converted from host
// order here.
sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(nettest::kLoopback);
    return address;
}

long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

struct Policy {
    ESliceTimeout policy;
    const char* name;
};

class SyncSocketPolicies : public ::testing::TestWithParam<Policy> {};

}  // namespace

// The three bytes sent after the refused second Create show that the first socket is still the one
// in use. Create(2) comes after Close, so it is the type that is refused and not a socket already
// held.
TEST(SyncSocket, CreateTwiceKeepsTheFirstSocketAndCloseOnlyOnce)
{
    CSyncSocket socket(ESliceTimeout::Fail);
    EXPECT_FALSE(socket.Close());
    ASSERT_TRUE(socket.Create(1));
    EXPECT_FALSE(socket.Create(1));
    CScriptedPeer peer({CScriptedPeer::Expect(3)});
    ASSERT_TRUE(socket.Connect(Loopback(peer.Port()), 5));
    EXPECT_EQ(socket.SendAll("abc", 3, 5), 3);
    ASSERT_TRUE(WaitUntil([&] { return peer.Received(0).size() == 3; }));
    EXPECT_EQ(peer.Received(0), "abc");
    EXPECT_TRUE(socket.Close());
    EXPECT_FALSE(socket.Close());
    EXPECT_FALSE(socket.Create(2));  // only TCP
}

// WaitAgain is the telling policy here: if a missing socket read as an empty slice, ReceiveAll
// would loop without end.
TEST(SyncSocket, NoSocketIsAnErrorNotATimeOut)
{
    CSyncSocket socket(ESliceTimeout::WaitAgain);
    char buf[4];
    EXPECT_EQ(socket.Send("a", 1, 1), -1);
    EXPECT_EQ(socket.Receive(buf, 4, 1), -1);
    EXPECT_EQ(socket.ReceiveAll(buf, 4, 1), -1);
    // Port 1 is never contacted, because Connect returns before it uses the address.
    EXPECT_FALSE(socket.Connect(Loopback(1), 1));
}

// With nothing to send, SendAll still calls Send once, and the 0 it gets back must count as
// finished, not as a slice to repeat.
TEST(SyncSocket, SendAllOfNothingWaitsOnceAndGivesZero)
{
    CScriptedPeer peer({CScriptedPeer::Hold()});
    CSyncSocket socket(ESliceTimeout::Fail);
    ASSERT_TRUE(socket.Create(1));
    ASSERT_TRUE(socket.Connect(Loopback(peer.Port()), 5));
    EXPECT_EQ(socket.SendAll("", 0, 5), 0);
}

TEST(SyncSocket, ConnectToNobodyFails)
{
    CSyncSocket socket(ESliceTimeout::Fail);
    ASSERT_TRUE(socket.Create(1));
    // A refusal can come from connect itself or later through SO_ERROR; both must give false.
    EXPECT_FALSE(socket.Connect(Loopback(nettest::FreeLoopbackPort()), 5));
}

// Five of the ten bytes arrive before the close. The answer must be -1, not 5, and WaitAgain must
// not take the close for an empty slice and wait on.
TEST_P(SyncSocketPolicies, PeerClosingMidReceiveAllGivesMinusOne)
{
    CScriptedPeer peer({CScriptedPeer::Send("12345"), CScriptedPeer::Close()});
    CSyncSocket socket(GetParam().policy);
    ASSERT_TRUE(socket.Create(1));
    ASSERT_TRUE(socket.Connect(Loopback(peer.Port()), 5));
    char buf[10];
    EXPECT_EQ(socket.ReceiveAll(buf, 10, 5), -1);
}

// However the ten bytes are split on the way, each piece must land at buf + done; comparing the
// text catches a piece written over an earlier one.
TEST_P(SyncSocketPolicies, PartialReceivesAreJoined)
{
    CScriptedPeer peer({CScriptedPeer::Send("0123456789", 3), CScriptedPeer::Hold()});
    CSyncSocket socket(GetParam().policy);
    ASSERT_TRUE(socket.Create(1));
    ASSERT_TRUE(socket.Connect(Loopback(peer.Port()), 5));
    char buf[10];
    ASSERT_EQ(socket.ReceiveAll(buf, 10, 5), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
}

// The names become the suffixes of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothLibraries, SyncSocketPolicies,
                         ::testing::Values(Policy{ESliceTimeout::Fail, "Weather"},
                                           Policy{ESliceTimeout::WaitAgain, "BandWidth"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Receive reports the empty slice as 0, while ReceiveAll turns the same silence into -1. Each
// waits one second, about 2000 ms together; 1900 leaves room for rounding.
TEST(SyncSocket, SilentPeerFailsTheFetchPolicyAfterOneSlice)
{
    CScriptedPeer peer({CScriptedPeer::Hold()});
    CSyncSocket socket(ESliceTimeout::Fail);
    ASSERT_TRUE(socket.Create(1));
    ASSERT_TRUE(socket.Connect(Loopback(peer.Port()), 5));
    char buf[1];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket.Receive(buf, 1, 1), 0);
    EXPECT_EQ(socket.ReceiveAll(buf, 1, 1), -1);
    EXPECT_GE(MsSince(start), 1900);
}

TEST(SyncSocket, SilentPeerKeepsTheTestPolicyWaitingUntilTheStop)
{
    CScriptedPeer peer({CScriptedPeer::Hold()});
    CSyncSocket socket(ESliceTimeout::WaitAgain);
    ASSERT_TRUE(socket.Create(1));
    ASSERT_TRUE(socket.Connect(Loopback(peer.Port()), 5));
    // Starts at 1, which is also what a successful one-byte ReceiveAll would give, so the -1 at
    // the end can only come from a failed call.
    std::atomic<int> result{1};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        char buf[1];
        result = socket.ReceiveAll(buf, 1, 1);
        done = true;
    });
    // Two slices pass with the worker still waiting.
    EXPECT_FALSE(WaitUntil([&] { return done.load(); }, 2500));
    const auto stop = std::chrono::steady_clock::now();
    socket.Stop();
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 5000));
    EXPECT_LT(MsSince(stop), 1000);
    worker.join();
    EXPECT_EQ(result.load(), -1);
    // The stop left the descriptor to the owner.
    EXPECT_TRUE(socket.IsOpen());
    EXPECT_TRUE(socket.Close());
}

TEST(SyncSocket, StopDuringAConnectToAFullListenerEndsAtOnce)
{
    nettest::CBlackholeListener blackhole;
    ASSERT_TRUE(blackhole.IsReady());
    CSyncSocket socket(ESliceTimeout::WaitAgain);
    ASSERT_TRUE(socket.Create(1));
    std::atomic<bool> done{false};
    // Starts as true, so that the false checked below must have come from Connect.
    std::atomic<bool> connected{true};
    std::thread worker([&] {
        connected = socket.Connect(Loopback(blackhole.Port()), 15);
        done = true;
    });
    // The stop has to fall into a connect under way. Any earlier, Connect would fail at its first
    // check and the wake-up would go untested.
    ASSERT_TRUE(WaitUntil([&] { return nettest::ConnectsUnderWay(blackhole.Port()) > 0; }));
    const auto stop = std::chrono::steady_clock::now();
    socket.Stop();
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 5000));
    // The slice lasts 15 seconds, so an end within 100 ms can only be the work of Stop.
    EXPECT_LT(MsSince(stop), 100);
    worker.join();
    EXPECT_FALSE(connected.load());
    EXPECT_TRUE(socket.Close());
}

TEST(SyncSocket, ConnectToAFullListenerGivesUpAfterOneSlice)
{
    nettest::CBlackholeListener blackhole;
    ASSERT_TRUE(blackhole.IsReady());
    CSyncSocket socket(ESliceTimeout::Fail);
    ASSERT_TRUE(socket.Create(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Connect(Loopback(blackhole.Port()), 1));
    // The lower bound shows that Connect waited for its slice instead of failing at once; the
    // upper one is wide, to allow for a busy machine.
    EXPECT_GE(MsSince(start), 900);
    EXPECT_LT(MsSince(start), 10000);
}

TEST(SyncSocket, ResolveRows)
{
    EXPECT_EQ(CSyncSocket::Resolve("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(CSyncSocket::Resolve("10.1.2.3"), 0x0A010203u);
    EXPECT_EQ(CSyncSocket::Resolve("localhost"), 0x7F000001u);
    EXPECT_EQ(CSyncSocket::Resolve(""), 0u);
    EXPECT_EQ(CSyncSocket::Resolve(nullptr), 0u);
    EXPECT_EQ(CSyncSocket::Resolve("no-such-host.invalid"), 0u);
}
