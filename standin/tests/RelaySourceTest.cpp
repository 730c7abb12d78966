// Whom an endpoint takes datagrams from, when every user comes from a
// loopback address of its own: a channel's sender only from its session's
// address (and the port first heard from there), receivers from signed-in
// clients, cascades only to the set's relays, and a source that guesses
// channel ids is refused without locking out the users.
#include <gtest/gtest.h>

#include <set>

#include "RelayClientLeg.h"
#include "base/testing/WaitUntil.h"
#include "standin/StandinHarness.h"

using namespace relaytest;

namespace {

constexpr std::uint32_t kChannel = 0x5EC0DE01;
constexpr std::uint32_t kToken = 0x1111;
constexpr std::uint32_t kReceiver = 0x2222;
// Connect tail: no source relay (three addresses, port), then the user id.
const std::string kDirect = std::string(14, '\0') + Be32(1001);
const char* const kStranger = "127.0.0.77";

class RelaySources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.Start()) << harness.LastError(); }

    // Signs a demo user in from its own address; the port of its endpoint.
    std::unique_ptr<CRawClient> SignIn(const std::string& name, std::uint16_t& port)
    {
        auto client = harness.SignIn(name, CStandinHarness::Demo(name).password, nullptr, 5000,
                                     CStandinHarness::UserAddress(name));
        if (!client)
            return nullptr;
        auto item = client->WaitFor("VUD_IM", "MCU_ITEM");
        port = item ? item->GetAttribUS("port") : 0;
        return client;
    }

    // alice's audio channel at her endpoint, with a sink of bob's enabled.
    void StartCall()
    {
        alice = SignIn("alice", alicePort);
        bob = SignIn("bob", bobPort);
        ASSERT_TRUE(alice && bob);
        aliceMedia.Send(alicePort, Dg(0, 18, {kChannel, kToken}));
        auto reg = aliceMedia.WaitFor(Dg(0, 19, {kToken}));
        ASSERT_TRUE(reg);
        sender = ReadBe32(reg->bytes, 6);
        bobMedia.Send(alicePort, Dg(0, 0, {kReceiver, kChannel}, kDirect));
        auto ack = bobMedia.WaitFor(Dg(0, 1, {kReceiver}));
        ASSERT_TRUE(ack) << "a signed-in user at another address receives";
        bobMedia.Send(alicePort, Dg(0, 4, {ReadBe32(ack->bytes, 6)}));
        ASSERT_TRUE(aliceMedia.WaitFor(Dg(0, 20, {kToken})));
    }

    // A packet of alice's reaches bob.
    bool CallGoesOn()
    {
        const std::uint32_t n = ++sequence;
        aliceMedia.Send(alicePort, Dg(0, 25, {sender}, Be32(n) + "pcm"));
        while (auto d = bobMedia.Receive(2000))
            if (d->bytes.size() == 17 && d->bytes[1] == 2 && ReadBe32(d->bytes, 10) == n)
                return true;
        return false;
    }

    CStandinHarness harness{CStandinHarness::TestSettings(), CHarnessRelays::ShortTimers(60000)};
    CUdpPeer aliceMedia{CStandinHarness::UserAddress("alice").c_str()};
    CUdpPeer bobMedia{CStandinHarness::UserAddress("bob").c_str()};
    std::unique_ptr<CRawClient> alice, bob;
    std::uint16_t alicePort = 0, bobPort = 0;
    std::uint32_t sender = 0, sequence = 0;
};

}  // namespace

TEST_F(RelaySources, AStrangerNeitherRegistersNorReceivesAtAUsersEndpoint)
{
    alice = SignIn("alice", alicePort);
    ASSERT_TRUE(alice);
    // Registers first, for the channel alice is about to use, and for others.
    CUdpPeer stranger(kStranger);
    for (std::uint32_t i = 0; i < 50; ++i)
        stranger.Send(alicePort, Dg(0, 18, {kChannel + i, kToken}));
    EXPECT_FALSE(stranger.Receive(300)) << "no register taken from another address";
    EXPECT_GT(harness.Relay().Dropped("sender datagram from another address than the endpoint's client"), 0u);
    EXPECT_EQ(harness.Relay().ChannelCount(alicePort), 0u);
    StartCall();
    EXPECT_TRUE(CallGoesOn());
    // Nor a sender from alice's address at another port than her media's.
    CUdpPeer aliceOther(CStandinHarness::UserAddress("alice").c_str());
    aliceOther.Send(alicePort, Dg(0, 18, {kChannel + 100, kToken}));
    EXPECT_FALSE(aliceOther.Receive(300));
    // The stranger's connect to alice's channel, over UDP and TCP.
    stranger.Send(alicePort, Dg(0, 0, {kReceiver, kChannel}, kDirect));
    EXPECT_FALSE(stranger.Receive(300)) << "no sink for an address that is no signed-in client";
    CTcpPeer tcp;
    ASSERT_TRUE(tcp.Connect(alicePort, "127.0.0.1", 0, kStranger));
    tcp.Write(Be32(3) + Be32(22) + Be32(kChannel) + kDirect);
    EXPECT_TRUE(tcp.WaitClosed());
    EXPECT_TRUE(CallGoesOn());
}

