// A thousand clients signed in at once on loopback, each sending a message to
// the next; every message arrives. The run time is bounded by the test's
// own limits (registration and sign-in use a low hash cost).
#include <gtest/gtest.h>

#include <chrono>

#include "standin/StandinHarness.h"

namespace {

constexpr int kClients = 1000;

TEST(ManyClients, ThousandSignedInExchangeMessagesWithoutLoss)
{
    // Each client and its server side take a descriptor in this process,
    // and each signed-in user two more: its relay endpoint's UDP socket and
    // TCP listener.
    constexpr int kDescriptors = 4 * kClients + 100;
    if (!CStandinHarness::RaiseOpenFileLimit(kDescriptors))
        GTEST_SKIP() << "the hard limit of open files is below " << kDescriptors;
    // A thousand registrations from one address: its hourly limit is off.
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.registrationsPerAddress = 0;
    CStandinHarness harness(settings);
    ASSERT_TRUE(harness.Start()) << harness.LastError();
    auto started = std::chrono::steady_clock::now();

    std::vector<std::unique_ptr<CRawClient>> clients;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < kClients; ++i) {
        auto client = std::make_unique<CRawClient>();
        std::string version;
        ASSERT_TRUE(OpenCommandConnection(*client, harness.CommandPort(), version)) << i;
        const std::string name = "load" + std::to_string(i);
        CCmdPacket reg("VUD_IM", "REG", 0, 0);
        reg.PutAttrib("username", name);
        reg.PutAttrib("password", "pw-" + name);
        reg.PutAttrib("domain", "demo");
        ASSERT_TRUE(client->SendPacket(reg));
        ASSERT_TRUE(client->SendPacket(MakeLogin(name, "pw-" + name, "demo")));
        auto reply = client->WaitFor("VUD_IM", "REG");
        ASSERT_TRUE(reply && reply->GetAttrib("ret") == "ok") << i;
        auto login = client->WaitFor("VUD_IM", "LOGIN");
        ASSERT_TRUE(login && login->GetAttribUS("ret") == 0) << i;
        ids.push_back(login->GetFromUID());
        clients.push_back(std::move(client));
    }
    ASSERT_EQ(harness.Server().SignedInCount(), static_cast<std::size_t>(kClients));
    ASSERT_EQ(harness.Relay().EndpointCount(), static_cast<std::size_t>(kClients));

    for (int i = 0; i < kClients; ++i) {
        CCmdPacket m("VUD_IM", "MESSAGE", ids[i], ids[(i + 1) % kClients]);
        m.PutAttrib("msg", "n" + std::to_string(i));
        ASSERT_TRUE(clients[i]->SendPacket(m));
    }
    for (int i = 0; i < kClients; ++i) {
        int from = (i + kClients - 1) % kClients;
        auto got = clients[i]->WaitFor("VUD_IM", "MESSAGE", 10000);
        ASSERT_TRUE(got) << "client " << i << " lost its message";
        EXPECT_EQ(got->GetFromUID(), ids[from]);
        EXPECT_EQ(got->GetAttrib("msg"), "n" + std::to_string(from));
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 60.0);
    RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace
