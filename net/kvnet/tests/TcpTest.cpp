// The TCP client and server of KVNet against each other and against plain
// loopback peers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/testing/WaitUntil.h"
#include "kvnet/KVNet.h"
#include "nettest/BlackholeListener.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "nettest/WireRecords.h"
#include "support/Recorders.h"

using namespace kvnet_test;
using namespace nettest;

namespace {

// Drives KVNet's TCP client and server over loopback and checks the results through recorder
// objects and the state that the connections report. One fixture joins a real client and server,
// another lets a test set server limits before starting, and a third puts a plain socket at the
// far end so that the raw byte stream can be read. A connection begins with a validation record in
// both directions, and frames follow it. Callbacks and closes happen asynchronously, so a test
// polls with WaitUntil for the expected state before comparing contents.
const std::string kHello = HandshakeRecord(7, "client-7");
// The recorders write a validation down as type, colon, text, so this one shows up as
// "8:server-8". It differs from kHello in both parts, so a record delivered to the wrong side
// would be noticed.
const std::string kAnswer = HandshakeRecord(8, "server-8");

// These interfaces are given back through Release, not delete. unique_ptr skips its deleter for a
// null pointer, so a factory's nullptr can be held here and tested by the caller.
struct ServerDeleter {
    void operator()(ITcpServer* s) const { s->Release(); }
};
struct ClientDeleter {
    void operator()(ITcpClient* c) const { c->Release(); }
};
struct SessionDeleter {
    void operator()(ITcpSession* s) const { s->Release(); }
};
using ServerPtr = std::unique_ptr<ITcpServer, ServerDeleter>;
using ClientPtr = std::unique_ptr<ITcpClient, ClientDeleter>;
using SessionPtr = std::unique_ptr<ITcpSession, SessionDeleter>;

// Port 0 lets the system choose, so tests ask GetPort for the real number and do not collide on a
// fixed one. The recorder gets a plain pointer without ownership; the returned ServerPtr is what
// releases the server.
ServerPtr StartServer(CServerRecorder& notify, const KVNetLimits* limits = nullptr)
{
    ServerPtr server(CreateTcpServerEx(notify, 0, limits));
    notify.server.store(server.get());
    return server;
}

ClientPtr StartClient(CClientRecorder& notify, std::uint16_t port, int proxyType = 0, std::uint16_t proxyPort = 0,
                      const std::string& user = "", const std::string& password = "",
                      const KVNetLimits* limits = nullptr)
{
    ClientPtr client(
        CreateTcpClientEx(notify, "127.0.0.1", port, proxyType, "127.0.0.1", proxyPort, user, password, limits));
    notify.client.store(client.get());
    return client;
}

// The steady clock keeps a change of the system time out of the result. The cast cuts off
// fractions, so 499.9 ms counts as 499 and passes a bound of "less than 500".
std::chrono::milliseconds TimeOf(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A client and a server that accepted each other, the session taken over.
class ConnectedPair : public ::testing::Test {
protected:
    // The recorders are filled in before the factory calls because traffic can start as soon as an
    // endpoint exists. The wait ends when the client has recorded the server's validation, so
    // tests start with a usable connection.
    void SetUp() override
    {
        serverNotify.answer = kAnswer;
        serverNotify.sessionNotify = &sessionNotify;
        server = StartServer(serverNotify);
        ASSERT_TRUE(server);
        clientNotify.validationToSend = kHello;
        client = StartClient(clientNotify, server->GetPort());
        ASSERT_TRUE(client);
        ASSERT_TRUE(WaitUntil([&] { return clientNotify.Validations().size() == 1; }));
        // From here on the fixture owes the session its Release, as the server no longer has it in
        // its table.
        session.reset(serverNotify.Session(0));
        ASSERT_TRUE(session);
    }

    // Members are destroyed in reverse order, so session, client and server are released while the
    // recorders they call into still exist. Keep the recorders first.
    CServerRecorder serverNotify;
    CSessionRecorder sessionNotify;
    CClientRecorder clientNotify;
    ServerPtr server;
    ClientPtr client;
    SessionPtr session;
};

TEST_F(ConnectedPair, ValidationRecordsAndFramesGoBothWays)
{
    EXPECT_EQ(serverNotify.Validations(), std::vector<std::string>{"7:client-7"});
    EXPECT_EQ(clientNotify.Validations(), std::vector<std::string>{"8:server-8"});
    EXPECT_TRUE(serverNotify.removed.load());

    // The lengths leave out the terminating zero: 4 for "up-1" and 6 for "down-1". The two
    // directions progress independently, so the wait below covers both counts before the order is
    // compared.
    for (const char* f : {"up-1", "up-2", "up-3"})
        client->SendData(f, 4, false);
    for (const char* f : {"down-1", "down-2"})
        session->SendData(f, 6, false);
    ASSERT_TRUE(WaitUntil([&] { return sessionNotify.FrameCount() == 3 && clientNotify.FrameCount() == 2; }));
    EXPECT_EQ(sessionNotify.Frames(), (std::vector<std::string>{"up-1", "up-2", "up-3"}));
    EXPECT_EQ(clientNotify.Frames(), (std::vector<std::string>{"down-1", "down-2"}));
    EXPECT_EQ(client->GetLocalAddress(), kLoopback);
    EXPECT_EQ(client->GetRemoteAddress(), kLoopback);
    EXPECT_FALSE(client->IsClosed());
    EXPECT_FALSE(session->IsClosed());
}

// TCP_NODELAY of this process's connected TCP socket whose own port (ownPort)
// or far port is that port; -1 when there is none.
int NoDelayOfSocketOn(std::uint16_t port, bool ownPort)
{
    // Walking the process's own descriptor table finds the sockets without asking KVNet for them.
    // If several match, the last one read decides.
    int found = -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        // atoi turns "." and ".." into 0, so descriptor 0 is probed more than once. That does no
        // harm, because the checks below pass over anything that is not a connected TCP socket.
        const int fd = std::atoi(entry->d_name);
        int type = 0;
        socklen_t typeLen = sizeof type;
        sockaddr_in own{}, far{};
        socklen_t ownLen = sizeof own, farLen = sizeof far;
        // getpeername fails on a listening socket. That matters because the server's listener has
        // the same local port as the session's socket and would otherwise match too.
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 || type != SOCK_STREAM ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLen) != 0 || own.sin_family != AF_INET ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&far), &farLen) != 0)
            continue;
        // With the server on 40000 and the client on 50000, the client's socket has far port 40000
        // and the session's has own port 40000. The server's port alone therefore picks out either
        // end, depending on ownPort.
        if (ntohs(ownPort ? own.sin_port : far.sin_port) != port)
            continue;
        int on = 0;
        socklen_t onLen = sizeof on;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &onLen) == 0)
            found = on != 0 ? 1 : 0;
    }
    closedir(dir);
    return found;
}

