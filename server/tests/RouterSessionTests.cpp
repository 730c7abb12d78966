// The session of the server client on scripted connections: start, node hop,
// hand-over, handshake, login and registration answers, the end of the
// session and its single report, release at awkward moments, and the
// address store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RouterFixture.h"
#include "snet/NetInterface.h"

namespace {

using Texts = std::vector<std::string>;

// Each TEST_F gets a fresh fixture, so router starts null and the clock, loop and fakes carry
// nothing over from the test before. The fixture's destructor releases whatever router still
// points at, so a test that releases the router itself must null the pointer or replace it.
class RouterSession : public RouterTest {};

// --- Connect -----------------------------------------------------------------

struct RefusedConnect {
    // Shown by SCOPED_TRACE, so a failed expectation inside the loop says which case it belongs
    // to.
    const char* name;
    std::string host;
    std::uint16_t port;
    int proxyType;
    // Takes the loop away just for the Connect call; the router has already been constructed by
    // then.
    bool noLoop;
    // Inverted when applied: true here becomes startSelectLoop = false in the fakes.
    bool noSelectLoop;
    bool noNodeSession;
    bool nodeConnectFails;
};

// Each case breaks one precondition of Connect and leaves the rest valid, so a false result can be
// pinned on that one. A refusal is told through the return value alone; the host must get no
// callback, not even from a later watchdog period or from Release.
TEST_F(RouterSession, ConnectRefusalsReportNothingAndReleaseCleansUp)
{
    // The four flags at the end of each row are, in order, noLoop, noSelectLoop, noNodeSession and
    // nodeConnectFails. The argument cases leave all four false.
    const RefusedConnect cases[] = {
        {"no thread loop on the calling thread", "127.0.0.1", 5000, 0, true, false, false, false},
        {"select loop cannot start", "127.0.0.1", 5000, 0, false, true, false, false},
        {"empty host", "", 5000, 0, false, false, false, false},
        {"port 0", "127.0.0.1", 0, 0, false, false, false, false},
        {"HTTP tunnel proxy type", "127.0.0.1", 5000, 3, false, false, false, false},
        {"negative proxy type", "127.0.0.1", 5000, -1, false, false, false, false},
        {"no node connection", "127.0.0.1", 5000, 0, false, false, true, false},
        {"node connector fails", "127.0.0.1", 5000, 0, false, false, false, true},
    };
    for (const RefusedConnect& c : cases) {
        SCOPED_TRACE(c.name);
        // A notify and net of its own per case keep the call list and the select-loop counters
        // from adding up across cases.
        RecordingNotify host;
        FakeNet fakes;
        fakes.startSelectLoop = !c.noSelectLoop;
        fakes.refuseNodeCreate = c.noNodeSession;
        fakes.failNodeConnect = c.nodeConnectFails;
        auto* client = new KVMTC2SRouter(host, fakes.Env());
        if (c.noLoop)
            SetCurrentThreadLoop(nullptr);
        EXPECT_FALSE(client->Connect(c.host, c.port, c.proxyType, "", 0, "", ""));
        // Restored at once, because the following cases need a loop on this thread for Connect to
        // get past its first check.
        SetCurrentThreadLoop(&loop);
        // A watchdog left running by the refused Connect would report OnDisconnected in this
        // period, and the empty call list below would catch it.
        Tick();
        client->Release();
        Pump();
        EXPECT_TRUE(host.Calls().empty());
        // Every start of the shared select loop is paired with one stop.
        const int expectedStarts = c.noLoop ? 0 : 1;
        // The start counter includes attempts that fail: the noSelectLoop case expects 1 start and
        // 0 stops, the noLoop case 0 and 0, and the others 1 and 1. An empty host or port 0
        // therefore still costs a start, which has to be given back.
        EXPECT_EQ(fakes.selectLoopStarts, expectedStarts);
        EXPECT_EQ(fakes.selectLoopStops, c.noSelectLoop ? 0 : expectedStarts);
        // Cases refused before a connection was created have a count of 0 and pass through here
        // without a check.
        for (std::size_t i = 0; i < fakes.Count(); ++i)
            EXPECT_TRUE(fakes.Client(i)->released);
    }
}

// Two routers are logged in turn: one refused for its proxy type, one that fails at the hand-over.
// The log must carry the detail that explains each failure, while neither the proxy password nor
// the login password may appear.
TEST_F(RouterSession, LogLinesSayWhyAndNeverHoldAPassword)
{
    Create();
    // The router logs to stderr, so the capture has to begin before the call under test; reading
    // the captured text also ends the capture.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(router->Connect("127.0.0.1", 5000, 3, "127.0.0.1", 3128, "puser", "hunter2"));
    const std::string tunnel = testing::internal::GetCapturedStderr();
    EXPECT_NE(tunnel.find("proxy type 3"), std::string::npos) << tunnel;
    // Create overwrites the pointer, and the fixture's destructor releases just the last router,
    // so the first one has to go here.
    router->Release();

    // Lets the node hop succeed and the command connector fail, so the log has a command server
    // address to name.
    net.failCommandConnect = true;
    Create();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(router->Connect("127.0.0.1", 5000, 1, "127.0.0.1", 3128, "puser", "hunter2"));
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    Pump();
    // Login is called with the command connection already failed, to show that this path does not
    // write the password out either.
    router->Login("alice", "login-secret", "demo", "2.0.1", "");
    // Kept inside the capture so that lines logged by the watchdog are searched as well.
    Tick();
    const std::string handOver = testing::internal::GetCapturedStderr();
    EXPECT_NE(handOver.find("10.0.0.5:8001"), std::string::npos) << handOver;
    EXPECT_EQ(handOver.find("hunter2"), std::string::npos);
    EXPECT_EQ(handOver.find("login-secret"), std::string::npos);
    EXPECT_EQ(tunnel.find("hunter2"), std::string::npos);
}

// A second Connect is refused while the first session is still in its node hop, and it must not
// disturb that session: the net still holds just the one node connection.
TEST_F(RouterSession, OneSessionPerRouter)
{
    Start();
    EXPECT_FALSE(router->Connect("127.0.0.1", 5000, 0, "", 0, "", ""));
    EXPECT_EQ(net.Count(), 1u);
}

// --- node hop and hand-over ------------------------------------------------------

TEST_F(RouterSession, NodeHopHandsOverToTheCommandServerThroughTheSameProxy)
{
    // Proxy type 2 differs from the default 0, so finding it on both connections proves it was
    // passed on and not merely left at its default.
    Start(2);
    FakeClientTCP* node = net.Node();
    // The two hops are told apart by connection type: 100 for the node connection, 0 for the
    // command connection checked further down.
    EXPECT_EQ(node->type, 100u);
    EXPECT_EQ(node->host, "127.0.0.1");
    EXPECT_EQ(node->port, 5000);
    EXPECT_EQ(node->proxyType, 2);
    OnNetworkThread([&] {
        ASSERT_TRUE(node->Answer(""));
        node->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    // Checked before the loop is pumped: the request goes out from the network thread as part of
    // the accepted handshake. Both user ids are 0 because nobody has logged in yet.
    EXPECT_EQ(node->Sent(), Texts{"<cmd=CONNECT><fromuid=0><touid=0><vud=VUD_C2N>"});
    // The hand-over itself is a posted task. Running it tells the host the address, releases the
    // node connection and opens the command connection, all on the user-interface thread.
    Pump();
    ASSERT_EQ(notify.Calls().size(), 1u);
    EXPECT_EQ(notify.Calls()[0].text, "OnC2SServer(10.0.0.5,8001)");
    EXPECT_EQ(notify.Calls()[0].thread, 'U');
    // The fake stays readable after its release, which is why node can still be inspected here.
    EXPECT_TRUE(node->released);
    FakeClientTCP* command = net.Command();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->type, 0u);
    EXPECT_EQ(command->host, "10.0.0.5");
    EXPECT_EQ(command->port, 8001);
    EXPECT_EQ(command->proxyType, 2);
    EXPECT_EQ(command->proxyHost, "127.0.0.1");
    EXPECT_EQ(command->proxyPort, 3128);
    EXPECT_EQ(command->proxyUser, "puser");
    EXPECT_EQ(command->proxyPassword, "ppass");
}

// Both the command and the error code must match: the first frame has the right command with
// errcode=busy, the second has errcode=ok under another command. Neither moves the session on, and
// neither ends it; the node connection stays open.
TEST_F(RouterSession, NodeAnswerOtherThanOkStartsNoHandOver)
{
    Start();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=busy><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
        net.Node()->Receive(Packet("<cmd=OTHER><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    Tick();
    EXPECT_TRUE(notify.Calls().empty());
    EXPECT_EQ(net.Count(), 1u);
    EXPECT_FALSE(net.Node()->released);
    // The node connection ends later: that is the end of the session.
    net.Node()->failed = true;
    Tick();
    EXPECT_EQ(notify.Texts(), Texts{"OnDisconnected(0)"});
}

// The answer and the closed connection are both in place before the user-interface thread has done
// anything. The watchdog must give the pending hand-over precedence, or a good session would end
// with reason 0.
TEST_F(RouterSession, ANodeServerThatClosesRightAfterItsAnswerDoesNotEndTheSession)
{
    Start();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
        net.Node()->failed = true;
    });
    // The watchdog looks before the posted hand-over has run.
    clock.Advance(KVMTC2SRouter::kWatchdogMs);
    // Runs the due timers without the posted tasks, which puts the watchdog ahead of the
    // hand-over; Pump would leave that order to the loop.
    loop.RunDueTimers();
    EXPECT_EQ(notify.Count("OnDisconnected"), 0u);
    Pump();
    ASSERT_NE(net.Command(), nullptr);
    OnNetworkThread([&] { ASSERT_TRUE(net.Command()->Answer("")); });
    // Delivers the posted OnConnected and gives the watchdog one more period, in which the dead
    // node connection must no longer count.
    Tick();
    EXPECT_EQ(notify.Texts(), (Texts{"OnC2SServer(10.0.0.5,8001)", "OnConnected()"}));
}

// With one clock shared by both hops, the limit would strike soon after the sixtieth second, in
// the middle of the second loop below.
TEST_F(RouterSession, TheCommandHopHasItsOwnSixtySeconds)
{
    Start();
    // Most of the node hop's minute goes by before the node server answers.
    for (int i = 0; i < 50; ++i)
        Tick();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    Pump();
    ASSERT_NE(net.Command(), nullptr);
    // Seventy seconds after Connect the command hop is twenty seconds old.
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(notify.Count("OnDisconnected"), 0u);
    OnNetworkThread([&] { ASSERT_TRUE(net.Command()->Answer("")); });
    Tick();
    EXPECT_EQ(notify.Count("OnConnected"), 1u);
}

// The limit is exclusive: sixty periods of one second pass in silence and the sixty-first reports.
// The busy answer does not stop the count, so a node server that responds without naming a server
// cannot hold the session open.
TEST_F(RouterSession, NodeHopThatNeverNamesACommandServerEndsAfterSixtySeconds)
{
    Start();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=busy><vud=VUD_C2N>"));
    });
    for (int i = 0; i < 60; ++i)
        Tick();
    EXPECT_EQ(notify.Count("OnDisconnected"), 0u);
    Tick();
    EXPECT_EQ(notify.Texts(), Texts{"OnDisconnected(0)"});
}

