// The camera control's cost on a pseudo-terminal pair: 1000 commands from
// AddCommand to the last byte read at the far end, against a bare open,
// set-line, write and close of the same bytes in the same run (the p50 of
// the processor may be at most 1.5 times the bare one's); and the processor
// thread's CPU time while idle for 10 s (at most 0.1 % of a core). Exits
// with 1 when a limit is missed.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "YTSettings.h"
#include "paths/UserFolders.h"
#include "serial/SerialPort.h"
#include "serialtest/PtyPair.h"
#include "yt/KVYT.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommands = 1000;
constexpr int kPort = 1;

struct Figures {
    double p50 = 0, p99 = 0;
};

Figures Percentiles(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

// Microseconds from start() to the frame's last byte at the master.
double Measure(kvserialtest::CPtyPair& pty, std::size_t frame, const std::function<void()>& start)
{
    const auto t0 = Clock::now();
    start();
    if (pty.Read(frame).size() != frame) {
        std::fprintf(stderr, "bench_yt: a command did not arrive\n");
        std::exit(2);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv-bench-yt";
    std::filesystem::create_directories(folder);
    SetYTSettingsFolderForTest(kvpath::WideFromUtf8(folder.string() + "/"));
    kvserialtest::CPtyPair pty;
    if (!pty.IsOk() || !kvserialtest::MapSerialPort(YTSettingsFile(), kPort, pty.SlavePath())) {
        std::fprintf(stderr, "bench_yt: no pseudo-terminal\n");
        return 2;
    }
    // PELCO-D tilt up and its release, seven bytes each, alternating.
    const std::uint8_t frames[2][7] = {{0xFF, 0x01, 0x00, 0x08, 0x00, 0x3F, 0x48},
                                       {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}};

    IAVVideoControlCommandProcessor* processor = CreateVideoControlCommandProcessor();
    if (!processor)
        return 2;
    // Taken in turns, so that both see the same load of the machine.
    std::vector<double> bare, timed;
    for (int i = 0; i < kCommands; ++i) {
        const int code = i % 2 ? 201 : 101;
        bare.push_back(Measure(pty, 7, [&] {
            kvserial::CSerialPort port;
            if (port.Open(kPort, YTSettingsFile()) == 0 && port.SetLine({2400, kvserial::Parity::None, 1}))
                port.Write(frames[i % 2], 7);
            port.Close();
        }));
        timed.push_back(Measure(pty, 7, [&] {
            const auto block = VideoControlCommandBytes({12, kPort, 1, 50, code, 5});
            processor->AddCommand(block.data(), static_cast<int>(block.size()));
        }));
    }

    const Figures b = Percentiles(bare), p = Percentiles(timed);
    const double ratio = p.p50 / b.p50;
    std::printf("bare open/set/write/close: p50 %.0f us, p99 %.0f us\n", b.p50, b.p99);
    std::printf("AddCommand to last byte:   p50 %.0f us, p99 %.0f us  (p50 ratio %.2f, limit 1.5)\n", p.p50, p.p99,
                ratio);

    // Idle: nothing queued, nothing to repeat.
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double share = (CpuSeconds() - cpu0) / wall * 100.0;
    std::printf("idle processor over %.1f s: %.4f %% of a core (limit 0.1 %%)\n", wall, share);

    processor->Stop();
    delete processor;
    SetYTSettingsFolderForTest(L"");
    std::filesystem::remove_all(folder);
    const bool ok = ratio <= 1.5 && share < 0.1;
    std::printf("%s\n", ok ? "within the limits" : "LIMIT MISSED");
    return ok ? 0 : 1;
}
