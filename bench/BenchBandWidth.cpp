// bench_bandwidth: the bandwidth test's averages against the stand-in
// relay's own count of the bytes over the same interval, paced at 10 and
// 100 Mbit/s and unpaced (at most 3 % apart), with iperf3 over loopback in
// the same run for reference; and a weather fetch of the stand-in page
// against curl's fetch of the same page (at most 3 times as long).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bandwidth/BandWidthThread.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "nettest/ChildProcess.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"
#include "standin/StandinWeatherPage.h"
#include "weather/WeatherThread.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Starts true and can only turn false: Verdict ands each outcome in, so one miss decides the final
// line and the exit status however many later checks pass.
bool g_ok = true;

void Verdict(const char* what, bool pass)
{
    std::printf("%s: %s\n", what, pass ? "PASS" : "FAIL");
    g_ok = g_ok && pass;
}

// One direction; the average and the relay's rate between the verification
// and the end as the window sees them.
void Direction(CStandinRelay& relay, std::uint16_t port, int mode, const char* pace)
{
    // Declared ahead of the token and the thread, so it is destroyed after both of them.
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    CLoopToken token(loop);
    std::uint64_t average = 0;
    std::uint64_t fromBytes = 0;
    std::uint64_t toBytes = 0;
    Clock::time_point from;
    Clock::time_point to;
    // Set on success and on either failure, so a refused connection ends the wait at once. In the
    // failure cases average stays 0, which is enough to fail the verdict below.
    bool done = false;
    CBandWidthThread thread(token, [&](int stage, std::uint64_t value) {
        if (stage == kBandWidthVerified) {
            // The relay's counter is read at both ends and subtracted, because the upstream and
            // downstream runs share one port and bytes from before the verification must not
            // count.
            fromBytes = relay.BandwidthBytes(port, mode == kBandWidthDownstream);
            from = Clock::now();
        } else if (stage == kBandWidthFinished) {
            toBytes = relay.BandwidthBytes(port, mode == kBandWidthDownstream);
            to = Clock::now();
            average = value;
            done = true;
        } else if (stage == kBandWidthConnectFailed || stage == kBandWidthVerifyFailed) {
            done = true;
        }
    });
    thread.Start("127.0.0.1", port, mode);
    WaitUntil(
        loop, [&] { return done; }, 60000);
    thread.Stop();
    // Bytes times 8 over seconds gives bits per second, the unit of the test's own average:
    // 3,750,000 bytes in 3 s are 10,000,000 bit/s.
    const double counted = static_cast<double>(toBytes - fromBytes) * 8 / Seconds(from, to);
    // Signed, relative to the relay's count: 10.2 against 10 Mbit/s is +2 and passes, 9.6 is -4
    // and fails. If the test never got as far as the verification, both times are equal and the
    // division yields NaN; the comparison is then false and 100 is taken.
    const double apart = counted > 0 ? (static_cast<double>(average) - counted) / counted * 100 : 100;
    std::printf("%-9s %-10s test %10.2f Mbit/s  relay %10.2f Mbit/s  apart %+6.2f %%\n", pace,
                mode == kBandWidthUpstream ? "upstream" : "downstream", static_cast<double>(average) / 1e6,
                counted / 1e6, apart);
    const std::string what = std::string(pace) + (mode == kBandWidthUpstream ? " upstream" : " downstream") +
                             " within 3 % of the relay's count";
    Verdict(what.c_str(), average > 0 && std::abs(apart) <= 3);
}

