/*
 * Opens a UDP endpoint on an injected list of interface addresses, with one socket per address and
 * one port for all, and checks which socket each datagram uses. The provider must be set before
 * Connect reads the list, and it is reset afterwards because it is shared by the whole process.
 * Incoming datagrams are copied under a mutex, and the tests poll those copies.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ConnectorTestUtil.h"
#include "base/testing/WaitUntil.h"
#include "snet/ManagerUDP.h"
#include "snet/NetInterface.h"
#include "snet/SocketUDP.h"

namespace {

constexpr std::uint32_t kIfaceA = 0x7F000002;  // 127.0.0.2
constexpr std::uint32_t kIfaceB = 0x7F000003;  // 127.0.0.3

struct Datagram {
    std::string data;
    SOCKET socket;
    std::uint32_t ip;
    std::uint16_t port;
};

class CTestEndpoint : public CManagerUDP {
public:
    void OnReceivedFrom(const char* data, int len, SOCKET s, std::uint32_t ip, std::uint16_t port) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back({std::string(data, static_cast<std::size_t>(len)), s, ip, port});
    }
    // Returns a copy, so a test can walk the list without the lock while more datagrams arrive.
    std::vector<Datagram> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<Datagram> received;
};

// Two injected interfaces; the loopback network answers on all of 127/8.
class ManagerUDPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The higher address comes first, so the lowest one cannot be found by taking the first
        // entry.
        CNetInterface::SetProvider([] { return std::vector<std::uint32_t>{kIfaceB, 0x7F000001, kIfaceA}; });
    }
    void TearDown() override
    {
        // One test has already released the endpoint when this runs, so a second release must do
        // no harm.
        endpoint.ReleaseConnections();
        CNetInterface::SetProvider(nullptr);
    }
    CTestEndpoint endpoint;
};

TEST_F(ManagerUDPTest, AllInterfacesShareTheSystemChosenPort)
{
    ASSERT_TRUE(endpoint.Connect(0));
    const std::uint16_t port = endpoint.GetPort();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(endpoint.IsLocalIP(kIfaceA));
    EXPECT_TRUE(endpoint.IsLocalIP(kIfaceB));
    EXPECT_FALSE(endpoint.IsLocalIP(0x7F000001));  // left out of the list
    SOCKET a = endpoint.GetSocketHandle(kIfaceA);
    SOCKET b = endpoint.GetSocketHandle(kIfaceB);
    ASSERT_NE(a, INVALID_SOCKET);
    ASSERT_NE(b, INVALID_SOCKET);
    EXPECT_NE(a, b);
    CSocketUDP wa, wb;
    wa.Attach(a);
    wb.Attach(b);
    EXPECT_EQ(wa.GetLocalPort(), port);
    EXPECT_EQ(wb.GetLocalPort(), port);
    EXPECT_EQ(wa.GetLocalAddress(), kIfaceA);
    // The endpoint owns these sockets; the wrappers borrow them and let go before they are
    // destroyed.
    wa.Detach();
    wb.Detach();
    // Not local: the socket of the lowest address.
    EXPECT_EQ(endpoint.GetSocketHandle(0x0A000001), a);
}

TEST_F(ManagerUDPTest, DatagramsArriveOnTheInterfaceTheyWereSentTo)
{
    ASSERT_TRUE(endpoint.Connect(0));
    ASSERT_TRUE(endpoint.Start());
    CSocketUDP peer;
    ASSERT_TRUE(peer.Bind(0x7F000001, 0, false));
    ASSERT_TRUE(peer.SendTo("to-a", 4, kIfaceA, endpoint.GetPort()));
    ASSERT_TRUE(peer.SendTo("to-b", 4, kIfaceB, endpoint.GetPort()));
    ASSERT_TRUE(WaitUntil([&] { return endpoint.Received().size() == 2; }));
    // Arrival order is not assumed: the payload tells which socket to expect.
    for (const Datagram& d : endpoint.Received()) {
        EXPECT_EQ(d.ip, 0x7F000001u);
        EXPECT_EQ(d.port, peer.GetLocalPort());
        EXPECT_EQ(d.socket, endpoint.GetSocketHandle(d.data == "to-a" ? kIfaceA : kIfaceB)) << d.data;
    }
    // The answer goes out from the socket the peer reached.
    CSocketUDP answer;
    answer.Attach(endpoint.GetSocketHandle(kIfaceB));
    ASSERT_TRUE(answer.SendTo("back", 4, 0x7F000001, peer.GetLocalPort()));
    answer.Detach();
    char buf[16];
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    int n = 0;
    ASSERT_TRUE(WaitUntil([&] { return (n = peer.ReceivedFrom(buf, sizeof(buf), ip, port)) > 0; }));
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "back");
    // The source address proves that the answer left through the second interface and not the
    // first.
    EXPECT_EQ(ip, kIfaceB);
    peer.Close();
}

TEST_F(ManagerUDPTest, LargestDatagramIsDeliveredWhole)
{
    ASSERT_TRUE(endpoint.Connect(0));
    ASSERT_TRUE(endpoint.Start());
    // The largest IPv4 payload: 65535 less 20 bytes of IP header and 8 of UDP header.
    std::string big(65507, '\0');
    // The pattern repeats only after 256 bytes, so lost or shifted data shows up in the
    // comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    CSocketUDP peer;
    ASSERT_TRUE(peer.Bind(0x7F000001, 0, false));
    ASSERT_TRUE(peer.SendTo(big.data(), static_cast<int>(big.size()), kIfaceA, endpoint.GetPort()));
    ASSERT_TRUE(WaitUntil([&] { return endpoint.Received().size() == 1; }));
    EXPECT_TRUE(endpoint.Received()[0].data == big);
    peer.Close();
}

TEST_F(ManagerUDPTest, FixedPortAndReleaseIsPrompt)
{
    // Borrows a port from the system and frees it again, which gives a fixed number that is very
    // likely available.
    CTestEndpoint first;
    ASSERT_TRUE(first.Connect(0));
    const std::uint16_t port = first.GetPort();
    first.ReleaseConnections();
    ASSERT_TRUE(endpoint.Connect(port));
    EXPECT_EQ(endpoint.GetPort(), port);
    ASSERT_TRUE(endpoint.Start());
    // The endpoint is receiving at this point, so the release must also end that within half a
    // second.
    EXPECT_LT(ElapsedMs([&] { endpoint.ReleaseConnections(); }), 500);
    EXPECT_EQ(endpoint.GetSocketHandle(kIfaceA), INVALID_SOCKET);
}

TEST(ManagerUDP, NoInterfaceBesidesLoopbackFailsToConnect)
{
    // Neither loopback nor the zero address counts as an interface, so nothing is left to bind.
    // This test has no fixture and resets the provider itself.
    CNetInterface::SetProvider([] { return std::vector<std::uint32_t>{0x7F000001, 0}; });
    CTestEndpoint endpoint;
    EXPECT_FALSE(endpoint.Connect(0));
    EXPECT_EQ(endpoint.GetSocketHandle(kIfaceA), INVALID_SOCKET);
    endpoint.ReleaseConnections();
    CNetInterface::SetProvider(nullptr);
}

}  // namespace
