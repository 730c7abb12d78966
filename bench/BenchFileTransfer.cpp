// A file between two sides' transfer sessions on loopback, one 4096-byte
// block per round trip as the block protocol asks, each figure beside its
// path's limit measured in the same run:
// 1. over the direct way (P2P TCP to the peer's local relay), against a bare
//    ping-pong of an 8-byte request and an 8 + 4096-byte block over a P2P
//    TCP file receiver: at least 0.7 of it;
// 2. through the stand-in relay with the legs automatic mode picks first (the
//    sender on UDP, the receiver on TCP), against the same ping-pong over
//    those legs: at least 0.7;
// 3. a raw TCP copy of the same file over loopback (ratio noted; the round
//    trip per block keeps it low by design, it binds nothing);
// 4. resume: the receive session dropped at half and a new one made for the
//    same file: the file compares equal and at most one block is served
//    twice.
// Usage: bench_file_transfer [MiB] (default 1024). Exit status 1 when a
// limit is missed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "RelayBench.h"
#include "TransferBytes.h"
#include "TransferSides.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

using bench::Clock;
using nettest::kLoopback;
using transfertest::CSide;
using transfertest::CSideFactory;
using transfertest::U32;

constexpr std::uint32_t kPeer = 42;
constexpr std::size_t kChunk = 1 << 20;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double MiB(double bytes)
{
    return bytes / (1 << 20);
}

// --- the bare ping-pong ---

class CPongSource : public CFileChannel {
public:
    using CFileChannel::CFileChannel;
    void OnFileSinkData(const void* data, int len) override
    {
        if (len < 8)
            return;
        std::string block = std::string(static_cast<const char*>(data), 4) + U32(4096) + m_bytes;
        OnFileChannelData(block.data(), static_cast<int>(block.size()));
    }

private:
    const std::string m_bytes = std::string(4096, 'p');
};

class CPingSink : public CFileChannel, public IFileReceiverNotify, public IFileSenderNotify {
public:
    explicit CPingSink(std::uint32_t id, std::uint64_t target) : CFileChannel(id), m_target(target) {}
    void OnFileSinkData(const void*, int) override {}
    void OnFileReceiverData(const char*, int len) override
    {
        bytes += static_cast<std::uint64_t>(len > 8 ? len - 8 : 0);
        if (bytes < m_target)
            Ask();
    }
    void OnFileReceiverConnected(std::uint32_t) override { ++connected; }
    void OnFileSenderConnected(std::uint32_t) override { ++senderConnected; }
    void Ask()
    {
        const std::string request = U32(static_cast<std::uint32_t>(bytes.load())) + U32(4096);
        OnFileChannelData(request.data(), 8);
    }
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<int> connected{0};
    std::atomic<int> senderConnected{0};

private:
    std::uint64_t m_target;
};

// Bytes a second of target bytes asked block by block over a receiver that
// make gives, after the sender (when relayPort) through the relay.
template <class Make>
double PingPong(std::uint32_t id, std::uint64_t target, std::uint16_t relayPort, Make make)
{
    CPongSource source(id);
    source.Connect();
    CPingSink sink(id, target);
    IFileSender* sender = nullptr;
    if (relayPort) {
        sender = CreateFileSenderUDP(sink, id, kLoopback, 0, 0, relayPort);
        WaitUntil([&] { return sink.senderConnected.load() == 1; }, 5000);
    }
    transfertest::Register(sink);
    IFileReceiver* receiver = make(sink);
    if (!relayPort)
        transfertest::Register(source);  // the peer's relay serves the source
    if (!receiver || !WaitUntil(
                         [&] {
                             receiver->IsDisconnected();
                             return sink.connected.load() == 1;
                         },
                         10000)) {
        std::printf("  the ping-pong's receiver did not connect\n");
        return 0;
    }
    const auto start = Clock::now();
    sink.Ask();
    WaitUntil(
        [&] {
            receiver->IsDisconnected();
            if (sender)
                sender->IsDisconnected();
            return sink.bytes.load() >= target;
        },
        600000);
    const double rate = static_cast<double>(sink.bytes.load()) / Seconds(start);
    receiver->ReleaseConnections();
    if (sender)
        sender->ReleaseConnections();
    sink.ReleaseConnections();
    source.ReleaseConnections();
    return rate;
}

// --- the sessions ---

// A send session that counts the blocks it serves.
class CCountingSend : public CFileSendSession {
public:
    using CFileSendSession::CFileSendSession;
    void OnFileSinkData(const void* data, int len) override
    {
        ++served;
        CFileSendSession::OnFileSinkData(data, len);
    }
    std::atomic<std::uint64_t> served{0};
};