// Both answers arrive before the loop runs, so the second one meets a hand-over that is posted but
// not yet carried out. The first answer wins, and the count of 2 is the node connection plus one
// command connection.
TEST_F(RouterSession, ASecondNodeAnswerMakesNoSecondConnection)
{
    Start();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.6><port=8002><vud=VUD_C2N>"));
    });
    Pump();
    EXPECT_EQ(net.Count(), 2u);
    EXPECT_EQ(net.Command()->host, "10.0.0.5");
    EXPECT_EQ(notify.Count("OnC2SServer"), 1u);
}

// The command server is announced to the host before the connection is attempted, so OnC2SServer
// is seen even though the attempt fails. The failure then surfaces as an ordinary end of session,
// and the second tick shows it is not repeated.
TEST_F(RouterSession, HandOverWithoutAConnectionIsReportedAsReasonZero)
{
    for (bool refuseCreate : {true, false}) {
        SCOPED_TRACE(refuseCreate ? "connection cannot be created" : "connector cannot be created");
        RecordingNotify host;
        FakeNet fakes;
        fakes.refuseCommandCreate = refuseCreate;
        fakes.failCommandConnect = !refuseCreate;
        auto* client = new KVMTC2SRouter(host, fakes.Env());
        ASSERT_TRUE(client->Connect("127.0.0.1", 5000, 0, "", 0, "", ""));
        OnNetworkThread([&] {
            ASSERT_TRUE(fakes.Node()->Answer(""));
            fakes.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
        });
        Tick();
        Tick();
        EXPECT_EQ(host.Texts(), (Texts{"OnC2SServer(10.0.0.5,8001)", "OnDisconnected(0)"}));
        client->Release();
    }
}

