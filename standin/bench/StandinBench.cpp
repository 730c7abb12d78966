// Sign-ins per second and relayed messages per second (with p50/p99 latency)
// of the stand-in command server with 1000 clients connected on loopback.
// Passwords are hashed with 1000 PBKDF2 iterations here (the default setting
// is 100000, which makes each sign-in cost a hash of that size instead).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "standin/StandinHarness.h"

namespace {

constexpr int kClients = 1000;

CStandinSettings LoadSettings()
{
    // A thousand registrations from one address: its hourly limit is off.
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.registrationsPerAddress = 0;
    return settings;
}

struct CLoad {
    CStandinHarness harness{LoadSettings()};
    std::vector<std::unique_ptr<CRawClient>> clients;
    std::vector<std::uint32_t> ids;
    bool ok = false;

    CLoad()
    {
        // Each client, its server side and its relay endpoint (UDP and TCP).
        CStandinHarness::RaiseOpenFileLimit(4 * kClients + 100);
        if (!harness.Start())
            return;
        for (int i = 0; i < kClients; ++i) {
            auto client = std::make_unique<CRawClient>();
            std::string version;
            const std::string name = "bench" + std::to_string(i);
            CCmdPacket reg("VUD_IM", "REG", 0, 0);
            reg.PutAttrib("username", name);
            reg.PutAttrib("password", "pw");
            reg.PutAttrib("domain", "demo");
            if (!OpenCommandConnection(*client, harness.CommandPort(), version) || !client->SendPacket(reg) ||
                !client->SendPacket(MakeLogin(name, "pw", "demo")))
                return;
            auto login = client->WaitFor("VUD_IM", "LOGIN");
            if (!login || login->GetAttribUS("ret") != 0)
                return;
            client->Drain(0);
            ids.push_back(login->GetFromUID());
            clients.push_back(std::move(client));
        }
        ok = true;
    }
};

CLoad& Load()
{
    static CLoad load;
    return load;
}

void BM_SignIn(benchmark::State& state)
{
    CLoad& load = Load();
    if (!load.ok) {
        state.SkipWithError("the load could not be set up");
        return;
    }
    for (auto _ : state) {
        CRawClient client;
        std::string version;
        if (!OpenCommandConnection(client, load.harness.CommandPort(), version) ||
            !client.SendPacket(MakeLogin("bench0", "pw", "demo"))) {
            state.SkipWithError("sign-in failed");
            return;
        }
        auto login = client.WaitFor("VUD_IM", "LOGIN");
        if (!login || login->GetAttribUS("ret") != 0) {
            state.SkipWithError("sign-in refused");
            return;
        }
        // bench0 is now signed in on this connection; the next round kicks it out.
    }
    state.counters["signins_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RelayMessage(benchmark::State& state)
{
    CLoad& load = Load();
    if (!load.ok) {
        state.SkipWithError("the load could not be set up");
        return;
    }
    std::vector<double> latencies;
    std::size_t i = 1;  // client 0 is used by BM_SignIn
    for (auto _ : state) {
        std::size_t from = i;
        std::size_t to = i + 1 < load.clients.size() ? i + 1 : 1;
        i = to;
        CCmdPacket m("VUD_IM", "MESSAGE", load.ids[from], load.ids[to]);
        m.PutAttrib("msg", "benchmark line");
        auto start = std::chrono::steady_clock::now();
        if (!load.clients[from]->SendPacket(m) || !load.clients[to]->WaitFor("VUD_IM", "MESSAGE")) {
            state.SkipWithError("message lost");
            return;
        }
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RelayMessage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Many messages in flight: every client sends to the next, then every client
// reads its message.
void BM_RelayRound(benchmark::State& state)
{
    CLoad& load = Load();
    if (!load.ok) {
        state.SkipWithError("the load could not be set up");
        return;
    }
    const std::size_t n = load.clients.size();
    for (auto _ : state) {
        for (std::size_t k = 1; k < n; ++k) {
            CCmdPacket m("VUD_IM", "MESSAGE", load.ids[k], load.ids[k + 1 < n ? k + 1 : 1]);
            m.PutAttrib("msg", "round");
            load.clients[k]->SendPacket(m);
        }
        for (std::size_t k = 1; k < n; ++k) {
            if (!load.clients[k]->WaitFor("VUD_IM", "MESSAGE")) {
                state.SkipWithError("message lost");
                return;
            }
        }
    }
    state.counters["messages_per_s"] =
        benchmark::Counter(double(state.iterations() * (n - 1)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RelayRound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