TEST_F(RelaySources, ACascadeGoesOnlyToTheSetsRelays)
{
    StartCall();
    // A connect at bob's endpoint naming a third address as the relay that
    // holds the channel: the relay sends nothing there.
    CUdpPeer target("127.0.0.99");
    const std::string source = Be32(Ip("127.0.0.99")) + Be32(0) + Be32(0) + Be16(target.Port());
    bobMedia.Send(bobPort, Dg(0, 0, {kReceiver + 1, kChannel + 7}, source + Be32(1002)));
    EXPECT_FALSE(target.Receive(500));
    EXPECT_GT(harness.Relay().Dropped("cascade to an address that is no relay of the set"), 0u);
    EXPECT_TRUE(CallGoesOn());
}

TEST_F(RelaySources, AGuesserOfChannelIdsIsRefusedAndTheUsersAreNot)
{
    StartCall();
    CUdpPeer stranger(kStranger);
    // A signed-in user guessing ids from its own address and socket.
    CUdpPeer bobGuess(CStandinHarness::UserAddress("bob").c_str());
    for (std::uint32_t i = 0; i < 200; ++i) {
        stranger.Send(bobPort, Dg(0, 0, {kReceiver, 0x7000 + i}, kDirect));
        bobGuess.Send(alicePort, Dg(0, 0, {kReceiver, 0x7000 + i}, kDirect));
    }
    ASSERT_TRUE(WaitUntil([&] { return harness.Relay().Dropped("a source refused for guessing channels") >= 1; }));
    // Refused: even a connect to a channel that is there.
    const std::uint64_t refused = harness.Relay().Dropped("datagram of a source refused for guessing channels");
    bobGuess.Send(alicePort, Dg(0, 0, {kReceiver + 3, kChannel}, kDirect));
    EXPECT_FALSE(bobGuess.Receive(300));
    EXPECT_GT(harness.Relay().Dropped("datagram of a source refused for guessing channels"), refused);
    // bob's media socket at the same address, and alice, go on.
    EXPECT_TRUE(CallGoesOn());
    bobMedia.Send(alicePort, Dg(0, 0, {kReceiver + 4, kChannel}, kDirect));
    EXPECT_TRUE(bobMedia.WaitFor(Dg(0, 1, {kReceiver + 4})));
}

TEST_F(RelaySources, ASignedInSourceCannotTakeAnEndpointsSinks)
{
    StartCall();
    std::uint16_t malloryPort = 0;
    auto mallory = SignIn("mallory", malloryPort);
    ASSERT_TRUE(mallory);
    CUdpPeer flood(CStandinHarness::UserAddress("mallory").c_str());
    const std::uint32_t cap = CRelaySettings().maxLegsPerSource;
    std::set<std::uint32_t> answered;
    const auto take = [&](int quietMs) {
        while (auto d = flood.Receive(quietMs))
            if (d->bytes.size() >= 6 && d->bytes[1] == 1)
                answered.insert(ReadBe32(d->bytes, 2));
    };
    for (std::uint32_t i = 0; i < cap + 50; ++i) {
        flood.Send(alicePort, Dg(0, 0, {0x9000 + i, kChannel}, kDirect));
        if (i % 16 == 15)
            take(100);
    }
    take(300);
    EXPECT_EQ(answered.size(), cap);
    EXPECT_GT(harness.Relay().Dropped("cap: sinks and whiteboard sessions per source"), 0u);
    // bob, at his own address, still gets a sink, and the call goes on.
    bobMedia.Send(alicePort, Dg(0, 0, {kReceiver + 5, kChannel}, kDirect));
    EXPECT_TRUE(bobMedia.WaitFor(Dg(0, 1, {kReceiver + 5})));
    EXPECT_TRUE(CallGoesOn());
}