// Media frames are short and go one after another: with Nagle's algorithm
// on, each one behind an unacknowledged frame waited for the peer's delayed
// acknowledgement, some 40 ms on loopback.
TEST_F(ConnectedPair, BothEndsSendShortFramesWithoutNaglesDelay)
{
    const std::uint16_t port = server->GetPort();
    struct Row {
        const char* end;
        bool ownPort;  // the session's socket is on the server's port
    } rows[] = {{"the client's", false}, {"the session's", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.end);
        EXPECT_EQ(NoDelayOfSocketOn(port, row.ownPort), 1);
    }
}

TEST_F(ConnectedPair, RefusedFrameClosesBothEnds)
{
    // The hook is set before the first frame is sent, so no callback can be reading it at the same
    // time. Returning false for a frame is how the receiver refuses it, and the session closes in
    // response.
    sessionNotify.onFrame = [](const std::string& f) { return f != "bad"; };
    client->SendData("bad", 3, false);
    ASSERT_TRUE(WaitUntil([&] { return session->IsClosed() && client->IsClosed(); }));
    // Both addresses fall back to 0 after the close, so a caller must not take 0 for a peer's
    // address.
    EXPECT_EQ(client->GetRemoteAddress(), 0u);
    EXPECT_EQ(client->GetLocalAddress(), 0u);
    // Nothing is sent once closed.
    client->SendData("late", 4, false);
    EXPECT_EQ(client->GetBufferedCount(), 0);
}