// --- handshake and version ---------------------------------------------------------

TEST_F(RouterSession, VersionTextReachesTheHostOnTheNetworkThread)
{
    ReachCommandServer("2.0.1");
    const std::vector<NotifyCall> calls = notify.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].text, "OnCheckVersion(2.0.1)");
    EXPECT_EQ(calls[1].thread, 'N');
    EXPECT_EQ(calls[2].text, "OnConnected()");
    EXPECT_EQ(calls[2].thread, 'U');
}

TEST_F(RouterSession, AnswerWithoutDataIsAcceptedWithoutAVersionCheck)
{
    ReachCommandServer("");
    EXPECT_EQ(notify.Texts(), (Texts{"OnC2SServer(10.0.0.5,8001)", "OnConnected()"}));
}

// The verdict travels back through Answer, which returns false to the socket side, while the
// reason 3 is kept for the report. The lost handshake must not turn it into reason 0, and the
// second tick must not report again.
TEST_F(RouterSession, RefusedVersionEndsTheSessionWithReasonThree)
{
    notify.acceptVersion = false;
    Start();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    Pump();
    OnNetworkThread([&] { EXPECT_FALSE(net.Command()->Answer("1.0")); });
    Tick();
    Tick();
    EXPECT_EQ(notify.Texts(), (Texts{"OnC2SServer(10.0.0.5,8001)", "OnCheckVersion(1.0)", "OnDisconnected(3)"}));
}

