// One server connection over real loopback sockets and the real select loop,
// against a scripted peer that answers the handshake as a test needs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CmdPacket.h"
#include "base/DataPacket.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "nettest/BlackholeListener.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "snet/IOEventManager.h"
#include "ClientTCP.h"

namespace {

using Peer = nettest::CScriptedPeer;

// Most significant byte first, whatever the machine's own order: 100 becomes 00 00 00 64. The
// casts keep the low eight bits of each shifted value.
std::string BE32(std::uint32_t v)
{
    std::string s(4, '\0');
    s[0] = static_cast<char>(v >> 24);
    s[1] = static_cast<char>(v >> 16);
    s[2] = static_cast<char>(v >> 8);
    s[3] = static_cast<char>(v);
    return s;
}

// A handshake message: type, data length, data. Without data it is 8 bytes long, which is why the
// peers' scripts start with Expect(8).
std::string Header(std::uint32_t type, const std::string& data = std::string())
{
    return BE32(type) + BE32(static_cast<std::uint32_t>(data.size())) + data;
}

// The length counts the payload without its own four bytes, so "ab" becomes 00 00 00 02 61 62.
std::string Frame(const std::string& payload)
{
    return BE32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// Serialised by the packet writer rather than by hand. The length is passed explicitly, so a zero
// byte in the data would not cut the string short.
std::string VersionData(const std::string& version)
{
    CDataOutPacket out;
    out << version;
    return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<std::size_t>(out.GetLength()));
}

// Records what the connection reports. The callbacks arrive while the test thread is polling, so
// the lists are guarded by the mutex and the flag and counter are atomic. It must outlive the
// client that holds it.
class Owner : public CClientTCPNotify {
public:
    // The data is stored before the verdict is returned, so a test can see what was offered even
    // when it is refused.
    bool OnHandshakeData(const char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        handshakeData.emplace_back(data, static_cast<std::size_t>(len));
        return accept;
    }
    void OnConnected() override { ++connected; }
    void OnReceived(const char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    // Returns a copy made under the lock, so the test can compare it while further frames arrive.
    std::vector<std::string> Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    std::vector<std::string> HandshakeData()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handshakeData;
    }

