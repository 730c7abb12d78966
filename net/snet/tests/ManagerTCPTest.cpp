/*
 * Drives a TCP manager that listens on a loopback port chosen by the system, using raw sockets and
 * the library's own client. A request is an eight-byte header, type then data length, followed by
 * the data. The manager passes the socket to COwner, which records the request and either refuses
 * it or wraps the socket in an echoing connection that sends the answer. Teardown has a fixed
 * order: the manager is released first, then the owner frees its connections, and the event loop
 * goes last.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "SNetTestUtil.h"
#include "base/TestClock.h"
#include "nettest/LoopbackPort.h"
#include "snet/Connection.h"
#include "snet/ManagerTCP.h"
#include "snet/SocketClient.h"

namespace {

// An accepted media or viewer connection: answers the handshake with the
// requested type and no data, then echoes every frame.
class CEchoConnection : public CConnection {
public:
    CEchoConnection(SOCKET s, std::uint32_t type) : CConnection(s, false)
    {
        // The answer is handed over before Register(), so it goes ahead of any echoed frame.
        const std::string answer = HandshakeRecord(type, "");
        SendHeader(answer.data(), static_cast<int>(answer.size()));
        Register();
    }

protected:
    void OnReceivedFrame(const char* data, int len) override
    {
        SetDataBuffer(Buffer(std::string(data, static_cast<std::size_t>(len))));
    }
};

class COwner : public IManagerTCPNotify {
public:
    bool OnManagerTCPNotifyValidate(SOCKET s, std::uint32_t type, void* data, int len) override
    {
        // Refused requests are recorded too, because the lists are filled before the type is
        // checked. Null data becomes an empty payload, which keeps the three lists aligned by
        // index.
        std::lock_guard<std::mutex> lock(mutex);
        types.push_back(type);
        nullData.push_back(data == nullptr);
        payloads.emplace_back(static_cast<const char*>(data), data ? static_cast<std::size_t>(len) : 0);
        if (type == kRefused)
            return false;
        connections.push_back(new CEchoConnection(s, type));
        return true;
    }
    ~COwner() override
    {
        // No lock is taken: the manager has been released by now, so no further callback adds to
        // the list. Each connection is released before it is deleted.
        for (CConnection* c : connections) {
            c->ReleaseConnections();
            delete c;
        }
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return types.size();
    }

    // None of the accepted requests in these tests uses this type.
    static constexpr std::uint32_t kRefused = 666;
    std::mutex mutex;
    std::vector<std::uint32_t> types;
    std::vector<bool> nullData;
    std::vector<std::string> payloads;
    std::vector<CConnection*> connections;
};

class ManagerTCPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here skips the test body but not TearDown, which is why TearDown
        // checks manager for null.
        ASSERT_TRUE(loop.ok);
        manager = CreateManagerTCP(0, owner);
        ASSERT_NE(manager, nullptr);
        port = manager->GetPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        if (manager)
            manager->Release();
    }

    // Declared before owner and so destroyed after it: the owner's connections still need the loop
    // while they are released.
    CLoopGuard loop;
    COwner owner;
    IManagerTCP* manager = nullptr;
    std::uint16_t port = 0;
};

TEST_F(ManagerTCPTest, TypeWithoutDataReachesTheOwnerAsNull)
{
    int fd = nettest::ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(nettest::WriteAll(fd, HandshakeRecord(7, "")));
    EXPECT_EQ(nettest::ReadExactly(fd, 8), HandshakeRecord(7, ""));
    // No wait is needed. The answer just read comes from the connection that the owner's callback
    // creates after recording the request, so the lists are already filled.
    ASSERT_EQ(owner.Count(), 1u);
    EXPECT_EQ(owner.types[0], 7u);
    EXPECT_TRUE(owner.nullData[0]);
    ASSERT_TRUE(nettest::WriteAll(fd, FrameRecord("ping")));
    EXPECT_EQ(nettest::ReadExactly(fd, 8), FrameRecord("ping"));
    ::close(fd);
}

TEST_F(ManagerTCPTest, BothSidesOfTheHandshakeOverLoopback)
{
    struct Row {
        std::uint32_t type;
        std::string data;
    };
    // The last row is one byte short of the 8000000 that the malformed-request test expects to be
    // rejected, so it covers the largest accepted length.
    const Row rows[] = {{0, ""}, {100, "node"}, {42, std::string(7999999, 'z')}};
    for (const Row& r : rows) {
        int fd = nettest::ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        struct Notify : CSocketClientNotify {
            bool OnSocketClientConnected(CSocketClient*, SOCKET s, std::uint32_t t, void*, int len) override
            {
                type = t;
                length = len;
                tcp = new CTCPClient(frames, s);
                // Set last: the test reads the plain fields above once it has seen this atomic
                // flag, so they must be written before it.
                done = true;
                return true;
            }
            void OnSocketClientFailed(CSocketClient*, std::uint32_t) override { failed = true; }
            std::atomic<bool> done{false}, failed{false};
            std::uint32_t type = 0;
            int length = -1;
            CRecordingNotify frames;
            CTCPClient* tcp = nullptr;
        } notify;
        CSocketClient* client = new CSocketClient(notify);
        // The descriptor passes to the client here and comes back through the callback as the
        // socket of the CTCPClient, so the test does not close it itself.
        ASSERT_TRUE(client->Connect(fd, r.type, r.data.data(), static_cast<int>(r.data.size())));
        ASSERT_TRUE(WaitUntil([&] { return notify.done.load() || notify.failed.load(); }, 10000));
        ASSERT_TRUE(notify.done.load());
        EXPECT_EQ(notify.type, r.type);
        // The echo connection answers with a type and no data, whatever the size of the request.
        EXPECT_EQ(notify.length, 0);
        notify.tcp->SetDataBuffer(Buffer("round trip"));
        EXPECT_TRUE(WaitUntil([&] { return notify.frames.FrameCount() == 1; }));
        // Both objects hold references into notify, so they are released before it leaves scope at
        // the end of the row.
        client->ReleaseConnections();
        notify.tcp->ReleaseConnections();
        delete notify.tcp;
        std::lock_guard<std::mutex> lock(owner.mutex);
        // Compared inside EXPECT_TRUE so that a mismatch does not print almost eight million
        // characters.
        EXPECT_TRUE(owner.payloads.back() == r.data);
    }
}

TEST_F(ManagerTCPTest, RefusedAndMalformedRequestsCloseTheSocket)
{
    struct Row {
        const char* note;
        std::string bytes;
    };
    // The second row sends a bare header, so the announced length alone must cause the close. The
    // third stops after four of the eight header bytes.
    const Row rows[] = {
        {"refused by the owner", HandshakeRecord(COwner::kRefused, "")},
        {"data length 8000000", Be32(1) + Be32(8000000)},
        {"closed mid-header", Be32(1)},
    };
    for (const Row& r : rows) {
        int fd = nettest::ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(nettest::WriteAll(fd, r.bytes));
        // Half-closing tells the manager that the rest of the header will not come, while the read
        // side stays open to observe the manager's own close.
        if (r.bytes.size() < 8)
            ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(nettest::WaitForClose(fd)) << r.note;
        ::close(fd);
    }
    // With every request of the table gone, a check must still run without trouble.
    manager->DoCheck();
}

TEST_F(ManagerTCPTest, SilentClientIsDroppedAtTheExpiry)
{
    // The clock starts at 1000 before the client connects. The check at 60000 must keep the silent
    // client and the one at 62000 must drop it, so the expiry lies between 59000 and 61000 after
    // the start.
    CTestClock clock(1000);
    int fd = nettest::ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    // Accepted: a request sent now would be read.
    WaitUntil([] { return false; }, 20);
    manager->DoCheck();
    clock.Advance(59000);
    manager->DoCheck();
    EXPECT_FALSE(nettest::WaitForClose(fd, 50));
    clock.Advance(2000);
    manager->DoCheck();
    EXPECT_TRUE(nettest::WaitForClose(fd));
    ::close(fd);
}

TEST_F(ManagerTCPTest, UnansweredConnectionsAreCapped)
{
    std::vector<int> silent;
    // Fills all places but one with clients that send nothing, so they stay pending.
    for (int i = 0; i < kManagerTCPMaxPending - 1; ++i) {
        int fd = nettest::ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    // The last free place: it answers, and then no longer counts.
    int probe = nettest::ConnectLoopback(port);
    ASSERT_TRUE(nettest::WriteAll(probe, HandshakeRecord(1, "")));
    EXPECT_EQ(nettest::ReadExactly(probe, 8), HandshakeRecord(1, ""));
    int over = nettest::ConnectLoopback(port);
    ASSERT_GE(over, 0);
    // The cap is reached again: the next one is closed at once.
    int last = nettest::ConnectLoopback(port);
    EXPECT_TRUE(nettest::WaitForClose(last));
    // The connection that took the last place is still served after the next one was turned away.
    ASSERT_TRUE(nettest::WriteAll(over, HandshakeRecord(2, "")));
    EXPECT_EQ(nettest::ReadExactly(over, 8), HandshakeRecord(2, ""));
    for (int fd : silent)
        ::close(fd);
    for (int fd : {probe, over, last})
        ::close(fd);
}

// A failed accept must leave the listener working, so that a client already waiting is served once
// descriptors are available again.
TEST_F(ManagerTCPTest, RunningOutOfDescriptorsDoesNotEndListening)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens files of its own while it checks; with the
    // descriptor limit lowered it reports faults that are not there.
    GTEST_SKIP() << "not meaningful under the sanitizers";
#endif
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The client's descriptor exists before the limit is lowered; connect()
    // needs no new one.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // Descriptors are numbered from the lowest free one: a limit at that
    // number makes the listener's accept fail with EMFILE.
    int probe = ::dup(0);
    ASSERT_GE(probe, 0);
    ::close(probe);
    // Just the soft limit is lowered, so it can be raised again without privileges. If the probe
    // got number 12, descriptors 0 to 11 remain usable and no new one fits.
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(nettest::kLoopback);
    a.sin_port = htons(port);
    // The kernel completes the connection in the listen backlog, so this succeeds without an
    // accept. The result is checked after the limit is restored, so that a failure does not leave
    // the process short of descriptors.
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // The condition is never true, which makes this a plain 30 ms pause in which the listener can
    // run into the failing accept.
    WaitUntil([] { return false; }, 30);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(nettest::WriteAll(fd, HandshakeRecord(4, "")));
    EXPECT_EQ(nettest::ReadExactly(fd, 8), HandshakeRecord(4, ""));
    ::close(fd);
}

// Creation reports a busy port by returning null, and the first manager is then released as usual.
TEST(ManagerTCP, PortInUseGivesNull)
{
    CLoopGuard loop;
    COwner owner;
    IManagerTCP* first = CreateManagerTCP(0, owner);
    ASSERT_NE(first, nullptr);
    // Another listener bound to the same port without sharing it.
    EXPECT_EQ(CreateManagerTCP(first->GetPort(), owner), nullptr);
    first->Release();
}

}  // namespace