TEST_F(RouterSession, FailedHandshakeEndsTheSessionWithReasonZeroAtTheNextTick)
{
    Start();
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    Pump();
    net.Command()->failed = true;  // for example an answer of type 1
    EXPECT_EQ(notify.Count("OnDisconnected"), 0u);
    // One millisecond short of the period: the failure is noticed by polling, so the host hears
    // nothing until the full 1000 ms have passed.
    clock.Advance(999);
    Pump();
    EXPECT_EQ(notify.Count("OnDisconnected"), 0u);
    clock.Advance(1);
    Pump();
    EXPECT_EQ(notify.Texts(), (Texts{"OnC2SServer(10.0.0.5,8001)", "OnDisconnected(0)"}));
}

// --- login and registration ------------------------------------------------------

TEST_F(RouterSession, LoginAnswerBeforeTheOwnRecord)
{
    ReachCommandServer();
    notify.Clear();
    router->Login("alice", "secret", "demo", "2.0.1", "");
    Receive("<cmd=LOGIN><fromuid=1001><ret=0><touid=1001><vud=VUD_IM>");
    Receive("<cmd=LOCAL_USER_INFO><userid=1001><username=alice><vud=VUD_IM>");
    Pump();
    Tick();
    EXPECT_EQ(notify.Texts(), (Texts{"OnLogin(0,1001)", "OnLocalUserInfo(1001,alice)"}));
    EXPECT_EQ(router->GetUserID(), 1001u);
}

TEST_F(RouterSession, OwnRecordBeforeTheLoginAnswer)
{
    // Here the record comes first, so the login answer that follows must leave the id in place.
    ReachCommandServer();
    notify.Clear();
    router->Login("alice", "secret", "demo", "2.0.1", "");
    Receive("<cmd=LOCAL_USER_INFO><userid=1001><username=alice><vud=VUD_IM>");
    Receive("<cmd=LOGIN><fromuid=1001><ret=0><touid=1001><vud=VUD_IM>");
    Pump();
    Tick();
    EXPECT_EQ(notify.Texts(), (Texts{"OnLocalUserInfo(1001,alice)", "OnLogin(0,1001)"}));
    EXPECT_EQ(router->GetUserID(), 1001u);
}

struct EndCase {
    const char* name;
    std::vector<std::string> received;
    // Applied after the frames and before the loop is pumped, so the loss is already visible when
    // the queued frames are handled.
    bool connectionLost;
    Texts expected;
};

