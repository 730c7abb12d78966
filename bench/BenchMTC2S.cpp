// The server client against the stand-in servers on loopback, in one
// process: how fast 200 server clients sign in, how many messages per second
// they carry between them, and the round trip of one message to oneself
// through the command server. Accounts are registered once with the
// stand-in's test hash cost (1000 PBKDF2 iterations), which sign-ins pay
// again.
//
// The benchmark thread is the clients' user-interface thread: its headless
// loop delivers their notifications.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "standin/StandinHarness.h"

namespace {

constexpr int kClients = 200;
const char kPassword[] = "bench-pass";

// One server client and what the benchmark watches of it.
class BenchHost final : public CKVMTC2SNotifyBase {
public:
    BenchHost(const std::string& user, std::uint16_t nodePort, const std::string& version)
        : m_user(user), m_nodePort(nodePort), m_version(version)
    {
    }
    ~BenchHost()
    {
        if (client)
            client->Release();
    }

    bool Start()
    {
        client = CreateKVClient(*this);
        return client && client->Connect("127.0.0.1", m_nodePort, 0, "", 0, "", "");
    }
    void Stop()
    {
        if (client)
            client->Release();
        client = nullptr;
        signedIn = false;
        connected = false;
    }

    void OnConnected() override
    {
        connected = true;
        if (registering) {
            tagUserInfo info;
            info.username = m_user;
            info.password = kPassword;
            info.domain = CStandinHarness::DemoDomain();
            client->Register(info);
        } else {
            client->Login(m_user, kPassword, CStandinHarness::DemoDomain(), m_version, "");
        }
    }
    void OnDisconnected(int) override { ended = true; }
    void OnRegister(const std::string& ret) override { registered = ret == "ok" || ret == "exist"; }
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override
    {
        if (ret == 0) {
            uid = fromuid;
            signedIn = true;
        }
    }
    void OnMessage(std::uint32_t, CCmdPacket&) override { ++received; }

    IKVMTC2S* client = nullptr;
    bool registering = false;
    bool connected = false;
    bool registered = false;
    bool signedIn = false;
    bool ended = false;
    std::uint32_t uid = 0;
    std::uint64_t received = 0;

private:
    std::string m_user;
    std::uint16_t m_nodePort;
    std::string m_version;
};

// The stand-in servers and the registered accounts, made once per run.
struct World {
    CHeadlessLoop loop;
    CStandinHarness harness;
    std::vector<std::unique_ptr<BenchHost>> hosts;
    bool ready = false;

    World()
    {
        SetCurrentThreadLoop(&loop);
        if (!harness.Start())
            return;
        for (int i = 0; i < kClients; ++i)
            hosts.push_back(std::make_unique<BenchHost>("bench" + std::to_string(i), harness.NodePort(),
                                                        harness.VersionText()));
        for (auto& h : hosts) {
            h->registering = true;
            if (!h->Start())
                return;
        }
        const bool done = loop.RunUntil(
            [&] {
                for (auto& h : hosts)
                    if (!h->registered)
                        return false;
                return true;
            },
            60000);
        for (auto& h : hosts) {
            h->Stop();
            h->registering = false;
        }
        ready = done;
    }
    ~World()
    {
        hosts.clear();
        harness.Stop();
        SetCurrentThreadLoop(nullptr);
    }

    bool SignInAll()
    {
        for (auto& h : hosts)
            if (!h->Start())
                return false;
        return loop.RunUntil(
            [&] {
                for (auto& h : hosts)
                    if (!h->signedIn)
                        return false;
                return true;
            },
            60000);
    }
    void StopAll()
    {
        for (auto& h : hosts)
            h->Stop();
    }
};

std::unique_ptr<World> g_world;

World& TheWorld()
{
    if (!g_world)
        g_world = std::make_unique<World>();
    return *g_world;
}

void BM_SignIn200(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.ready) {
        state.SkipWithError("the stand-in servers or the accounts could not be set up");
        return;
    }
    for (auto _ : state) {
        if (!w.SignInAll()) {
            state.SkipWithError("not every client signed in");
            break;
        }
        state.PauseTiming();
        w.StopAll();
        state.ResumeTiming();
    }
    state.counters["signins/s"] =
        benchmark::Counter(static_cast<double>(kClients) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SignIn200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every client sends a batch to its partner (clients paired 0-1, 2-3, ...);
// an iteration ends when every message has arrived.
void BM_Messages200(benchmark::State& state)
{
    World& w = TheWorld();
    const int batch = static_cast<int>(state.range(0));
    if (!w.ready || !w.SignInAll()) {
        state.SkipWithError("not every client signed in");
        return;
    }
    std::uint64_t expected = 0;
    for (auto& h : w.hosts)
        expected += h->received;
    for (auto _ : state) {
        for (int i = 0; i < kClients; ++i) {
            BenchHost& from = *w.hosts[i];
            const std::uint32_t to = w.hosts[i ^ 1]->uid;
            for (int m = 0; m < batch; ++m) {
                CCmdPacket packet;
                packet.PutAttrib("text", "message " + std::to_string(m));
                from.client->SendMessage(to, packet);
            }
        }
        expected += static_cast<std::uint64_t>(kClients) * batch;
        const bool all = w.loop.RunUntil(
            [&] {
                std::uint64_t got = 0;
                for (auto& h : w.hosts)
                    got += h->received;
                return got >= expected;
            },
            60000);
        if (!all) {
            state.SkipWithError("messages were lost");
            break;
        }
    }
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(kClients) * batch * state.iterations(),
                                                      benchmark::Counter::kIsRate);
    w.StopAll();
}
BENCHMARK(BM_Messages200)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message to oneself, out to the server and back, by one signed-in
// client among the 200.
void BM_MessageRoundTrip(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.ready || !w.SignInAll()) {
        state.SkipWithError("not every client signed in");
        return;
    }
    BenchHost& alice = *w.hosts[0];
    for (auto _ : state) {
        const std::uint64_t before = alice.received;
        CCmdPacket packet;
        packet.PutAttrib("text", "ping");
        alice.client->SendMessage(alice.uid, packet);
        if (!w.loop.RunUntil([&] { return alice.received > before; }, 5000)) {
            state.SkipWithError("the message did not come back");
            break;
        }
    }
    w.StopAll();
}
BENCHMARK(BM_MessageRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The clients and servers end before main returns, while every library they
// use is still whole.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_world.reset();
    benchmark::Shutdown();
    return 0;
}
