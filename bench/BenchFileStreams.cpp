// File streams through the media transport, each figure beside a limit or a
// peer measured in the same run:
// 1. goodput of 64 KiB file frames from a UDP file sender through the
//    stand-in relay to a UDP file receiver, with the relay's delay at 10 ms
//    each way, against a full receiver window (31 packets of 1040 bytes) per
//    round trip, the round trip being a NAT query to the same endpoint
//    through the same delay: at least 0.5;
// 2. the same file with no delay, against a plain TCP transfer of the same
//    bytes over loopback (ratio noted);
// 3. peak memory of a desktop share with one viewer that keeps alive but
//    never acknowledges and one that reads, feeding 128 MiB: growth at most
//    the consumer queue cap (32 MiB) plus 16 MiB.
// Exit status 1 when a limit is missed.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "NatRoundTrip.h"
#include "RelayBench.h"
#include "UdpPeer.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/DesktopChannel.h"
#include "media/FileChannel.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "media/McuTcpValidate.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

using bench::Clock;
constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::size_t kFrame = 64 * 1024;

class CSource : public CFileChannel {
public:
    using CFileChannel::CFileChannel;
    void OnFileSinkData(const void*, int) override {}
};

class CSink : public CFileChannel, public IFileReceiverNotify, public IFileSenderNotify {
public:
    using CFileChannel::CFileChannel;
    void OnFileSinkData(const void*, int) override {}
    void OnFileReceiverData(const char*, int len) override { bytes += static_cast<std::uint64_t>(len); }
    void OnFileReceiverConnected(std::uint32_t) override { ++connected; }
    void OnFileSenderConnected(std::uint32_t) override { ++connected; }
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<int> connected{0};
};

// Bytes a second of one file of `total` bytes from a file channel through a
// UDP sender, the relay and a UDP receiver.
double FileGoodput(std::uint16_t port, std::uint32_t channelId, std::size_t total)
{
    CSource source(channelId);
    source.Connect();
    CSink sink(channelId);
    IFileSender* sender = CreateFileSenderUDP(sink, channelId, kLoopback, 0, 0, port);
    WaitUntil([&] { return sink.connected.load() == 1; }, 5000);
    sink.Connect();
    IFileReceiver* receiver = CreateFileReceiverUDP(sink, channelId, kLoopback, 0, 0, port, 0, 0, 0, 0, false);
    WaitUntil(
        [&] {
            receiver->IsDisconnected();
            return sink.connected.load() == 2;
        },
        5000);
    const std::string frame(kFrame, 'f');
    const auto start = Clock::now();
    std::size_t fed = 0;
    WaitUntil(
        [&] {
            sender->IsDisconnected();
            receiver->IsDisconnected();
            while (fed < total && source.GetBufferingFrameCount() < 4) {
                source.OnFileChannelData(frame.data(), static_cast<int>(kFrame));
                fed += kFrame;
            }
            return sink.bytes.load() >= total;
        },
        120000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double goodput = static_cast<double>(sink.bytes.load()) / seconds;
    receiver->ReleaseConnections();
    sender->ReleaseConnections();
    sink.ReleaseConnections();
    return goodput;
}

void Delayed(CStandinRelay& relay, std::uint16_t port)
{
    std::printf("file goodput of 64 KiB frames, 10 ms each way\n");
    bench::Impair(relay, port, bench::Delay(10));
    const double rtt = bench::Percentile(bench::NatRoundTrips(port, 20), 0.5);
    const double goodput = FileGoodput(port, 201, 8u << 20);
    const double window = 31.0 * 1040 / (rtt / 1000.0);
    std::printf("  %.0f KiB/s; 31 x 1040 bytes per round trip (%.1f ms) %.0f KiB/s; ratio %.2f\n", goodput / 1024, rtt,
                window / 1024, goodput / window);
    bench::Check(goodput >= 0.5 * window, "file goodput at least 0.5 of a receiver window per round trip");
    bench::Impair(relay, port);
}

// Bytes a second of a plain TCP transfer of total bytes over loopback.
double PlainTcp(std::size_t total)
{
    std::uint16_t port = 0;
    nettest::CFd listener = nettest::ListenTcp(&port);
    std::atomic<std::size_t> got{0};
    std::thread reader([&] {
        nettest::CFd in = nettest::AcceptTcp(listener);
        std::vector<char> buffer(kFrame);
        while (got.load() < total) {
            if (!nettest::ReadExactly(in, buffer.data(), kFrame))
                break;
            got.fetch_add(kFrame);
        }
    });
    nettest::CFd out = nettest::ConnectTcp(port);
    const std::string frame(kFrame, 't');
    const auto start = Clock::now();
    for (std::size_t sent = 0; sent < total; sent += kFrame)
        nettest::WriteAll(out, frame);
    reader.join();
    return static_cast<double>(got.load()) / std::chrono::duration<double>(Clock::now() - start).count();
}

void Loopback(std::uint16_t port)
{
    std::printf("the same file on plain loopback\n");
    const std::size_t total = 32u << 20;
    const double file = FileGoodput(port, 202, total);
    const double tcp = PlainTcp(total);
    std::printf("  file stream %.1f MiB/s; plain TCP %.1f MiB/s; ratio %.3f (noted)\n", file / (1 << 20),
                tcp / (1 << 20), file / tcp);
    bench::Check(file > 0, "the file stream arrived");
}

std::size_t PeakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

std::size_t RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

class CShare : public CDesktopChannel {
public:
    using CDesktopChannel::CDesktopChannel;
    void OnDesktopSinkData(const void*, int) override {}
};

void StalledViewer(std::uint16_t localPort)
{
    std::printf("desktop share with a stalled viewer, 128 MiB fed\n");
    CShare share(203);
    share.Connect();
    CUdpPeer stalled;
    McuDatagram connect;
    connect.type = MCU_MEDIA_DESKTOP;
    connect.command = MCU_DESKTOP_CONNECT;
    connect.id1 = 1;
    connect.id2 = 203;
    stalled.SendTo(localPort, McuDatagramBytes(connect));
    std::string answer;
    McuDatagram ack;
    stalled.Receive(answer);
    ReadMcuDatagram(answer.data(), static_cast<int>(answer.size()), ack);
    McuDatagram keepAlive;
    keepAlive.type = MCU_MEDIA_DESKTOP;
    keepAlive.command = MCU_DESKTOP_KEEPALIVE;
    keepAlive.id1 = ack.id2;
    const std::string keep = McuDatagramBytes(keepAlive);

    nettest::CFd viewer = nettest::ConnectTcp(localPort);
    McuTcpValidate first;
    first.type = MCU_TCP_DESKTOP_RECEIVER;
    first.channel = 203;
    nettest::WriteAll(viewer, WriteMcuTcpValidate(first));
    nettest::ReadExactly(viewer, 12);
    WaitUntil([&] { return share.GetDesktopSinkCount() == 2; }, 5000);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::vector<char> buffer(kFrame + 4);
        while (!stop.load())
            nettest::ReadExactly(viewer, buffer.data(), buffer.size(), 100);
    });
    std::thread drain([&] {
        while (!stop.load()) {
            stalled.SendTo(localPort, keep);
            stalled.Drain(50);
        }
    });

    const std::size_t before = RssKiB();
    const std::string frame(kFrame, 'd');
    std::size_t fed = 0;
    const std::size_t total = 128u << 20;
    WaitUntil(
        [&] {
            while (fed < total && share.GetBufferingFrameCount() < 4) {
                share.OnDesktopChannelData(frame.data(), static_cast<int>(kFrame));
                fed += kFrame;
            }
            return fed >= total;
        },
        60000);
    const std::size_t peak = PeakRssKiB();
    stop = true;
    reader.join();
    drain.join();
    const double growthMiB = (peak > before ? static_cast<double>(peak - before) : 0.0) / 1024;
    std::printf(
        "  fed %zu MiB; peak resident growth %.1f MiB against a cap of 32 MiB (+16 MiB allowance); "
        "viewers left %u\n",
        fed >> 20, growthMiB, share.GetDesktopSinkCount());
    bench::Check(fed >= total && growthMiB <= 48, "peak memory with a stalled viewer within the queue cap");
}

}  // namespace

int main()
{
    // Frame buffers straight from the system, so that resident size follows
    // what is held rather than what the allocator keeps for later.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024);
    return bench::RunOnRelay("bench_file_streams", 1,
                             [](ILocalMcuMgr& manager, CStandinRelay& relay, std::uint16_t port) {
                                 // First, so that the peak resident size is this figure's own.
                                 StalledViewer(manager.GetUDPPort());
                                 Delayed(relay, port);
                                 Loopback(port);
                             });
}