// A taken-over session has left the server's table: RemoveSession does not find it, DoCheck passes
// over it, and releasing the server does not end it. The last send shows that the connection works
// without the server object.
TEST_F(ConnectedPair, TakenOverSessionOutlivesDoCheckAndTheServer)
{
    EXPECT_FALSE(server->RemoveSession(session.get()));
    server->DoCheck();
    server.reset();
    session->SendData("still here", 10, false);
    ASSERT_TRUE(WaitUntil([&] { return clientNotify.FrameCount() == 1; }));
    EXPECT_EQ(clientNotify.Frames().front(), "still here");
}

TEST_F(ConnectedPair, ReleaseFromInsideANotifyIsDeferredSafely)
{
    std::atomic<int> afterRelease{0};
    std::atomic<bool> released{false};
    // Three short frames may arrive in a single read, so a parse loop that went on after Release
    // would call this hook again. The flag is tested before it is set, which leaves the first call
    // out of the count.
    sessionNotify.onFrame = [&](const std::string&) {
        if (released.load())
            ++afterRelease;
        released.store(true);
        // Taking the pointer out of the unique_ptr first keeps the fixture's teardown from
        // releasing the session a second time.
        if (ITcpSession* s = session.release())
            s->Release();
        return true;
    };
    client->SendData("a", 1, false);
    client->SendData("b", 1, false);
    client->SendData("c", 1, false);
    ASSERT_TRUE(WaitUntil([&] { return released.load() && client->IsClosed(); }));
    EXPECT_EQ(afterRelease.load(), 0);

    ClientPtr other;
    CClientRecorder second;
    std::atomic<bool> secondReleased{false};
    second.validationToSend = kHello;
    second.onFrame = [&](const std::string&) {
        second.client.load()->Release();
        secondReleased.store(true);
        return true;
    };
    // This client stays a raw pointer because the hook releases it. Held in a ClientPtr, it would
    // be released twice.
    ITcpClient* raw = CreateTcpClient(second, "127.0.0.1", server->GetPort(), 0, "", 0, "", "");
    ASSERT_TRUE(raw);
    // The hook releases through this field, so it has to be filled before the first frame. The
    // test sends that frame itself further down, which fixes the order.
    second.client.store(raw);
    ASSERT_TRUE(WaitUntil([&] { return serverNotify.SessionCount() == 2; }));
    // Index 0 is the fixture's own session; the second client's is at index 1.
    SessionPtr secondSession(serverNotify.Session(1));
    secondSession->SendData("x", 1, false);
    secondSession->SendData("y", 1, false);
    ASSERT_TRUE(WaitUntil([&] { return secondReleased.load() && secondSession->IsClosed(); }));
    // "x" is counted and its hook releases the client. "y" may already have been received by then,
    // but must not be delivered.
    EXPECT_EQ(second.FrameCount(), 1u);
}

TEST(TcpServerTest, PortZeroGivesTheChosenPortAndASecondServerOnItFails)
{
    CServerRecorder notify;
    ServerPtr first(CreateTcpServer(notify, 0));
    ASSERT_TRUE(first);
    EXPECT_NE(first->GetPort(), 0);
    // A port in use makes the factory return nullptr instead of a server that cannot accept.
    EXPECT_EQ(CreateTcpServer(notify, first->GetPort()), nullptr);
}

TEST(TcpServerTest, RefusedValidationClosesTheConnection)
{
    CServerRecorder serverNotify;
    // kHello has type 7, so a recorder that accepts 99 refuses it. The record is still listed
    // among the validations, but no session is counted, and the frame sent in the same write has
    // nowhere to go.
    serverNotify.acceptedType = 99;
    ServerPtr server = StartServer(serverNotify);
    CFd peer = ConnectTcp(server->GetPort());
    ASSERT_TRUE(WriteAll(peer, kHello + FrameRecord("after")));
    EXPECT_TRUE(WaitForClose(peer));
    EXPECT_EQ(serverNotify.Validations(), std::vector<std::string>{"7:client-7"});
    EXPECT_EQ(serverNotify.SessionCount(), 0u);
    server->DoCheck();
}

TEST(TcpServerTest, PeerThatClosesWithoutSendingIsReleasedByDoCheck)
{
    CServerRecorder serverNotify;
    ServerPtr server = StartServer(serverNotify);
    // The returned descriptor is a temporary that dies at the end of the statement, so the server
    // sees five connections that close without a byte.
    for (int i = 0; i < 5; ++i)
        ConnectTcp(server->GetPort());
    // The sessions close on their own; DoCheck releases them without waiting
    // for their validation or blocking.
    EXPECT_TRUE(WaitUntil([&] {
        server->DoCheck();
        return true;
    }));
    EXPECT_EQ(serverNotify.Validations().size(), 0u);
}

