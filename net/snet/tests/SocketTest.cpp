/*
 * Checks CSocket's address conversions, CNetInterface's listing of local addresses, and TCP and
 * UDP traffic over loopback. The interface tests feed a made-up address list through a static
 * provider, which their fixture clears after each test. Sockets that bind ask for port 0 and read
 * the chosen port back, so no fixed port has to be free. Receives that expect data are polled with
 * WaitUntil, because bytes just sent may not be readable yet.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <unistd.h>

#include <list>

#include "base/testing/WaitUntil.h"
#include "nettest/LoopbackPort.h"
#include "snet/NetInterface.h"
#include "snet/Socket.h"
#include "snet/SocketTCP.h"
#include "snet/SocketUDP.h"

namespace {

TEST(SocketAddress, DottedTextAndNumbersRoundTrip)
{
    struct Row {
        const char* text;
        std::uint32_t ip;
    };
    // Numbers are in host order with the first octet in the top byte: 0xC0A80102 is C0.A8.01.02,
    // so 192.168.1.2.
    const Row rows[] = {
        {"127.0.0.1", 0x7F000001},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"192.168.1.2", 0xC0A80102},
        {"10.0.0.255", 0x0A0000FF},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CSocket::GetDottedDecimal(r.ip), r.text);
        // GetIPAddress returns 0 for a name it can't resolve, so 0 can't be told from a failure
        // and is tested in one direction only.
        if (r.ip != 0) {
            EXPECT_EQ(CSocket::GetIPAddress(r.text), r.ip) << r.text;
        }
    }
}

TEST(SocketAddress, UnresolvableNamesGiveZero)
{
    EXPECT_EQ(CSocket::GetIPAddress(nullptr), 0u);
    EXPECT_EQ(CSocket::GetIPAddress(""), 0u);
    // The .invalid top-level domain is reserved and never resolves, so the result doesn't depend
    // on the network.
    EXPECT_EQ(CSocket::GetIPAddress("no-such-host.invalid"), 0u);
    EXPECT_EQ(CSocket::GetIPAddress("localhost"), 0x7F000001u);
}

TEST(SocketAddress, DottedTextsAreIndependentStrings)
{
    // Two results held at once must not share a buffer.
    std::string a = CSocket::GetDottedDecimal(0x01020304);
    std::string b = CSocket::GetDottedDecimal(0x05060708);
    EXPECT_EQ(a, "1.2.3.4");
    EXPECT_EQ(b, "5.6.7.8");
}

class NetInterfaceTest : public ::testing::Test {
protected:
    // The provider is static and would outlive the test; without this, SystemListHasNoLoopback
    // could see an injected list.
    void TearDown() override { CNetInterface::SetProvider(nullptr); }
    static std::vector<std::string> Dotted()
    {
        std::list<CNetInterface*> list;
        CNetInterface::Interfaces(list);
        std::vector<std::string> out;
        // Interfaces hands over raw pointers that the caller must delete; the text is copied out
        // first.
        for (CNetInterface* i : list) {
            out.push_back(i->GetDottedDecimal());
            delete i;
        }
        return out;
    }
};

TEST_F(NetInterfaceTest, InjectedListSkipsLoopbackAndUnspecified)
{
    CNetInterface::SetProvider([] {
        return std::vector<std::uint32_t>{0x7F000001, 0xC0A80105, 0, 0x0A000002};
    });
    EXPECT_EQ(Dotted(), (std::vector<std::string>{"192.168.1.5", "10.0.0.2"}));
    EXPECT_EQ(CSocket::GetLocalIP(), 0xC0A80105u);
}

TEST_F(NetInterfaceTest, OnlyLoopbackGivesNoInterfaceAndNoLocalIP)
{
    CNetInterface::SetProvider([] { return std::vector<std::uint32_t>{0x7F000001}; });
    EXPECT_TRUE(Dotted().empty());
    EXPECT_EQ(CSocket::GetLocalIP(), 0u);
    // Not cached: a later list is looked at.
    CNetInterface::SetProvider([] { return std::vector<std::uint32_t>{0x0A000009}; });
    EXPECT_EQ(CSocket::GetLocalIP(), 0x0A000009u);
}

TEST_F(NetInterfaceTest, SystemListHasNoLoopback)
{
    for (const std::string& d : Dotted()) {
        // rfind with position 0 can match only at the start, so this is a prefix test. An empty
        // list passes too, as on a machine with loopback only.
        EXPECT_NE(d.rfind("127.", 0), 0u) << d;
        EXPECT_NE(d, "0.0.0.0");
    }
}

TEST(NetInterface, TextIsCutAt127Characters)
{
    CNetInterface longOne(std::string(300, '9').c_str());
    EXPECT_EQ(longOne.GetDottedDecimal().size(), 127u);
    CNetInterface none(nullptr);
    EXPECT_EQ(none.GetDottedDecimal(), "");
}

TEST(SocketTCP, ReceiveReportsPeerCloseAndWouldBlock)
{
    int a, b;
    ASSERT_TRUE(nettest::TcpPair(a, b));
    CSocketTCP s;
    s.Attach(a);
    ASSERT_TRUE(s.SetNoneBlocking(true));
    char buf[16];
    // Receive differs from recv: 0 means nothing to read yet, and -1 is what a closed peer gives.
    EXPECT_EQ(s.Receive(buf, sizeof(buf)), 0);
    ASSERT_TRUE(nettest::WriteAll(b, "xyz"));
    int got = 0;
    EXPECT_TRUE(WaitUntil([&] { return (got = s.Receive(buf, sizeof(buf))) != 0; }));
    EXPECT_EQ(got, 3);
    ::close(b);
    int r = 0;
    EXPECT_TRUE(WaitUntil([&] { return (r = s.Receive(buf, sizeof(buf))) != 0; }));
    EXPECT_EQ(r, -1);
    // Sending to a closed peer fails without killing the process.
    int sent = 0;
    // The first sends after the close can still succeed, since the kernel only queues the bytes;
    // the error shows once the peer's reset has come back.
    for (int i = 0; i < 100 && sent >= 0; ++i)
        sent = s.Send("data", 4);
    EXPECT_EQ(sent, -1);
    s.Close();
    EXPECT_FALSE(s.IsValid());
}

TEST(SocketTCP, ListenConnectAcceptOnLoopback)
{
    CSocketTCP listener;
    ASSERT_TRUE(listener.Bind(nettest::kLoopback, 0));
    const std::uint16_t port = listener.GetLocalPort();
    ASSERT_NE(port, 0);
    CSocketTCP client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port, nettest::kLoopback));
    CSocketTCP accepted;
    // The kernel completes the handshake in the listen queue, so Connect can succeed on this same
    // thread before Accept is called.
    accepted.Attach(listener.Accept());
    ASSERT_TRUE(accepted.IsValid());
    EXPECT_EQ(accepted.GetRemotePort(), client.GetLocalPort());
    EXPECT_EQ(accepted.GetRemoteAddress(), nettest::kLoopback);
    EXPECT_EQ(client.GetRemotePort(), port);
    int tos = 0;
    socklen_t len = sizeof(tos);
    // The test never sets IP_TOS itself, so the value read back from the kernel comes from the
    // socket class.
    ASSERT_EQ(getsockopt(accepted.GetSocket(), IPPROTO_IP, IP_TOS, &tos, &len), 0);
    EXPECT_EQ(tos, 0xA0);
    accepted.Close();
    client.Close();
    listener.Close();
}

TEST(SocketTCP, ConnectToPortWithoutListenerFails)
{
    CSocketTCP s;
    EXPECT_FALSE(s.Connect(nettest::kLoopback, nettest::FreeLoopbackPort()));
    // A failed connect must leave no half-open state: the socket is invalid and its getters give
    // 0.
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(s.GetLocalPort(), 0);
    EXPECT_EQ(s.GetRemoteAddress(), 0u);
}

TEST(SocketUDP, DatagramsCarryTheirSender)
{
    CSocketUDP a, b;
    ASSERT_TRUE(a.Bind(nettest::kLoopback, 0, false));
    ASSERT_TRUE(b.Bind(nettest::kLoopback, 0, true));
    char buf[64];
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    EXPECT_EQ(b.ReceivedFrom(buf, sizeof(buf), ip, port), 0);
    ASSERT_TRUE(a.SendTo("hello", 5, nettest::kLoopback, b.GetLocalPort()));
    int n = 0;
    EXPECT_TRUE(WaitUntil([&] { return (n = b.ReceivedFrom(buf, sizeof(buf), ip, port)) != 0; }));
    // Has to stop the test on a mismatch, since the next check reads five bytes of buf.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(ip, nettest::kLoopback);
    EXPECT_EQ(port, a.GetLocalPort());
    a.Close();
    b.Close();
}

}  // namespace