// When several causes coincide, a refused login or registration (1) outranks a kick-out (2), and
// both outrank a lost connection (0). Arrival order does not decide: in the case with both frames
// KICK_OUT comes first, yet after OnLogin(2,0) the session ends with reason 1.
TEST_F(RouterSession, EveryEndIsReportedOnceWithItsReason)
{
    const EndCase cases[] = {
        {"login refused", {"<cmd=LOGIN><ret=1><vud=VUD_IM>"}, false, {"OnLogin(1,0)", "OnDisconnected(1)"}},
        {"login refused, then the server closes",
         {"<cmd=LOGIN><ret=3><vud=VUD_IM>"},
         true,
         {"OnLogin(3,0)", "OnDisconnected(1)"}},
        {"registration refused", {"<cmd=REG><ret=exist><vud=VUD_IM>"}, false, {"OnRegister(exist)", "OnDisconnected(1)"}},
        {"kicked out", {"<cmd=KICK_OUT><vud=VUD_IM>"}, false, {"OnDisconnected(2)"}},
        {"kicked out and connection lost", {"<cmd=KICK_OUT><vud=VUD_IM>"}, true, {"OnDisconnected(2)"}},
        {"refused and kicked out",
         {"<cmd=KICK_OUT><vud=VUD_IM>", "<cmd=LOGIN><ret=2><vud=VUD_IM>"},
         false,
         {"OnLogin(2,0)", "OnDisconnected(1)"}},
        {"connection lost", {}, true, {"OnDisconnected(0)"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNotify host;
        FakeNet fakes;
        auto* client = new KVMTC2SRouter(host, fakes.Env());
        ASSERT_TRUE(client->Connect("127.0.0.1", 5000, 0, "", 0, "", ""));
        OnNetworkThread([&] {
            ASSERT_TRUE(fakes.Node()->Answer(""));
            fakes.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
        });
        Pump();
        OnNetworkThread([&] { fakes.Command()->Answer(""); });
        Pump();
        // Drops OnC2SServer and OnConnected, so the expected lists hold only what the end of the
        // session produces.
        host.Clear();
        OnNetworkThread([&] {
            for (const std::string& text : c.received)
                fakes.Command()->Receive(Packet(text));
            if (c.connectionLost)
                fakes.Command()->failed = true;
        });
        Pump();
        // Several ticks and more trouble: still one report.
        Tick();
        Tick();
        // The session has already been reported as ended here; a fresh loss and a fresh kick-out
        // must not produce a second report or change the reason.
        fakes.Command()->failed = true;
        OnNetworkThread([&] { fakes.Command()->Receive(Packet("<cmd=KICK_OUT><vud=VUD_IM>")); });
        Tick();
        Tick();
        EXPECT_EQ(host.Texts(), c.expected);
        client->Release();
    }
}

// Unlike ret=exist, which ends the session with reason 1, ret=ok keeps it up; the two ticks would
// bring out a late OnDisconnected.
TEST_F(RouterSession, AcceptedRegistrationChangesNothingButTheNotification)
{
    ReachCommandServer();
    notify.Clear();
    tagUserInfo info;
    info.username = "dave";
    router->Register(info);
    Receive("<cmd=REG><ret=ok><vud=VUD_IM>");
    Tick();
    Tick();
    EXPECT_EQ(notify.Texts(), Texts{"OnRegister(ok)"});
}

// The id is set to 1001 by SignIn first, so the 0 afterwards proves that the refusal cleared it.
// The frame still carries fromuid=1001, which must not be taken as the own id.
TEST_F(RouterSession, RefusedLoginClearsTheOwnUserId)
{
    ReachCommandServer();
    SignIn();
    Receive("<cmd=LOGIN><fromuid=1001><ret=5><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(router->GetUserID(), 0u);
}

// --- release -----------------------------------------------------------------------

TEST_F(RouterSession, ReleaseFromInsideOnDisconnected)
{
    ReachCommandServer();
    SignIn();
    // The address announcement creates the relay, giving Release one more resource to return.
    Receive("<cmd=LOCAL_NAT_ADDR><natip=1><natport=2><vud=VUD_IM>");
    Pump();
    ASSERT_EQ(net.relaysAlive, 1);
    // The host drops the router from inside the router's own watchdog callback, so nothing in the
    // router may be touched once the callback returns. Nulling the pointer keeps the fixture's
    // destructor from releasing it twice.
    notify.onDisconnected = [&](int) {
        router->Release();
        router = nullptr;
    };
    net.Command()->failed = true;
    Tick();
    Tick();
    EXPECT_EQ(router, nullptr);
    EXPECT_EQ(notify.Texts(), Texts{"OnDisconnected(0)"});
    EXPECT_EQ(net.relaysAlive, 0);
    EXPECT_EQ(net.selectLoopStops, 1);
    EXPECT_TRUE(net.Command()->released);
}

// A received frame and an OnConnected call are left in the loop, and the router is released before
// either runs. The queued tasks outlive the router, so they must discover that it is gone instead
// of calling into it.
TEST_F(RouterSession, CallsStillQueuedAfterReleaseFindNoRouter)
{
    ReachCommandServer();
    SignIn();
    Receive("<cmd=MESSAGE><fromuid=1002><text=late><vud=VUD_IM>");
    OnNetworkThread([&] { net.Command()->owner.OnConnected(); });
    router->Release();
    router = nullptr;
    Pump();
    Tick();
    EXPECT_TRUE(notify.Calls().empty());
}

// Five messages are waiting when the first one's notification releases the router. The drain has
// to check after each callback whether it may go on; only message 0 gets through.
TEST_F(RouterSession, ReleaseFromInsideADrainedNotificationStopsTheDrain)
{
    ReachCommandServer();
    SignIn();
    notify.onAnyCall = [&] {
        // The hook runs on every notification; the null check and the count limit it to one
        // release.
        if (router && notify.Count("OnMessage") == 1) {
            router->Release();
            router = nullptr;
        }
    };
    OnNetworkThread([&] {
        for (int i = 0; i < 5; ++i)
            net.Command()->Receive(Packet("<cmd=MESSAGE><fromuid=1002><text=" + std::to_string(i) + "><vud=VUD_IM>"));
    });
    Pump();
    notify.onAnyCall = nullptr;
    EXPECT_EQ(notify.Texts(), Texts{"OnMessage(1002,0)"});
}

// The loop is empty after SignIn, so the pending count belongs to the burst alone. It has to be
// read before anything pumps the loop.
TEST_F(RouterSession, ABurstOfTenFramesIsDrainedInOnePass)
{
    ReachCommandServer();
    SignIn();
    OnNetworkThread([&] {
        for (int i = 0; i < 10; ++i)
            net.Command()->Receive(Packet("<cmd=MESSAGE><fromuid=1002><text=" + std::to_string(i) + "><vud=VUD_IM>"));
    });
    // One posted drain for the ten of them.
    EXPECT_EQ(loop.PendingCount(), 1u);
    EXPECT_EQ(loop.RunPending(), 1u);
    Texts expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back("OnMessage(1002," + std::to_string(i) + ")");
    // Sharing one drain must not cost the order: messages 0 to 9 come out as they were received.
    EXPECT_EQ(notify.Texts(), expected);
    for (const NotifyCall& call : notify.Calls())
        EXPECT_EQ(call.thread, 'U');
}

// --- managers ----------------------------------------------------------------------

TEST_F(RouterSession, GroupManagerIsMadeOnceAndBoundToTheFirstNotify)
{
    ReachCommandServer();
    SignIn();
    RecordingNotify other;
    IGroupMgrC* first = router->GetGroupMgr(notify);
    EXPECT_EQ(router->GetGroupMgr(other), first);
    IDepartMgrC* depart = router->GetDepartMgr(notify);
    EXPECT_EQ(router->GetDepartMgr(other), depart);
    Receive("<cmd=GROUP_MSG><groupid=7><text=hi><vud=VUD_GROUP>");
    Receive("<cmd=DEPART_ITEM><departid=1><vud=VUD_DEPART>");
    Pump();
    EXPECT_EQ(notify.Count("OnGroupMessage"), 1u);
    EXPECT_EQ(notify.Count("OnDepartItem"), 1u);
    EXPECT_TRUE(other.Calls().empty());

    // After its own release the next call makes a new manager, bound anew.
    first->Release();
    depart->Release();
    // With no manager alive the frame is discarded, not kept for the next one: the new manager's
    // host sees only the text sent after it was made.
    Receive("<cmd=GROUP_MSG><groupid=7><text=dropped><vud=VUD_GROUP>");
    Pump();
    EXPECT_EQ(notify.Count("OnGroupMessage"), 1u);
    router->GetGroupMgr(other);
    Receive("<cmd=GROUP_MSG><groupid=7><text=hi><vud=VUD_GROUP>");
    Pump();
    EXPECT_EQ(other.Texts(), Texts{"OnGroupMessage(7,hi)"});
}

// The managers call the host directly from the receiving thread, so the hook has already run when
// Receive returns, without a pump. Releasing a manager there happens in the middle of its own
// dispatch.
TEST_F(RouterSession, ManagerReleasedFromInsideItsOwnNotification)
{
    ReachCommandServer();
    SignIn();
    IGroupMgrC* group = router->GetGroupMgr(notify);
    IDepartMgrC* depart = router->GetDepartMgr(notify);
    notify.onAnyCall = [&] {
        if (group && notify.Count("OnGroupItem") == 1) {
            group->Release();
            group = nullptr;
        }
        if (depart && notify.Count("OnDepartItem") == 1) {
            depart->Release();
            depart = nullptr;
        }
    };
    // Both on the select-loop thread: the manager lives until its dispatch
    // returns.
    Receive("<cmd=GROUP_ITEM><groupid=7><vud=VUD_GROUP>");
    Receive("<cmd=DEPART_ITEM><departid=1><vud=VUD_DEPART>");
    // The hook refers to local variables of this test, while notify belongs to the fixture and
    // lives longer, so it is taken off before the test ends.
    notify.onAnyCall = nullptr;
    Receive("<cmd=GROUP_ITEM><groupid=8><vud=VUD_GROUP>");
    Pump();
    EXPECT_EQ(notify.Count("OnGroupItem"), 1u);
    EXPECT_EQ(notify.Count("OnDepartItem"), 1u);
}

// --- bounded pulls -------------------------------------------------------------------

TEST_F(RouterSession, BulletinPullIsBounded)
{
    ReachCommandServer();
    SignIn();
    router->FetchBulletin();
    OnNetworkThread([&] {
        for (std::uint32_t i = 0; i < CIMCMgr::kBulletinPullLimit + 5; ++i)
            net.Command()->Receive(Packet("<cmd=FETCH_BULLETIN><fromuid=1002><msg=m><vud=VUD_IM>"));
    });
    Pump();
    EXPECT_EQ(notify.Count("OnBulletin"), CIMCMgr::kBulletinPullLimit + 5);
    EXPECT_EQ(net.Command()->Sent().size(), CIMCMgr::kBulletinPullLimit);
    // The host starts a new pull.
    net.Command()->ClearSent();
    router->FetchBulletin();
    Receive("<cmd=FETCH_BULLETIN><fromuid=1002><msg=m><vud=VUD_IM>");
    Pump();
    // The host's request plus the one that follows the answer: the new FetchBulletin has reset the
    // count used up above.
    EXPECT_EQ(net.Command()->Sent().size(), 2u);
}

// The group manager has to exist before the announcement, since group frames without one are
// dropped. As with the other pull, the requests stop at the limit while every item is still
// delivered.
TEST_F(RouterSession, GroupBulletinPullIsBounded)
{
    ReachCommandServer();
    SignIn();
    router->GetGroupMgr(notify);
    Receive("<cmd=HAS_BULLETIN><vud=VUD_GROUP>");
    OnNetworkThread([&] {
        for (std::uint32_t i = 0; i < CGroupMgrC::kBulletinPullLimit + 5; ++i)
            net.Command()->Receive(Packet("<cmd=BULLETIN_ITEM><fromuid=1002><groupid=7><vud=VUD_GROUP>"));
    });
    Pump();
    EXPECT_EQ(notify.Count("OnGroupBulletinItem"), CGroupMgrC::kBulletinPullLimit + 5);
    EXPECT_EQ(net.Command()->Sent().size(), CGroupMgrC::kBulletinPullLimit);
}

TEST_F(RouterSession, SharedFilePages)
{
    ReachCommandServer();
    SignIn();
    // Makes the fake host ask for another page whenever a list arrives.
    notify.wantNextPage = true;
    Receive("<cmd=GET_P2PFILE><count=2><filedir0=/a><filedir1=/b><filehash0=h0><filehash1=h1><filename0=x.mp3>"
            "<filename1=y.mp3><filesize0=10><filesize1=20><filetype0=mp3><filetype1=mp3><searchid=7><source0=1>"
            "<source1=2><startrow=40><userid0=1002><userid1=1003><vud=VUD_IM>");
    Pump();
    // The fields of a record are joined with a slash, and the directory comes last with its own
    // leading slash, hence the double slash before a and b.
    EXPECT_EQ(notify.Texts(), Texts{"OnP2PFileList(2,h0/1002/x.mp3/10/1/mp3//a,h1/1003/y.mp3/20/2/mp3//b)"});
    // The next start row is the page's start plus its count: 40 + 2 = 42.
    EXPECT_EQ(net.Command()->Sent(),
              Texts{"<cmd=GET_P2PFILE><fromuid=1001><searchid=7><startrow=42><touid=1001><vud=VUD_IM>"});

    // An empty page asked again would come back the same: no request.
    net.Command()->ClearSent();
    notify.Clear();
    Receive("<cmd=GET_P2PFILE><count=0><searchid=7><startrow=42><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(notify.Texts(), Texts{"OnP2PFileList(0)"});
    EXPECT_TRUE(net.Command()->Sent().empty());

    // A count far beyond the records carried gives the records carried.
    notify.wantNextPage = false;
    notify.Clear();
    Receive("<cmd=GET_P2PFILE><count=4000000000><filehash0=h0><searchid=7><startrow=0><vud=VUD_IM>");
    Pump();
    // Only index 0 has a field in the frame, so one record comes out of a claimed 4000000000. Its
    // missing numbers read 0 and its missing texts are empty.
    EXPECT_EQ(notify.Texts(), Texts{"OnP2PFileList(1,h0/0//0/0//)"});
}

TEST_F(RouterSession, SharedFilePagePullIsBounded)
{
    ReachCommandServer();
    SignIn();
    notify.wantNextPage = true;
    router->GetP2PFile(7, 0);
    OnNetworkThread([&] {
        for (std::uint32_t i = 0; i < CIMCMgr::kP2PPageLimit + 5; ++i)
            net.Command()->Receive(Packet("<cmd=GET_P2PFILE><count=1><filehash0=h><searchid=7><startrow=" +
                                          std::to_string(i) + "><vud=VUD_IM>"));
    });
    Pump();
    // Here the host's own request is not part of the limit, unlike the bulletin pull: one from
    // GetP2PFile plus kP2PPageLimit that followed on their own.
    EXPECT_EQ(net.Command()->Sent().size(), 1 + CIMCMgr::kP2PPageLimit);
}

// --- addresses ---------------------------------------------------------------------

TEST_F(RouterSession, PublicAddressLocalAddressAndRelay)
{
    // The provider is static and replaces the machine's interface list for the whole process, so
    // the result does not depend on the test machine. It must be reset at the end, or later tests
    // would see these two addresses.
    CNetInterface::SetProvider([] { return std::vector<std::uint32_t>{0x0A000005u, 0x0A000006u}; });
    ReachCommandServer();
    SignIn();
    EXPECT_EQ(router->GetLocalUDPPort(), 0);
    EXPECT_EQ(router->GetNATIPText(), "");
    net.Command()->localAddress = 0x7F000001u;  // 127.0.0.1 says nothing to a peer
    Receive("<cmd=LOCAL_NAT_ADDR><natip=3232235778><natport=4000><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(router->GetNATIPText(), "192.168.1.2");
    EXPECT_EQ(router->GetNATIP(), 3232235778u);
    EXPECT_EQ(router->GetNATPort(), 4000);
    // The socket's loopback address is passed over for the first one the provider lists,
    // 0x0A000005, which is 10.0.0.5.
    EXPECT_EQ(router->GetLocalIPText(), "10.0.0.5");
    EXPECT_EQ(router->GetLocalUDPPort(), 40000);
    EXPECT_TRUE(notify.Calls().empty());

    router->SetNATIP(0x01020304u);
    router->SetNATPort(9);
    EXPECT_EQ(router->GetNATIP(), 0x01020304u);
    EXPECT_EQ(router->GetNATIPText(), "192.168.1.2");

    // A later announcement overwrites the address; the relay stays the one.
    net.Command()->localAddress = 0xC0A80A0Au;
    Receive("<cmd=LOCAL_NAT_ADDR><natip=167772161><natport=4001><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(router->GetNATIPText(), "10.0.0.1");
    EXPECT_EQ(router->GetLocalIPText(), "192.168.10.10");
    // One entry after two announcements: a single relay was requested, with port 0.
    EXPECT_EQ(net.relayPorts, std::vector<std::uint16_t>{0});
    EXPECT_EQ(net.relaysAlive, 1);
    CNetInterface::SetProvider(nullptr);
}

TEST_F(RouterSession, RelaysAccumulateInBothRings)
{
    ReachCommandServer();
    SignIn();
    // The 7s are markers: a lookup in an empty list returns -1 and must leave the outputs as they
    // were.
    std::uint32_t a = 7, b = 7, c = 7;
    std::uint16_t port = 7;
    EXPECT_EQ(router->GetFirstMCU(a, b, c, port), -1);
    EXPECT_EQ(router->GetNextMCU2(5, a, b, c, port), -1);
    EXPECT_EQ(a, 7u);
    // The same relay is sent twice on purpose; duplicates are kept, and the list grows to three
    // with the next one.
    for (int i = 0; i < 2; ++i)
        Receive("<cmd=MCU_ITEM><ip0=10.0.0.1><ip1=localhost><port=5000><vud=VUD_IM>");
    Receive("<cmd=MCU_ITEM><ip0=10.0.0.9><port=6000><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(notify.Texts(), (Texts{"OnMCUList()", "OnMCUList()", "OnMCUList()"}));
    EXPECT_EQ(router->GetFirstMCU(a, b, c, port), 0);
    EXPECT_EQ(a, 0x0A000001u);
    EXPECT_EQ(b, 0x7F000001u);  // a host name is resolved
    EXPECT_EQ(c, 0u);           // a missing one reads 0
    EXPECT_EQ(port, 5000);
    EXPECT_EQ(router->GetNextMCU(0, a, b, c, port), 1);
    EXPECT_EQ(a, 0x0A000001u);
    EXPECT_EQ(router->GetNextMCU(1, a, b, c, port), 2);
    EXPECT_EQ(a, 0x0A000009u);
    EXPECT_EQ(port, 6000);
    // Each lookup returns the index after the one passed in and wraps at the end: with three
    // relays, 2 leads to 0. Passing -1 to the second ring starts it at 0.
    EXPECT_EQ(router->GetNextMCU(2, a, b, c, port), 0);
    EXPECT_EQ(router->GetNextMCU2(-1, a, b, c, port), 0);
    EXPECT_EQ(router->GetNextMCU2(1, a, b, c, port), 2);
}

// The two getters are asked on a new router, during the node hop, after sign-in with a known
// address, and after the session has ended. They give 0 and false each time.
TEST_F(RouterSession, ConstantSlotsInEveryState)
{
    {
        RecordingNotify host;
        FakeNet fakes;
        auto* fresh = new KVMTC2SRouter(host, fakes.Env());
        EXPECT_EQ(fresh->GetNATExtra(), 0);
        EXPECT_FALSE(fresh->GetStateFlag());
        ASSERT_TRUE(fresh->Connect("127.0.0.1", 5000, 0, "", 0, "", ""));
        EXPECT_EQ(fresh->GetNATExtra(), 0);
        EXPECT_FALSE(fresh->GetStateFlag());
        fresh->Release();
    }
    ReachCommandServer();
    SignIn();
    Receive("<cmd=LOCAL_NAT_ADDR><natip=1><natport=2><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(router->GetNATExtra(), 0);
    EXPECT_FALSE(router->GetStateFlag());
    net.Command()->failed = true;
    Tick();
    Tick();
    EXPECT_EQ(router->GetNATExtra(), 0);
    EXPECT_FALSE(router->GetStateFlag());
    EXPECT_EQ(notify.Count("OnLogText"), 0u);
}

}  // namespace