    // Set this before Connect, because the handshake may ask for it at any moment afterwards.
    std::atomic<bool> accept{true};
    std::atomic<int> connected{0};

private:
    std::mutex mutex;
    std::vector<std::string> frames;
    std::vector<std::string> handshakeData;
};

// Listens on every address of this machine, 0.0.0.0 among them: where a
// connection to address 0 would land.
class CAnyAddressListener {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname reads back. The port
    // is stored only when all three calls succeed, so Port() returning 0 means the listener is not
    // ready.
    CAnyAddressListener()
    {
        m_fd = nettest::CFd(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t len = sizeof(a);
        if (::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(m_fd.Get(), 8) == 0 &&
            ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    std::uint16_t Port() const { return m_port; }
    // Whether anything connected within the time.
    bool SawAConnection(int timeoutMs) const { return static_cast<bool>(nettest::AcceptTcp(m_fd, timeoutMs)); }

private:
    nettest::CFd m_fd;
    std::uint16_t m_port = 0;
};

// A name service whose answer the test gives when it likes; it outlives the
// connection that asked it, as a real slow lookup does.
struct CSlowNames {
    // Guards answered, asked and ip, which the lookup and the test thread share.
    std::mutex lock;
    std::condition_variable cv;
    bool answered = false;
    int asked = 0;
    std::uint32_t ip = 0;

    // The address is set before the flag under one lock, so a woken lookup reads the right one.
    // The answer stays: a later lookup returns without waiting.
    void Answer(std::uint32_t value)
    {
        std::lock_guard<std::mutex> g(lock);
        ip = value;
        answered = true;
        cv.notify_all();
    }
    int Asked()
    {
        std::lock_guard<std::mutex> g(lock);
        return asked;
    }
    // The function owns a share of the names object, so a lookup still blocked after the client's
    // release has valid memory to wake up in. An answer of 0 stands for a name that does not
    // resolve.
    static CClientTCP::HostResolver Resolver(const std::shared_ptr<CSlowNames>& names)
    {
        return [names](const std::string&) {
            std::unique_lock<std::mutex> g(names->lock);
            // Counted before the wait, so Asked() == 1 tells a test that the lookup has begun and
            // its answer is still open.
            ++names->asked;
            // The condition covers an answer given before the wait starts as well as a wakeup
            // without one.
            names->cv.wait(g, [&] { return names->answered; });
            return names->ip;
        };
    }
};

// Gives each test its own event manager instance and releases the client left over at the end. The
// client goes first, while the manager and the owner still exist. A test that releases the client
// itself must set the pointer to null, or it would be released twice.
class ClientTCPTest : public ::testing::Test {
protected:
    ClientTCPTest() { EXPECT_TRUE(CIOEventManager::CreateInstance()); }
    ~ClientTCPTest() override
    {
        if (client)
            client->Release();
        CIOEventManager::FreeInstance();
    }

    // A true result means that connecting has started; success or failure shows later through the
    // owner or IsFailed.
    void Connect(std::uint16_t port, std::uint32_t type = 0)
    {
        client = new CClientTCP(owner, type);
        ASSERT_TRUE(client->Connect("127.0.0.1", port, 0, "", 0, "", ""));
    }

    Owner owner;
    CClientTCP* client = nullptr;
};

TEST_F(ClientTCPTest, AnswerWithoutDataIsAcceptedWithoutTheOwnersCheck)
{
    Peer peer({Peer::Expect(8), Peer::Send(Header(0)), Peer::Hold()});
    Connect(peer.Port());
    ASSERT_TRUE(WaitUntil([&] { return owner.connected == 1; }));
    EXPECT_TRUE(owner.HandshakeData().empty());
    // The client's whole handshake is its type and a zero length, so the peer has received exactly
    // these 8 bytes.
    EXPECT_EQ(peer.Received(), Header(0));
    EXPECT_FALSE(client->IsFailed());
    EXPECT_EQ(client->GetLocalAddress(), 0x7F000001u);
}

// Each round has its own owner, peer and client, so the first verdict cannot affect the second.
TEST_F(ClientTCPTest, AnswerDataGoesToTheOwnerWhoMayRefuseIt)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        Owner host;
        host.accept = accept;
        Peer peer({Peer::Expect(8), Peer::Send(Header(0, VersionData("2.0.1"))), Peer::Hold()});
        CClientTCP* c = new CClientTCP(host, 0);
        ASSERT_TRUE(c->Connect("127.0.0.1", peer.Port(), 0, "", 0, "", ""));
        // The data is recorded before the verdict takes effect, so the outcome needs a second wait
        // below.
        ASSERT_TRUE(WaitUntil([&] { return !host.HandshakeData().empty(); }));
        EXPECT_EQ(host.HandshakeData(), std::vector<std::string>{VersionData("2.0.1")});
        if (accept) {
            ASSERT_TRUE(WaitUntil([&] { return host.connected == 1; }));
            EXPECT_FALSE(c->IsFailed());
        } else {
            ASSERT_TRUE(WaitUntil([&] { return c->IsFailed(); }));
            // The refused socket is closed at once.
            EXPECT_TRUE(WaitUntil([&] { return peer.ClosedByOtherSide() == 1; }));
            EXPECT_EQ(host.connected, 0);
        }
        c->Release();
    }
}

// The client asks with type 0 and is answered with type 1. The answer has no data, so the refusal
// comes from the type and not from the owner.
TEST_F(ClientTCPTest, AnswerOfAnotherTypeFailsAndClosesTheSocket)
{
    Peer peer({Peer::Expect(8), Peer::Send(Header(1)), Peer::Hold()});
    Connect(peer.Port(), 0);
    ASSERT_TRUE(WaitUntil([&] { return client->IsFailed(); }));
    EXPECT_TRUE(WaitUntil([&] { return peer.ClosedByOtherSide() == 1; }));
    EXPECT_EQ(owner.connected, 0);
}

// The payloads are 1, 0, 2 and 3 bytes long, in the order "x", "ab", empty, "cde". That "cde"
// arrives whole shows that a dropped frame is still consumed in full and the stream stays in step.
TEST_F(ClientTCPTest, FramesOfOneByteNeverReachTheOwner)
{
    Peer peer({Peer::Expect(8), Peer::Send(Header(100)), Peer::Send(Frame("x") + Frame("ab") + Frame("") + Frame("cde")),
               Peer::Hold()});
    Connect(peer.Port(), 100);
    ASSERT_TRUE(WaitUntil([&] { return owner.Frames().size() == 2; }));
    EXPECT_EQ(owner.Frames(), (std::vector<std::string>{"ab", "cde"}));
}

// WaitRelease keeps the answer back until "early" has been sent on an open but unaccepted
// connection. The peer then gets 8 handshake bytes and 4 + 5 for "later", 17 in all; a queued
// "early" would show up in that comparison.
TEST_F(ClientTCPTest, SendBeforeTheHandshakeIsAcceptedIsDroppedNotQueued)
{
    Peer peer({Peer::Expect(8), Peer::WaitRelease(), Peer::Send(Header(0)), Peer::Expect(4 + 5), Peer::Hold()});
    Connect(peer.Port());
    ASSERT_TRUE(WaitUntil([&] { return peer.Connections() == 1; }));
    client->Send("early", 5);
    peer.Release();
    ASSERT_TRUE(WaitUntil([&] { return owner.connected == 1; }));
    client->Send("later", 5);
    ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() == 8 + 9; }));
    EXPECT_EQ(peer.Received(), Header(0) + Frame("later"));
}

