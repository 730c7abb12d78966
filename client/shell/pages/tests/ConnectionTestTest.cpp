/*
 * Checks CConnectionTest against real loopback sockets and against injected client factories that
 * count calls or create nothing. A test calls Start, then AwaitResult pumps the headless loop and
 * moves the driven clock until the callback appends to results, which the assertions then read.
 * Other tests cover starts that must produce no result: a tunnel proxy, a client that cannot be
 * made, and an object destroyed in mid-test. The fixture has to install its loop as the thread's
 * loop before Start and take it away again before the owner is destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FakeOwner.h"
#include "base/TestClock.h"
#include "shell/ConnectionTest.h"

namespace {

// A loopback port that accepts connections (the kernel completes the
// handshake from the backlog), or one nobody listens on.
class LoopbackPort {
public:
    // Port 0 from the zeroed address lets the kernel pick a free port, and getsockname reads the
    // choice back, so tests do not depend on a fixed number being free.
    explicit LoopbackPort(bool listening)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (listening) {
            listen(m_fd, 4);
        } else {
            // The number was read before the close, so Port() still names it although a connect
            // there finds no listener.
            close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackPort()
    {
        // -1 marks a socket the constructor has already closed, which keeps the descriptor from
        // being closed twice.
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The proxy fields keep the defaults of tagNetworkFields; tests that need a proxy set them
// afterwards.
tagNetworkFields Server(int port)
{
    tagNetworkFields f;
    f.serverIP = L"127.0.0.1";
    f.serverPort = port;
    return f;
}

class ConnectionTestFixture : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentThreadLoop(&owner.loop); }
    // Runs before the fixture's members are destroyed, so the thread does not keep a pointer to a
    // loop that is gone.
    void TearDown() override { SetCurrentThreadLoop(nullptr); }

    // Pumps the loop, moving the driven clock a timer period on whenever
    // nothing happened for a moment.
    bool AwaitResult(int ticks = 20)
    {
        for (int i = 0; i < ticks; ++i) {
            if (owner.loop.RunUntil([&] { return !results.empty(); }, 100))
                return true;
            // Reached when a round of pumping brought no result. With the default 20 rounds the
            // clock moves on by at most 20 x 1000.
            clock.Advance(1000);
        }
        return !results.empty();
    }

    // Members are built in this order, so the clock is in place before the loop inside owner and
    // outlives it.
    CTestClock clock;
    FakeOwner owner;
    std::vector<bool> results;
};

TEST_F(ConnectionTestFixture, ReachableServerConnects)
{
    LoopbackPort server(true);
    CConnectionTest test(owner.loop, [&](bool ok) { results.push_back(ok); });
    ASSERT_EQ(test.Start(Server(server.Port())), CConnectionTest::START::STARTED);
    EXPECT_TRUE(test.IsRunning());
    ASSERT_TRUE(AwaitResult());
    // Comparing the whole vector checks the value and also that the callback ran exactly once.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(test.IsRunning());
    EXPECT_EQ(CConnectionTest::ResultText(results[0]), L"连接成功");
}

TEST_F(ConnectionTestFixture, RefusedConnectionFailsOnTheNextTick)
{
    LoopbackPort closed(false);
    CConnectionTest test(owner.loop, [&](bool ok) { results.push_back(ok); });
    ASSERT_EQ(test.Start(Server(closed.Port())), CConnectionTest::START::STARTED);
    ASSERT_TRUE(AwaitResult());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(CConnectionTest::ResultText(results[0]), L"连接失败");
    // The next test may start.
    EXPECT_EQ(test.Start(Server(closed.Port())), CConnectionTest::START::STARTED);
}

TEST_F(ConnectionTestFixture, SecondStartWhileRunningDoesNothing)
{
    int created = 0;
    LoopbackPort closed(false);
    // The factory counts and then forwards to CreateTcpClient, so the connection itself is still a
    // real one.
    CConnectionTest test(
        owner.loop, [&](bool ok) { results.push_back(ok); },
        [&](ITcpClientNotify& n, const std::string& h, std::uint16_t p, int t, const std::string& ph,
            std::uint16_t pp, const std::string& u, const std::string& pw) {
            ++created;
            return CreateTcpClient(n, h, p, t, ph, pp, u, pw);
        });
    ASSERT_EQ(test.Start(Server(closed.Port())), CConnectionTest::START::STARTED);
    EXPECT_EQ(test.Start(Server(closed.Port())), CConnectionTest::START::ALREADY_RUNNING);
    // The refused second Start must return before it asks the factory for a client.
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(AwaitResult());
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(ConnectionTestFixture, TunnelIsNotReportedAsConnected)
{
    int created = 0;
    // The server does listen, so the refusal below can come from the proxy type alone.
    LoopbackPort server(true);
    CConnectionTest test(owner.loop, [&](bool ok) { results.push_back(ok); },
                         [&](ITcpClientNotify&, const std::string&, std::uint16_t, int, const std::string&,
                             std::uint16_t, const std::string&, const std::string&) -> ITcpClient* {
                             ++created;
                             return nullptr;
                         });
    tagNetworkFields f = Server(server.Port());
    f.proxyType = PROXY_HTTP_TUNNEL;
    EXPECT_EQ(test.Start(f), CConnectionTest::START::TUNNEL_UNSUPPORTED);
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(test.IsRunning());
    EXPECT_NE(CConnectionTest::TunnelText(), CConnectionTest::ResultText(true));
}

TEST_F(ConnectionTestFixture, ClientThatCannotBeMadeEndsSilently)
{
    CConnectionTest test(owner.loop, [&](bool ok) { results.push_back(ok); },
                         [](ITcpClientNotify&, const std::string&, std::uint16_t, int, const std::string&,
                            std::uint16_t, const std::string&, const std::string&) -> ITcpClient* { return nullptr; });
    EXPECT_EQ(test.Start(Server(80)), CConnectionTest::START::NOT_CREATED);
    EXPECT_FALSE(test.IsRunning());
    // Three timer periods pass, so a timer left running by the failed start would get its chance
    // to report.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(1000);
        owner.loop.RunPending();
    }
    EXPECT_TRUE(results.empty());
}

TEST_F(ConnectionTestFixture, DestroyedDuringTestReportsNothing)
{
    LoopbackPort server(true);
    {
        CConnectionTest test(owner.loop, [&](bool ok) { results.push_back(ok); });
        ASSERT_EQ(test.Start(Server(server.Port())), CConnectionTest::START::STARTED);
        // The sheet closes while the connected notice waits in the queue.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Watches the queue without running it, which leaves the notice undelivered when the inner
        // scope destroys the test object. The deadline uses the steady clock because the driven
        // one stands still here.
        while (owner.loop.PendingCount() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        EXPECT_GT(owner.loop.PendingCount(), 0u);
    }
    for (int i = 0; i < 3; ++i) {
        clock.Advance(1000);
        owner.loop.RunUntil([] { return false; }, 20);
    }
    EXPECT_TRUE(results.empty());
}

TEST_F(ConnectionTestFixture, ProxyFieldsReachTheClientOnlyForProxyTypes)
{
    struct Seen {
        int type;
        std::string proxyHost;
        std::uint16_t proxyPort;
    };
    std::vector<Seen> seen;
    // A null callback is enough, since a start whose factory returns null reports no result.
    CConnectionTest test(owner.loop, nullptr,
                         [&](ITcpClientNotify&, const std::string&, std::uint16_t, int t, const std::string& ph,
                             std::uint16_t pp, const std::string&, const std::string&) -> ITcpClient* {
                             seen.push_back({t, ph, pp});
                             return nullptr;
                         });
    tagNetworkFields f = Server(80);
    f.proxyServerIP = L"10.1.1.1";
    f.proxyPort = 3128;
    f.proxyType = PROXY_HTTP;
    test.Start(f);
    // Address and port stay filled in, so the port 0 seen by the second call shows that Start
    // drops them for this type.
    f.proxyType = PROXY_NONE;
    test.Start(f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, 1);
    EXPECT_EQ(seen[0].proxyHost, "10.1.1.1");
    EXPECT_EQ(seen[0].proxyPort, 3128);
    EXPECT_EQ(seen[1].type, 0);
    EXPECT_EQ(seen[1].proxyPort, 0);
}

}  // namespace
