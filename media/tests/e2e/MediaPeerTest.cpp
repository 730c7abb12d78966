// Two mediapeer processes signed in to the stand-in servers as two demo
// accounts: each runs its own local relay, live on UDP and on TCP at the
// number it reports.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "media/MediaDrops.h"
#include "nettest/Fd.h"
#include "nettest/LoopbackPort.h"
#include "PeerProcess.h"
#include "standin/StandinHarness.h"

namespace {

class MediaPeerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }
    void TearDown() override { harness.Stop(); }

    // Starts a peer as that demo account and waits for its relay; the relay's
    // port, 0 on failure.
    std::uint16_t SignIn(CPeerProcess& peer, const std::string& user)
    {
        const CDemoAccount account = CStandinHarness::Demo(user);
        if (!peer.Start({MEDIAPEER_PATH, "127.0.0.1", std::to_string(harness.NodePort()), account.username,
                         account.password, CStandinHarness::DemoDomain(), harness.VersionText()}))
            return 0;
        if (peer.WaitLine("login 0 " + std::to_string(account.uid)).empty())
            return 0;
        const std::string relay = peer.WaitLine("relay ");
        return relay.empty() ? 0 : static_cast<std::uint16_t>(std::stoul(relay.substr(6)));
    }

    // The peer's count of one drop cause.
    static std::uint64_t Drops(CPeerProcess& peer, EMediaDrop cause)
    {
        const std::size_t from = peer.LineCount();
        const std::string prefix = "drop " + std::to_string(static_cast<int>(cause)) + " ";
        peer.Send("drop " + std::to_string(static_cast<int>(cause)));
        const std::string line = peer.WaitLine(prefix, from);
        return line.empty() ? 0 : std::stoull(line.substr(prefix.size()));
    }

    static bool WaitForDrops(CPeerProcess& peer, EMediaDrop cause, std::uint64_t count)
    {
        for (int i = 0; i < 200; ++i)
            if (Drops(peer, cause) >= count)
                return true;
        return false;
    }

    static void SendUdp(std::uint16_t port, const std::string& bytes)
    {
        nettest::CFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(nettest::kLoopback);
        a.sin_port = htons(port);
        ::sendto(fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    CStandinHarness harness;
};

TEST_F(MediaPeerTest, EachSignedInPeerRunsItsOwnRelayLiveOnUdpAndTcp)
{
    CPeerProcess alice, bob;
    const std::uint16_t alicePort = SignIn(alice, "alice");
    const std::uint16_t bobPort = SignIn(bob, "bob");
    ASSERT_NE(alicePort, 0);
    ASSERT_NE(bobPort, 0);
    EXPECT_NE(alicePort, bobPort);
    alice.Send("port");
    EXPECT_EQ(alice.WaitLine("port "), "port " + std::to_string(alicePort));

    // UDP: a datagram of an unknown media type reaches alice's relay and is
    // dropped there, not at bob's.
    SendUdp(alicePort, std::string(1, '\x08'));
    EXPECT_TRUE(WaitForDrops(alice, EMediaDrop::UnknownMediaType, 1));
    EXPECT_EQ(Drops(bob, EMediaDrop::UnknownMediaType), 0u);

    // TCP on the same number: a desktop receiver naming a channel alice does
    // not hold is closed without an answer.
    nettest::CFd tcp = nettest::ConnectTcp(alicePort);
    ASSERT_TRUE(tcp);
    const std::string firstFrame("\0\0\0\x0b\0\0\0\x04\x11\x22\x33\x44", 12);
    ASSERT_TRUE(nettest::WriteAll(tcp.Get(), firstFrame));
    EXPECT_TRUE(nettest::WaitForClose(tcp.Get()));
    EXPECT_EQ(Drops(alice, EMediaDrop::TcpUnknownChannel), 1u);

    // The relays the command server named at sign-in.
    const std::size_t from = alice.LineCount();
    alice.Send("mcu");
    std::size_t end = 0;
    ASSERT_FALSE(alice.WaitLine("mcu end", from, 10000, &end).empty());
    EXPECT_FALSE(alice.WaitLine("mcu 127.", from, 100).empty());

    alice.Send("quit");
    bob.Send("quit");
    EXPECT_EQ(alice.Finish(), 0);
    EXPECT_EQ(bob.Finish(), 0);
}

}  // namespace