// The handshake succeeds first, so connected stays 1: a later failure does not take the earlier
// report back.
TEST_F(ClientTCPTest, ClosedConnectionFails)
{
    Peer peer({Peer::Expect(8), Peer::Send(Header(0)), Peer::Close()});
    Connect(peer.Port());
    ASSERT_TRUE(WaitUntil([&] { return client->IsFailed(); }));
    EXPECT_EQ(owner.connected, 1);
}

// The test clock stands in for the minute: 59 seconds are not enough, 61 are.
TEST_F(ClientTCPTest, HandshakeWithoutAnswerExpiresAfterSixtySeconds)
{
    CTestClock clock;
    Peer peer({Peer::Expect(8), Peer::Hold()});
    Connect(peer.Port());
    // The clock may move only after the client's header has arrived, so that the wait for the
    // answer is what expires.
    ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() == 8; }));
    clock.Advance(59000);
    EXPECT_FALSE(client->IsFailed());
    clock.Advance(2000);
    EXPECT_TRUE(client->IsFailed());
    // Released here because the clock and the peer are destroyed before the fixture's destructor
    // runs.
    client->Release();
    client = nullptr;
}

// The listener's full queue keeps the connection from completing, so the client is released in the
// middle of connecting and must not wait for the attempt to end.
TEST_F(ClientTCPTest, StillConnectingIsNotFailedAndReleaseIsPrompt)
{
    nettest::CBlackholeListener blackhole;
    if (!blackhole.IsReady())
        GTEST_SKIP() << "this system does not let a listen queue fill up";
    Connect(blackhole.Port());
    std::this_thread::yield();
    EXPECT_FALSE(client->IsFailed());
    const auto start = std::chrono::steady_clock::now();
    client->Release();
    client = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// The proxy types used in these tests are 0 for none, 1 for HTTP and 2 for SOCKS5. With 3, Connect
// returns false, and an attempt that was not started does not count as failed.
TEST_F(ClientTCPTest, UnknownProxyTypeStartsNothing)
{
    client = new CClientTCP(owner, 0);
    EXPECT_FALSE(client->Connect("127.0.0.1", 1, 3, "127.0.0.1", 8080, "", ""));
    EXPECT_FALSE(client->IsFailed());
}

TEST_F(ClientTCPTest, ANameThatDoesNotResolveFailsAtOnceAndConnectsNowhere)
{
    // Directly and through either proxy: neither the server's port on every
    // address nor the proxy sees a connection, so no CONNECT line or SOCKS5
    // request names address 0.
    CAnyAddressListener any;
    ASSERT_NE(any.Port(), 0);
    struct Row {
        const char* name;
        int proxyType;
    };
    // Server and proxy share one port, so a single listener notices a connection to either. Names
    // under .invalid are reserved and do not resolve.
    for (const Row& row : {Row{"direct", 0}, Row{"HTTP proxy", 1}, Row{"SOCKS5 proxy", 2}}) {
        SCOPED_TRACE(row.name);
        Owner host;
        auto* c = new CClientTCP(host, 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(c->Connect("no-such-server.invalid", any.Port(), row.proxyType, "127.0.0.1", any.Port(), "u", "p"));
        // This wait is longer than the 20 seconds allowed below, so a slow failure is reported as
        // too slow and not as missing.
        ASSERT_TRUE(WaitUntil([&] { return c->IsFailed(); }, 30000));
        // The name service's own answer time, not the connector's minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_FALSE(any.SawAConnection(300));
        c->Release();
    }
}

// The server's address is valid here and only the proxy's name is not, so a fallback to a direct
// connection would reach the listener.
TEST_F(ClientTCPTest, AProxyNameThatDoesNotResolveFailsWithoutReachingTheServer)
{
    CAnyAddressListener server;
    ASSERT_NE(server.Port(), 0);
    for (int proxyType : {1, 2}) {
        SCOPED_TRACE(proxyType);
        Owner host;
        auto* c = new CClientTCP(host, 0);
        ASSERT_TRUE(c->Connect("127.0.0.1", server.Port(), proxyType, "no-such-proxy.invalid", server.Port(), "", ""));
        ASSERT_TRUE(WaitUntil([&] { return c->IsFailed(); }, 30000));
        EXPECT_FALSE(server.SawAConnection(300));
        c->Release();
    }
}

TEST_F(ClientTCPTest, AResolvedNameIsConnectedToWhenItsAnswerComes)
{
    Peer peer({Peer::Expect(8), Peer::Send(Header(0)), Peer::Hold()});
    auto names = std::make_shared<CSlowNames>();
    client = new CClientTCP(owner, 0, CSlowNames::Resolver(names));
    ASSERT_TRUE(client->Connect("server.example", peer.Port(), 0, "", 0, "", ""));
    ASSERT_TRUE(WaitUntil([&] { return names->Asked() == 1; }));
    EXPECT_FALSE(client->IsFailed());
    // While the lookup is blocked there is no address yet, so the peer must not have seen a
    // connection.
    EXPECT_EQ(peer.Connections(), 0);
    names->Answer(nettest::kLoopback);
    ASSERT_TRUE(WaitUntil([&] { return owner.connected == 1; }));
    EXPECT_FALSE(client->IsFailed());
}

TEST_F(ClientTCPTest, ReleaseDuringASlowLookupIsPromptAndTheLateAnswerConnectsNothing)
{
    CAnyAddressListener any;
    ASSERT_NE(any.Port(), 0);
    auto names = std::make_shared<CSlowNames>();
    client = new CClientTCP(owner, 0, CSlowNames::Resolver(names));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client->Connect("slow.example", any.Port(), 0, "", 0, "", ""));
    // Connect does not wait for the name service either.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ASSERT_TRUE(WaitUntil([&] { return names->Asked() == 1; }));
    const auto releasing = std::chrono::steady_clock::now();
    client->Release();
    client = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - releasing, std::chrono::seconds(1));
    // The late answer names the address the listener is on, so a connection made after the release
    // would be seen. It also lets the blocked lookup finish.
    names->Answer(nettest::kLoopback);
    EXPECT_FALSE(any.SawAConnection(500));
}

TEST_F(ClientTCPTest, ALookupThatNeverEndsFailsWithTheConnectorsMinute)
{
    CTestClock clock;
    auto names = std::make_shared<CSlowNames>();
    client = new CClientTCP(owner, 0, CSlowNames::Resolver(names));
    ASSERT_TRUE(client->Connect("stuck.example", 1, 0, "", 0, "", ""));
    ASSERT_TRUE(WaitUntil([&] { return names->Asked() == 1; }));
    clock.Advance(59000);
    // The wait is expected to run out: its 300 ms of real time give the connector a chance to fail
    // too early at 59 seconds. Two more seconds take the clock past the minute.
    EXPECT_FALSE(WaitUntil([&] { return client->IsFailed(); }, 300));
    clock.Advance(2000);
    EXPECT_TRUE(WaitUntil([&] { return client->IsFailed(); }));
    client->Release();
    client = nullptr;
    // Ends the lookup that is still blocked after the client is gone.
    names->Answer(0);
}

}  // namespace