struct CRun {
    CHeadlessLoop& loop;
    CSide& a;
    CSide& b;
    CSideFactory factory;
};

bool SameFiles(const std::string& x, const std::string& y)
{
    std::ifstream a(x, std::ios::binary), b(y, std::ios::binary);
    std::vector<char> p(kChunk), q(kChunk);
    while (a && b) {
        a.read(p.data(), kChunk);
        b.read(q.data(), kChunk);
        if (a.gcount() != b.gcount() || !std::equal(p.begin(), p.begin() + a.gcount(), q.begin()))
            return false;
    }
    return a.eof() && b.eof();
}

// One transfer of the file; its bytes a second from the first block to the
// moved file (the ping-pong too is timed once connected), 0 when it failed;
// the time from acceptance to the first block goes to *setup. dropAt: the receive session is dropped once
// it has that many bytes and a new one takes over (0: never).
double Transfer(CRun& run, const std::string& path, const std::string& saved, std::uint32_t peer,
                const std::function<void()>& direct, std::uint64_t dropAt, std::uint64_t* served, double* setup)
{
    CHeadlessLoop& loop = run.loop;
    CCountingSend send(run.a, loop, run.factory);
    if (!send.Create(2, FSPath2WCS(path)))
        return 0;
    auto recv = std::make_unique<CFileRecvSession>(run.b, loop, run.a.offeredId, run.factory);
    auto bind = [&] {
        run.factory.channels[static_cast<IFileSenderNotify*>(&send)] = &send;
        run.factory.channels[static_cast<IFileReceiverNotify*>(recv.get())] = recv.get();
        run.factory.directSources[static_cast<IFileReceiverNotify*>(recv.get())] = &send;
        run.a.fileSend = &send;
        run.b.fileRecv = recv.get();
    };
    bind();
    run.b.results.clear();
    recv->Create(peer, run.a.offeredName, run.a.offeredLength);
    const auto start = Clock::now();
    recv->SetSavePath(FSPath2WCS(saved));
    if (direct)
        direct();
    bool dropped = dropAt == 0;
    Clock::time_point first{};
    const bool done = WaitUntil(
        loop,
        [&] {
            if (first == Clock::time_point{} && recv->GetReceived() > 0)
                first = Clock::now();
            if (!dropped && recv->GetReceived() >= dropAt) {
                dropped = true;
                recv->Close();
                run.factory.channels.clear();
                run.factory.directSources.clear();
                recv = std::make_unique<CFileRecvSession>(run.b, loop, run.a.offeredId, run.factory);
                bind();
                recv->Create(peer, run.a.offeredName, run.a.offeredLength);
                recv->SetSavePath(FSPath2WCS(saved));
            }
            return !run.b.results.empty();
        },
        1800000);
    const double seconds = Seconds(first);
    if (setup)
        *setup = std::chrono::duration<double>(first - start).count();
    const bool ok = done && run.b.results == std::vector<int>{0};
    if (served)
        *served = send.served.load();
    const double size = static_cast<double>(send.GetSize());
    recv->Close();
    send.Close();
    run.factory.channels.clear();
    run.factory.directSources.clear();
    run.a.fileSend = nullptr;
    run.b.fileRecv = nullptr;
    return ok ? size / seconds : 0;
}

// Bytes a second of the file read, sent over a loopback TCP connection and
// written to out.
double RawTcpCopy(const std::string& path, const std::string& out)
{
    std::uint16_t port = 0;
    nettest::CFd listener = nettest::ListenTcp(&port);
    const auto start = Clock::now();
    std::thread writer([&] {
        nettest::CFd in = nettest::AcceptTcp(listener);
        std::ofstream file(out, std::ios::binary);
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
            if (n <= 0)
                break;
            file.write(buffer.data(), n);
        }
    });
    {
        nettest::CFd socket = nettest::ConnectTcp(port);
        std::ifstream file(path, std::ios::binary);
        std::vector<char> buffer(64 * 1024);
        while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0)
            nettest::WriteAll(socket, buffer.data(), static_cast<std::size_t>(file.gcount()));
    }
    writer.join();
    return static_cast<double>(std::filesystem::file_size(path)) / Seconds(start);
}