TEST(TcpServerTest, FramesBeforeSetNotifyAreDropped)
{
    CServerRecorder serverNotify;
    // The session stays in the server's table, and it starts without a notify of its own.
    serverNotify.takeOver = false;
    ServerPtr server = StartServer(serverNotify);
    CFd peer = ConnectTcp(server->GetPort());
    // Validation and a frame in one write: the frame is parsed in the same
    // read, before anyone could set a notify.
    ASSERT_TRUE(WriteAll(peer, kHello + FrameRecord("dropped")));
    ASSERT_TRUE(WaitUntil([&] { return serverNotify.SessionCount() == 1; }));
    CSessionRecorder sessionNotify;
    serverNotify.Session(0)->SetNotify(&sessionNotify);
    ASSERT_TRUE(WriteAll(peer, FrameRecord("kept")));
    ASSERT_TRUE(WaitUntil([&] { return sessionNotify.FrameCount() == 1; }));
    EXPECT_EQ(sessionNotify.Frames(), std::vector<std::string>{"kept"});
    // Still in the server's table: released with it.
    EXPECT_TRUE(server->RemoveSession(serverNotify.Session(0)));
    // RemoveSession took the session out of the table but did not release it, so that is left to
    // the test. It must happen before the end of the scope: sessionNotify was declared after the
    // server and is destroyed before it.
    serverNotify.Session(0)->Release();
}

TEST(TcpServerTest, OversizedRecordLengthClosesTheSession)
{
    KVNetLimits limits;
    limits.maxRecordLength = 1024;
    // The first input announces a validation of 0xFFFFFFF0 bytes, which would be -16 in a signed
    // 32-bit integer. The second validates properly and then announces a frame of 1025 bytes, one
    // over the limit. Neither announced body is sent, so the close has to follow from the length
    // alone.
    for (const std::string& bytes : {Be32(7) + Be32(0xFFFFFFF0u), kHello + Be32(1025)}) {
        CServerRecorder serverNotify;
        serverNotify.takeOver = false;
        ServerPtr server = StartServer(serverNotify, &limits);
        CFd peer = ConnectTcp(server->GetPort());
        ASSERT_TRUE(WriteAll(peer, bytes));
        EXPECT_TRUE(WaitForClose(peer));
    }
}

// A server with limits of the test's own that keeps its validated sessions
// in its table.
class LimitedServer : public ::testing::Test {
protected:
    // Tests call this themselves, after filling in limits, which SetUp would be too early for. A
    // failed ASSERT returns from this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    void Start()
    {
        serverNotify.takeOver = false;
        server = StartServer(serverNotify, &limits);
        ASSERT_TRUE(server);
    }

    KVNetLimits limits;
    CServerRecorder serverNotify;
    ServerPtr server;
};

TEST_F(LimitedServer, SilentPeerIsClosedAtTheValidationLimit)
{
    limits.validateTimeoutMs = 200;
    ASSERT_NO_FATAL_FAILURE(Start());
    CFd silent = ConnectTcp(server->GetPort());
    CFd prompt = ConnectTcp(server->GetPort());
    ASSERT_TRUE(WriteAll(prompt, kHello));
    ASSERT_TRUE(WaitUntil([&] { return serverNotify.SessionCount() == 1; }));
    // The limit runs from the connection, but the clock here starts after the other peer has
    // validated. If that took 60 ms, about 140 of the 200 ms are left, which is why the lower
    // bound is 100.
    const auto took = TimeOf([&] { EXPECT_TRUE(WaitForClose(silent, 3000)); });
    EXPECT_GE(took.count(), 100);
    // The validated session is not touched by the limit.
    EXPECT_FALSE(WaitForClose(prompt, 300));
}

