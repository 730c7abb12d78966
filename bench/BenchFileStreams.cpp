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
//    the consumer queue cap (32 MiB) plus 16 MiB;
// 4. a 16 MiB file from a UDP and from a TCP file sender through the
//    stand-in relay to a sink that reads 2 MiB a second over TCP (about a
//    tenth of the sender's own pace, figure 2), against the same sink fed
//    the same frames directly over loopback: at least 0.9 each, and in every
//    run the sink gets every byte (the relay holds the sender back instead
//    of dropping; how often is noted).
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

// The UDP file stream's bytes a second.
double Loopback(std::uint16_t port)
{
    std::printf("the same file on plain loopback\n");
    const std::size_t total = 32u << 20;
    const double file = FileGoodput(port, 202, total);
    const double tcp = PlainTcp(total);
    std::printf("  file stream %.1f MiB/s; plain TCP %.1f MiB/s; ratio %.3f (noted)\n", file / (1 << 20),
                tcp / (1 << 20), file / tcp);
    bench::Check(file > 0, "the file stream arrived");
    return file;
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

// FNV-1a over every byte.
std::uint64_t Fnv(std::uint64_t sum, const char* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        sum ^= static_cast<unsigned char>(data[i]);
        sum *= 1099511628211ull;
    }
    return sum;
}
constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;

// The file of the slow-sink figure: 64 KiB frames of a fixed pseudo-random
// sequence, and its checksum.
struct CFile {
    std::vector<std::string> frames;
    std::uint64_t bytes = 0;
    std::uint64_t sum = kFnvBasis;
};

CFile MakeFile(std::size_t total)
{
    CFile file;
    std::uint32_t state = 99;
    while (file.bytes < total) {
        std::string frame(std::min(kFrame, total - file.bytes), '\0');
        for (char& c : frame) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        file.sum = Fnv(file.sum, frame.data(), frame.size());
        file.bytes += frame.size();
        file.frames.push_back(std::move(frame));
    }
    return file;
}

// What the slow sink took: bytes, their checksum, and bytes a second from
// its first frame to its last.
struct CTaken {
    std::uint64_t bytes = 0;
    std::uint64_t sum = kFnvBasis;
    double rate = 0;
};

constexpr double kSlowRate = 2.0 * (1 << 20);

// Length-prefixed frames from the connection, each taken once the reader's
// pace allows the bytes taken before it, until total bytes came or the
// connection went quiet for a minute.
CTaken ReadSlowly(const nettest::CFd& in, std::uint64_t total)
{
    CTaken taken;
    std::vector<char> frame;
    Clock::time_point first{};
    while (taken.bytes < total) {
        char head[4];
        if (!nettest::ReadExactly(in, head, 4, 60000))
            break;
        if (taken.bytes == 0)
            first = Clock::now();
        const auto* u = reinterpret_cast<const unsigned char*>(head);
        frame.resize((std::size_t(u[0]) << 24) | (std::size_t(u[1]) << 16) | (std::size_t(u[2]) << 8) | u[3]);
        if (!nettest::ReadExactly(in, frame.data(), frame.size(), 60000))
            break;
        taken.sum = Fnv(taken.sum, frame.data(), frame.size());
        taken.bytes += frame.size();
        std::this_thread::sleep_until(first + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                                  static_cast<double>(taken.bytes) / kSlowRate)));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
    taken.rate = seconds > 0 ? static_cast<double>(taken.bytes) / seconds : 0;
    return taken;
}