void Report(double session, double setup, double limit, bool same)
{
    std::printf("  session %.1f MiB/s (%.2f s to the first block); ping-pong %.1f MiB/s; ratio %.2f\n", MiB(session),
                setup, MiB(limit), limit > 0 ? session / limit : 0);
    bench::Check(same, "the file arrives byte-identical");
    bench::Check(session >= 0.7 * limit, "at least 0.7 of the path's ping-pong");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const std::uint64_t size = mib << 20;
    const std::string dir = (std::filesystem::temp_directory_path() / "kvbench-transfer").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/saved");
    const std::string source = dir + "/source.bin";
    {
        std::ofstream out(source, std::ios::binary);
        std::string chunk(kChunk, '\0');
        std::uint32_t x = 1;
        for (std::uint64_t done = 0; done < size; done += kChunk) {
            for (char& c : chunk) {
                x = x * 1103515245 + 12345;
                c = static_cast<char>(x >> 24);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(kChunk, size - done)));
        }
    }

    CHeadlessLoop loop;
    CScopedThreadLoop scoped(&loop);
    ILocalMcuMgr* local = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (!local || !relay.Start(CRelaySettings(), error)) {
        std::printf("no relay: %s\n", error.c_str());
        return 1;
    }
    const std::uint16_t relayPort = relay.OpenEndpoint(1, 1001);
    bench::CDirectWay directWay(*local, kPeer);
    auto answerFetch = [&] { directWay.Answer(); };

    CSide a(loop, FSPath2WCS(dir + "/cache-a")), b(loop, FSPath2WCS(dir + "/cache-b"));
    a.peer = &b;
    b.peer = &a;
    a.ring = b.ring = {tagMCU_ITEM{kLoopback, 0, 0, relayPort}};
    CRun run{loop, a, b, {}};
    const std::string saved = dir + "/saved/file.bin";

    std::printf("a %llu MiB file, one 4096-byte block per round trip\n", static_cast<unsigned long long>(mib));
    // The machine may be shared: each limit is the mean of one ping-pong
    // right before and one right after the session's run.
    const std::uint64_t pingBytes = std::min<std::uint64_t>(size, 256ull << 20);
    auto directPing = [&](std::uint32_t id) {
        return PingPong(id, pingBytes, 0, [id](CPingSink& s) { return CreateFileReceiverP2PTCP(s, id, kPeer); });
    };
    auto relayPing = [&](std::uint32_t id) {
        return PingPong(id, pingBytes, relayPort, [&, id](CPingSink& s) {
            return CreateFileReceiverTCP(s, id, kLoopback, 0, 0, relayPort, 0, 0, 0, 0, 0, "", 0, "", "");
        });
    };

    std::printf("1. the direct way (P2P TCP)\n");
    answerFetch();  // the peer's addresses, known before the first ping-pong
    double directLimit = directPing(91);
    double setup = 0;
    const double direct = Transfer(run, source, saved, kPeer, answerFetch, 0, nullptr, &setup);
    const bool directSame = direct > 0 && SameFiles(source, saved);
    std::filesystem::remove(saved);
    directLimit = (directLimit + directPing(92)) / 2;
    Report(direct, setup, directLimit, directSame);

    std::printf("2. through the stand-in relay (sender UDP, receiver TCP)\n");
    double relayLimit = relayPing(93);
    const double relayed = Transfer(run, source, saved, 0, nullptr, 0, nullptr, &setup);
    const bool relayedSame = relayed > 0 && SameFiles(source, saved);
    std::filesystem::remove(saved);
    relayLimit = (relayLimit + relayPing(94)) / 2;
    Report(relayed, setup, relayLimit, relayedSame);

    std::printf("3. a raw TCP copy over loopback\n");
    const double raw = RawTcpCopy(source, saved);
    std::filesystem::remove(saved);
    std::printf("  raw copy %.1f MiB/s; direct session / raw %.3f; relayed / raw %.3f (noted)\n", MiB(raw),
                direct / raw, relayed / raw);

    std::printf("4. resume over the direct way: the receive session dropped at half\n");
    std::uint64_t served = 0;
    const double resumed = Transfer(run, source, saved, kPeer, answerFetch, size / 2, &served, nullptr);
    const std::uint64_t blocks = (size + 4095) / 4096;
    std::printf("  %llu blocks served for %llu\n", static_cast<unsigned long long>(served),
                static_cast<unsigned long long>(blocks));
    bench::Check(resumed > 0 && SameFiles(source, saved), "the resumed file compares equal");
    bench::Check(served <= blocks + 1, "at most one block served twice");

    directWay.Release();
    relay.Stop();
    local->ReleaseConnections();
    std::filesystem::remove_all(dir);
    return bench::Failures() ? 1 : 0;
}
