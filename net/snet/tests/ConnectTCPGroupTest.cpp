/*
 * Runs connector groups against loopback peers that accept, refuse, hang or answer late, and
 * checks that one outcome at most is reported. Each test creates a group, waits on the counters of
 * CGroupNotify and calls Release on the group. Where the time limit matters, a CTestClock is set
 * up before the group, so a minute passes without being waited for. TimedWaits() tells such a test
 * that the supervisor is paused on that clock, which is when the time may be moved.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "ConnectorTestUtil.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "nettest/BlackholeListener.h"
#include "nettest/EchoServer.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "snet/ConnectTCPGroup.h"

namespace {

using nettest::kLoopback;

TEST(ConnectTCPGroup, DirectAttemptHandsOverABlockingSocket)
{
    nettest::CEchoServer echo;
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    ASSERT_NE(group, nullptr);
    group->Connect(kLoopback, echo.Port(), kLoopback);
    ASSERT_TRUE(WaitUntil([&] { return notify.Done(); }));
    EXPECT_EQ(notify.connected.load(), 1);
    EXPECT_EQ(notify.lastIp, kLoopback);
    EXPECT_EQ(notify.lastPort, echo.Port());
    SOCKET s = notify.Socket();
    // The socket handed over must have O_NONBLOCK cleared, whatever mode was used while
    // connecting: its new owner gets plain blocking reads and writes.
    EXPECT_EQ(fcntl(s, F_GETFL, 0) & O_NONBLOCK, 0);
    ASSERT_TRUE(nettest::WriteAll(s, "ping"));
    EXPECT_EQ(nettest::ReadExactly(s, 4), "ping");
    group->Release();
    EXPECT_EQ(notify.failed.load(), 0);
}

TEST(ConnectTCPGroup, RefusedAttemptReportsFailureOnce)
{
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    // Nothing listens on a port that was just found free, so loopback refuses the connect at once
    // instead of letting it hang.
    group->Connect(kLoopback, nettest::FreeLoopbackPort(), 0);
    ASSERT_TRUE(WaitUntil([&] { return notify.Done(); }));
    // Released, the group has ended its threads: what it reported is all.
    group->Release();
    EXPECT_EQ(notify.failed.load(), 1);
    EXPECT_EQ(notify.connected.load(), 0);
}

TEST(ConnectTCPGroup, FirstSuccessWinsOverAHangingAttempt)
{
    nettest::CBlackholeListener hole;
    ASSERT_TRUE(hole.IsReady());
    nettest::CEchoServer echo;
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    group->Connect(kLoopback, hole.Port(), 0);
    // This attempt is refused at once, yet that must not count as a failure of the group while the
    // other attempts can still succeed.
    group->Connect(kLoopback, nettest::FreeLoopbackPort(), 0);
    group->Connect(kLoopback, echo.Port(), 0);
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    // The hanging attempt ends with the release: still no failure.
    group->Release();
    EXPECT_EQ(notify.connected.load(), 1);
    EXPECT_EQ(notify.failed.load(), 0);
    EXPECT_EQ(notify.lastPort, echo.Port());
}

TEST(ConnectTCPGroup, NoAttemptFailsAfterTheLimit)
{
    CTestClock clock(10000);
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    // The supervisor pauses on the clock; after a move it looks at the limit
    // and pauses again.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1; }));
    // 59 s after the start is still inside the limit of 60 s; the 2000 ms added below make it 61
    // s, and the group fails although no attempt was ever started.
    clock.Advance(59000);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || notify.failed.load() != 0; }));
    EXPECT_EQ(notify.failed.load(), 0);
    clock.Advance(2000);
    EXPECT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }));
    group->Release();
}

TEST(ConnectTCPGroup, HangingAttemptFailsAtTheLimitAndReleasesPromptly)
{
    CTestClock clock(10000);
    nettest::CBlackholeListener hole;
    ASSERT_TRUE(hole.IsReady());
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    group->Connect(kLoopback, hole.Port(), 0);
    // Both conditions are needed before the clock moves: the connect really hangs at the peer, and
    // the supervisor is paused, so that the move wakes it.
    ASSERT_TRUE(WaitUntil([&] { return nettest::ConnectsUnderWay(hole.Port()) == 1 && clock.TimedWaits() == 1; }));
    // At the limit, not past it.
    clock.Advance(60000);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() == 1 || notify.Done(); }));
    EXPECT_FALSE(notify.Done());
    // 60001 ms have now passed, one more than the limit. The comparison is strict: 60000 alone did
    // not fail above.
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }));
    // The hanging connect must be broken off by the release. Waiting for the system's own connect
    // timeout would take far longer than 500 ms.
    EXPECT_LT(ElapsedMs([&] { group->Release(); }), 500);
    EXPECT_EQ(notify.connected.load(), 0);
}

TEST(ConnectTCPGroup, ReleaseDuringABlockedConnectIsPrompt)
{
    nettest::CBlackholeListener hole;
    ASSERT_TRUE(hole.IsReady());
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    group->Connect(kLoopback, hole.Port(), 0);
    group->Connect(kLoopback, hole.Port(), 0);
    // Released only once both connects are under way, since otherwise the release could come
    // before an attempt has blocked and the test would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return nettest::ConnectsUnderWay(hole.Port()) == 2; }));
    EXPECT_LT(ElapsedMs([&] { group->Release(); }), 500);
    EXPECT_FALSE(notify.Done());
}

TEST(ConnectTCPGroup, SuccessAfterTheReportedFailureIsNotReported)
{
    CTestClock clock(10000);
    // A proxy that answers only when the test lets it, after the limit.
    nettest::CScriptedPeer proxy({nettest::CScriptedPeer::ExpectUntil("\r\n\r\n"),
                                  nettest::CScriptedPeer::WaitRelease(),
                                  nettest::CScriptedPeer::Send("HTTP/1.0 200 OK\r\n\r\n")});
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    // The scripted proxy answers by itself and opens no connection to the target, so nothing has
    // to listen on port 9.
    group->ConnectHttpProxy(kLoopback, 9, "127.0.0.1", proxy.Port(), "", "");
    // Some of the request has arrived, so the attempt is past its TCP connect and is waiting for
    // the proxy's answer when the limit passes.
    ASSERT_TRUE(WaitUntil([&] { return proxy.Received().size() > 10; }));
    clock.Advance(61000);
    ASSERT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }));
    proxy.Release();
    // The attempt still under way is given up: its socket is closed and
    // nothing is reported after the failure.
    EXPECT_TRUE(WaitUntil([&] { return proxy.ClosedByOtherSide() == 1; }));
    EXPECT_EQ(notify.connected.load(), 0);
    group->Release();
}

}  // namespace