// The file from a file sender through the relay to the slow sink, a raw
// TCP file receiver at the relay.
CTaken SlowSinkThroughRelay(std::uint16_t port, std::uint32_t channelId, bool tcp, const CFile& file)
{
    CSource source(channelId);
    source.Connect();
    CSink notify(channelId);
    IFileSender* sender = tcp ? CreateFileSenderTCP(notify, channelId, kLoopback, 0, 0, port, 0, "", 0, "", "")
                              : CreateFileSenderUDP(notify, channelId, kLoopback, 0, 0, port);
    WaitUntil(
        [&] {
            sender->IsDisconnected();
            return notify.connected.load() == 1;
        },
        5000);
    nettest::CFd in = nettest::ConnectTcp(port);
    std::string first;
    for (std::uint32_t v : {13u, 16u, channelId, 0u, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            first.push_back(static_cast<char>(v >> shift));
    nettest::WriteAll(in, first);
    nettest::ReadExactly(in, 12);
    CTaken taken;
    std::thread reader([&] { taken = ReadSlowly(in, file.bytes); });
    std::size_t next = 0;
    WaitUntil(
        [&] {
            sender->IsDisconnected();
            while (next < file.frames.size() && source.GetBufferingFrameCount() < 4) {
                source.OnFileChannelData(file.frames[next].data(), static_cast<int>(file.frames[next].size()));
                ++next;
            }
            return next == file.frames.size();
        },
        120000);
    reader.join();
    sender->ReleaseConnections();
    source.ReleaseConnections();
    return taken;
}

// The same frames written straight into a loopback connection to the slow
// sink.
CTaken SlowSinkDirect(const CFile& file)
{
    std::uint16_t port = 0;
    nettest::CFd listener = nettest::ListenTcp(&port);
    nettest::CFd out = nettest::ConnectTcp(port);
    nettest::CFd in = nettest::AcceptTcp(listener);
    std::thread writer([&] {
        for (const std::string& frame : file.frames) {
            const auto n = static_cast<std::uint32_t>(frame.size());
            const char head[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                                  static_cast<char>(n)};
            if (!nettest::WriteAll(out, head, 4) || !nettest::WriteAll(out, frame))
                break;
        }
    });
    const CTaken taken = ReadSlowly(in, file.bytes);
    writer.join();
    return taken;
}

void SlowSink(CStandinRelay& relay, std::uint16_t port, double senderRate)
{
    std::printf(
        "a 16 MiB file to a sink reading %.1f MiB/s (%.2f of the sender's own pace), through the relay and "
        "fed directly\n",
        kSlowRate / (1 << 20), senderRate > 0 ? kSlowRate / senderRate : 0);
    const CFile file = MakeFile(16u << 20);
    const CTaken direct = SlowSinkDirect(file);
    std::printf("  fed directly: %.2f MiB/s, %llu of %llu bytes\n", direct.rate / (1 << 20),
                static_cast<unsigned long long>(direct.bytes), static_cast<unsigned long long>(file.bytes));
    bench::Check(direct.bytes == file.bytes && direct.sum == file.sum, "the sink fed directly got every byte");
    std::uint32_t channelId = 204;
    for (bool tcp : {false, true}) {
        const char* held = "byte-stream leg held back: its consumers are behind";
        const std::uint64_t heldBefore = relay.Dropped(held);
        const CTaken relayed = SlowSinkThroughRelay(port, channelId++, tcp, file);
        const auto holds = static_cast<unsigned long long>(relay.Dropped(held) - heldBefore);
        const double ratio = direct.rate > 0 ? relayed.rate / direct.rate : 0;
        std::printf(
            "  from a %s sender through the relay: %.2f MiB/s, %llu of %llu bytes, legs held back %llu times; "
            "ratio %.3f\n",
            tcp ? "TCP" : "UDP", relayed.rate / (1 << 20), static_cast<unsigned long long>(relayed.bytes),
            static_cast<unsigned long long>(file.bytes), holds, ratio);
        bench::Check(relayed.bytes == file.bytes && relayed.sum == file.sum,
                     tcp ? "no byte lost from the TCP sender" : "no byte lost from the UDP sender");
        bench::Check(ratio >= 0.9, tcp ? "TCP sender to the slow sink at least 0.9 of direct"
                                       : "UDP sender to the slow sink at least 0.9 of direct");
    }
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
                                 SlowSink(relay, port, Loopback(port));
                             });
}