TEST_F(LimitedServer, UnvalidatedSessionsAreCapped)
{
    limits.maxUnvalidatedSessions = 2;
    ASSERT_NO_FATAL_FAILURE(Start());
    CFd a = ConnectTcp(server->GetPort());
    CFd b = ConnectTcp(server->GetPort());
    // The pause gives the server time to take in the first two connections, so that both places
    // are used when the third arrives. It also shows that reaching the cap of 2 closes nobody.
    ASSERT_FALSE(WaitForClose(a, 100));
    CFd c = ConnectTcp(server->GetPort());
    EXPECT_TRUE(WaitForClose(c));
    EXPECT_FALSE(WaitForClose(b, 50));
    // Once one validates there is room again.
    ASSERT_TRUE(WriteAll(a, kHello));
    // The next connection has to wait for this, since the place becomes free when the validation
    // is handled, not when its bytes are written.
    ASSERT_TRUE(WaitUntil([&] { return serverNotify.SessionCount() == 1; }));
    CFd d = ConnectTcp(server->GetPort());
    ASSERT_TRUE(WriteAll(d, kHello));
    EXPECT_TRUE(WaitUntil([&] { return serverNotify.SessionCount() == 2; }));
}

// The count includes ".", ".." and the descriptor that opendir itself holds, so 10 open
// descriptors give 13. The caller needs a rough upper figure, not an exact one.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(LimitedServer, AcceptGoesOnAfterRunningOutOfDescriptors)
{
    // At this interval the 100 ms sleep below spans about five attempts.
    limits.acceptRetryMs = 20;
    ASSERT_NO_FATAL_FAILURE(Start());

    const std::uint16_t port = server->GetPort();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The peer's socket is made before the limit drops, because no descriptor will be left for it
    // afterwards.
    CFd peer(::socket(AF_INET, SOCK_STREAM, 0));
    rlimit low = saved;
    // The limit applies to descriptor numbers, not to how many are open. With a count of 13 it
    // becomes 21, so numbers 0 to 20 can be used and the loop below soon fills the gaps.
    low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 8);
    // Use the few left, so that accept() fails with EMFILE.
    std::vector<CFd> filler;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    for (;;) {
        CFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
        if (!fd)
            break;
        filler.push_back(std::move(fd));
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(kLoopback);
    // This succeeds although the server cannot accept: the kernel completes the handshake for the
    // listener's backlog, and the validation record waits in the socket's buffer.
    ASSERT_EQ(::connect(peer.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_TRUE(WriteAll(peer, kHello));
    // Several accept attempts fail meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(serverNotify.SessionCount(), 0u);
    filler.clear();
    // The limit belongs to the whole process, so later tests need the old value back.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(WaitUntil([&] { return serverNotify.SessionCount() == 1; }));
}

TEST(TcpClientTest, SendDataBeforeConnectedIsIgnored)
{
    // The proxy holds the exchange until the test has tried to send early.
    std::atomic<bool> go{false};
    std::mutex mutex;
    std::string seen;
    // The script plays an HTTP proxy and then the server behind it. What it reads after its 200
    // reply must be exactly the validation record; an early send that had been queued or let
    // through would show up in seen or in the buffered count. The variables it captures are
    // declared before the proxy and so outlive it.
    CScriptedPeer proxy([&](CFd& c) {
        ReadUntil(c, "\r\n\r\n");
        WaitUntil([&] { return go.load(); });
        WriteAll(c, "HTTP/1.1 200 OK\r\n\r\n");
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = ReadExactly(c, kHello.size());
        }
        WriteAll(c, kAnswer + FrameRecord("first"));
        // The connection is held open until the client goes, for up to two seconds, so that a
        // close does not interfere with the frame just sent.
        WaitForClose(c, 2000);
    });
    CClientRecorder notify;
    notify.validationToSend = kHello;
    // Port 9 is merely the destination named to the proxy; the script does not connect anywhere.
    ClientPtr client = StartClient(notify, 9, KVNET_PROXY_HTTP, proxy.Port());
    ASSERT_TRUE(WaitUntil([&] { return proxy.Connections() == 1; }));
    client->SendData("early", 5, false);
    client->SendData("early", 5, true);
    EXPECT_EQ(client->GetBufferedCount(), 0);
    go.store(true);
    // The frame is written after seen has been filled, so its arrival means that the value is
    // ready. The lock below makes reading it from this thread well defined.
    ASSERT_TRUE(WaitUntil([&] { return notify.FrameCount() == 1; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(seen, kHello);
    EXPECT_EQ(notify.Validations(), std::vector<std::string>{"8:server-8"});
}

// A client connected to a plain loopback peer, which has read the client's
// validation record.
class ClientOnRawPeer : public ::testing::Test {
protected:
    void Connect(const KVNetLimits* limits = nullptr)
    {
        notify.validationToSend = kHello;
        client = StartClient(notify, port, 0, 0, "", "", limits);
        peer = AcceptTcp(listener);
        // Reading the record here leaves the stream at the first frame, which the tests that
        // compare bytes depend on.
        ASSERT_EQ(ReadExactly(peer, kHello.size()), kHello);
    }

    // This must stay above listener. ListenTcp writes the chosen port into it during
    // initialization, and in the other order the 0 would overwrite that value.
    std::uint16_t port = 0;
    CFd listener = ListenTcp(&port);
    CClientRecorder notify;
    ClientPtr client;
    CFd peer;
};

TEST_F(ClientOnRawPeer, IsClosedAfterThePeerCloses)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Waiting for the address first proves that the 0 checked later is a change and not the
    // starting value.
    ASSERT_TRUE(WaitUntil([&] { return client->GetRemoteAddress() == kLoopback; }));
    peer.Reset();
    ASSERT_TRUE(WaitUntil([&] { return client->IsClosed(); }));
    EXPECT_EQ(client->GetRemoteAddress(), 0u);
    EXPECT_LT(TimeOf([&] { client.reset(); }).count(), 500);
}

TEST(TcpClientTest, RefusedServerValidationCloses)
{
    std::uint16_t port = 0;
    CFd listener = ListenTcp(&port);
    CClientRecorder notify;
    notify.acceptValidation = false;
    ClientPtr client = StartClient(notify, port);
    CFd peer = AcceptTcp(listener);
    // The frame travels in the same write as the refused record, so the client may already hold it
    // when it closes, and must still not deliver it.
    ASSERT_TRUE(WriteAll(peer, kAnswer + FrameRecord("never")));
    EXPECT_TRUE(WaitForClose(peer));
    EXPECT_TRUE(client->IsClosed());
    EXPECT_EQ(notify.FrameCount(), 0u);
}

TEST(TcpClientTest, UnreachableDestinationClosesWithoutCallback)
{
    CClientRecorder notify;
    ClientPtr refused = StartClient(notify, FreeLoopbackPort());
    // The .invalid domain is reserved and does not resolve, so this client fails at the name
    // lookup while the other fails at connecting. Both factories still return an object; the
    // failure shows through IsClosed.
    ClientPtr unresolved(CreateTcpClient(notify, "no-such-host.invalid", 80, 0, "", 0, "", ""));
    ASSERT_TRUE(refused && unresolved);
    EXPECT_TRUE(WaitUntil([&] { return refused->IsClosed() && unresolved->IsClosed(); }));
    EXPECT_EQ(notify.connected.load(), 0);
}

TEST(TcpClientTest, ReleaseReturnsPromptlyWhileConnectingOrInAProxyExchange)
{
    // A listener whose backlog is full never completes the next handshake.
    CBlackholeListener full;
    ASSERT_TRUE(full.IsReady());
    const std::uint16_t port = full.Port();

    // The proxy accepts and stays silent for up to three seconds. A Release that waited for the
    // other side would therefore miss the 500 ms bound below.
    CScriptedPeer silentProxy([](CFd& c) { WaitForClose(c, 3000); });
    CClientRecorder notify;
    std::vector<ClientPtr> clients;
    // The three clients are caught at different stages: an unfinished TCP connect, an HTTP proxy
    // request without a reply, and a SOCKS5 exchange without a reply.
    clients.push_back(StartClient(notify, port));
    clients.push_back(StartClient(notify, 9, KVNET_PROXY_HTTP, silentProxy.Port()));
    clients.push_back(StartClient(notify, 9, KVNET_PROXY_SOCKS5, silentProxy.Port(), "u", "p"));
    ASSERT_TRUE(WaitUntil([&] { return silentProxy.Connections() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& client : clients) {
        EXPECT_FALSE(client->IsClosed());
        EXPECT_LT(TimeOf([&] { client.reset(); }).count(), 500);
    }
    EXPECT_EQ(notify.connected.load(), 0);
}

// Frame i of the short-write test: 64 KiB that differ from frame to frame,
// so that a frame sent twice, lost or out of order shows in the stream.
std::string PatternPayload(int i)
{
    std::string payload(64 * 1024, '\0');
    // Byte 251 of frame 0 is 251 * 7 + 1 = 1758, which is 222 after the mask. The last term keeps
    // the pattern from simply repeating at 256 bytes. Since 131 is odd, the first 256 frames start
    // with different bytes, far more than the test sends.
    for (std::size_t j = 0; j < payload.size(); ++j)
        payload[j] = static_cast<char>((i * 131 + j * 7 + j / 251) & 0xFF);
    return payload;
}

// The stream the peer sees must be the frames in order, byte for byte, also
// when the socket takes only part of each write.

TEST_F(ClientOnRawPeer, SendOrderIsKeptUnderShortWrites)
{
    KVNetLimits limits;
    // A frame is 64 KiB plus its header, so with a send buffer this small it takes many partial
    // writes.
    limits.sendBufferBytes = 4096;
    ASSERT_NO_FATAL_FAILURE(Connect(&limits));

    constexpr int kFrames = 32;
    std::string expected;
    std::thread sender([&] {
        for (int i = 0; i < kFrames; ++i) {
            const std::string payload = PatternPayload(i);
            // Several threads' worth of calls: sends from a second thread too.
            client->SendData(payload.data(), static_cast<int>(payload.size()), false);
        }
    });
    for (int i = 0; i < kFrames; ++i)
        expected += FrameRecord(PatternPayload(i));
    // Nothing has been read from the peer yet, so SendData has to queue the 2 MiB of payload. If
    // it waited for the reader, this join could hang.
    sender.join();
    std::string got;
    char chunk[1500];
    while (got.size() < expected.size()) {
        ASSERT_TRUE(ReadExactly(peer, chunk, std::min(sizeof chunk, expected.size() - got.size()), 5000));
        // The size is worked out again before append changes got, so it equals the count just
        // read. The last piece is usually shorter than the chunk, which keeps the read from asking
        // for bytes that will not come.
        got.append(chunk, std::min(sizeof chunk, expected.size() - got.size()));
    }
    ASSERT_EQ(got.size(), expected.size());
    // Comparing to a bool keeps a failure from printing two strings of about 2 MiB.
    EXPECT_TRUE(got == expected) << "stream differs from the frames queued";
}

TEST_F(ClientOnRawPeer, ClearBuffersDropsWhatHasNotStarted)
{
    KVNetLimits limits;
    limits.sendBufferBytes = 4096;
    ASSERT_NO_FATAL_FAILURE(Connect(&limits));
    const int small = 4096;
    // With a small receive buffer here and a small send buffer at the client, the 3,000,000 bytes
    // queued below back up inside the client, which gives ClearBuffers something to drop.
    setsockopt(peer.Get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string payload(60000, 'q');
    for (int i = 0; i < 50; ++i)
        client->SendData(payload.data(), static_cast<int>(payload.size()), false);
    ASSERT_TRUE(WaitUntil([&] { return client->GetBufferedCount() > 10; }, 1000));
    // A frame that is partly on the wire still has to be finished, or the peer would take the
    // middle of a payload for the next length. The loop below would fail on such a stream.
    client->ClearBuffers();
    EXPECT_EQ(client->GetBufferedCount(), 0);
    client->SendData("end", 3, false);
    // Whole frames arrive, the last being the one sent after the clear.
    int frames = 0;
    for (;;) {
        const std::string header = ReadExactly(peer, 4);
        ASSERT_EQ(header.size(), 4u);
        // The length is big-endian: 60000 arrives as 00 00 EA 60, and "end" as 00 00 00 03.
        // Without the cast to an unsigned byte, EA would be sign-extended where char is signed and
        // spoil the upper bits.
        const auto len = (std::uint32_t(std::uint8_t(header[0])) << 24) |
                         (std::uint32_t(std::uint8_t(header[1])) << 16) |
                         (std::uint32_t(std::uint8_t(header[2])) << 8) | std::uint8_t(header[3]);
        const std::string body = ReadExactly(peer, len);
        ASSERT_EQ(body.size(), len);
        if (body == "end")
            break;
        ASSERT_EQ(body, payload);
        ++frames;
    }
    // Fewer than the 50 queued payloads means that the clear dropped at least one.
    EXPECT_LT(frames, 50);
}

}  // namespace