// Purely informative: no path here calls Verdict, so a missing or failing iperf3 leaves the exit
// status alone.
void Iperf()
{
    if (!nettest::HaveProgram("iperf3")) {
        std::printf("iperf3: not installed (reference only)\n");
        return;
    }
    nettest::CTempDir dir;
    const std::uint16_t port = nettest::FreeLoopbackPort();
    // Declared after dir, so it is destroyed before the directory that holds its log.
    nettest::CChildProcess server;
    // Not one-off (-1): the listener check below is a connection of its own.
    server.Start({"iperf3", "-s", "-B", "127.0.0.1", "-p", std::to_string(port)}, dir.File("server.log"));
    nettest::WaitForListener(port);
    const std::string out = dir.File("client.json");
    nettest::RunToEnd({"iperf3", "-c", "127.0.0.1", "-p", std::to_string(port), "-t", "3", "-J"}, out);
    std::FILE* f = std::fopen(out.c_str(), "rb");
    std::string json;
    if (f != nullptr) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            json.append(buf, n);
        std::fclose(f);
    }
    const auto at = json.find("\"sum_received\"");
    // The same key also occurs in the per-interval entries and the sender's sum, so the search
    // starts at the receiver's sum. If that is missing, npos is passed on and the one check below
    // covers both cases, an empty or unopened file included.
    const auto bits = at == std::string::npos ? std::string::npos : json.find("\"bits_per_second\":", at);
    if (bits == std::string::npos) {
        std::printf("iperf3: no result (reference only)\n");
        return;
    }
    // 18 is the length of the searched key with its quotes and colon; atof skips the blanks after
    // it and stops at the comma.
    std::printf("iperf3 loopback reference: %.2f Mbit/s\n", std::atof(json.c_str() + bits + 18) / 1e6);
}

void Weather()
{
    CStandinWeatherPage page;
    std::string error;
    if (!page.Start("127.0.0.1", 0, false, error)) {
        Verdict("weather page started", false);
        return;
    }
    // The page was started on port 0, so the port actually in use has to be asked for.
    const std::string server = "http://127.0.0.1:" + std::to_string(page.Port());
    const int runs = 20;
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    CLoopToken token(loop);
    int fetched = 0;
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        bool done = false;
        // A new thread object for each fetch, so its creation and Stop are part of the measured
        // time, just as starting a process is part of curl's.
        CWeatherThread thread(server, token, [&] { done = true; });
        // The city name in GBK, the same four bytes that curl's address carries percent-encoded.
        thread.Start("\xb1\xb1\xbe\xa9");  // 北京
        WaitUntil(
            loop, [&] { return done; }, 30000);
        fetched += thread.TakeResult().has_value() ? 1 : 0;
        thread.Stop();
    }
    const double ours = Seconds(start, Clock::now()) / runs;
    nettest::CTempDir dir;
    const auto curlStart = Clock::now();
    int curled = 0;
    for (int i = 0; i < runs; ++i)
        curled += nettest::RunToEnd(
                      {"curl", "-s", "-o", dir.File("page.html"), server + "/mapanel/index1.php?city=%B1%B1%BE%A9"},
                      dir.File("curl.log")) == 0;
    const double curl = Seconds(curlStart, Clock::now()) / runs;
    std::printf("weather fetch: %.2f ms (%d/%d pages), curl %.2f ms (%d/%d)\n", ours * 1000, fetched, runs, curl * 1000,
                curled, runs);
    // Every fetch must have succeeded on both sides, since a quick failure would otherwise improve
    // the mean. With curl at 8 ms, up to 24 ms passes.
    Verdict("weather fetch at most 3 times curl's", fetched == runs && curled == runs && ours <= 3 * curl);
}

}  // namespace

int main()
{
    // Only the first element names the pair type; the others are converted to it. A pace of 0
    // means no pacing.
    for (const auto& [pace, name] :
         {std::pair<std::uint64_t, const char*>{10000000, "10 Mbit/s"}, {100000000, "100Mbit/s"}, {0, "unpaced"}}) {
        // A fresh relay for each pace, as the pace is handed over in the settings at Start.
        CStandinRelay relay;
        CRelaySettings settings;
        settings.bandwidthPaceBitsPerSecond = pace;
        std::string error;
        if (!relay.Start(settings, error)) {
            std::printf("relay: %s\n", error.c_str());
            // Ends the run before the iperf3 and weather parts and without the closing PASS or
            // FAIL line.
            return 1;
        }
        const std::uint16_t port = relay.OpenEndpoint(1, 1001);
        Direction(relay, port, kBandWidthUpstream, name);
        Direction(relay, port, kBandWidthDownstream, name);
    }
    Iperf();
    Weather();
    std::printf("bench_bandwidth: %s\n", g_ok ? "PASS" : "FAIL");
    return g_ok ? 0 : 1;
}
