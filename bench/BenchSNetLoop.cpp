// Frames through the select loop against the limit of a plain blocking
// read/write loop over one socket pair: frames per second and bytes per
// second for 100-byte and 64 KiB frames, over 1 and over 100 connections.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/DataBuffer.h"
#include "nettest/LoopbackPort.h"
#include "snet/IOEventManager.h"
#include "snet/TCPClient.h"

namespace {

// Counts frames instead of keeping them, and tells the benchmark thread when a round is over. Each
// LoopPair holds one per end; what its sender queues shows up in recvSide, which BM_SelectLoop
// polls.
class CCountingNotify : public CTCPClientNotify {
public:
    void OnReceivedFrame(const char*, int len) override
    {
        // Added before the release on frames, so a thread that acquires the new frame count also
        // sees these bytes.
        bytes.fetch_add(static_cast<std::uint64_t>(len), std::memory_order_relaxed);
        frames.fetch_add(1, std::memory_order_release);
    }
    void OnDisconnected() override {}
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> bytes{0};
};

struct LoopPair {
    CCountingNotify sendSide, recvSide;
    CTCPClient* sender = nullptr;
    CTCPClient* receiver = nullptr;
    LoopPair()
    {
        int a, b;
        nettest::TcpPair(a, b);
        sender = new CTCPClient(sendSide, a);
        receiver = new CTCPClient(recvSide, b);
    }
    // Both ends let go of their connections before either client is deleted. The notify members
    // die after this body, so the references the clients hold stay valid throughout.
    ~LoopPair()
    {
        sender->ReleaseConnections();
        receiver->ReleaseConnections();
        delete sender;
        delete receiver;
    }
};

void BM_SelectLoop(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int connections = static_cast<int>(state.range(1));
    // Enough frames per round that a round is not dominated by its start.
    const int perConnection = std::max(1, (size <= 100 ? 20000 : 200) / connections);
    // The inner block destroys the pairs before FreeInstance runs, so no client outlives the
    // manager.
    CIOEventManager::CreateInstance();
    {
        std::vector<std::unique_ptr<LoopPair>> pairs;
        for (int i = 0; i < connections; ++i)
            pairs.push_back(std::make_unique<LoopPair>());
        const std::string payload(static_cast<std::size_t>(size), 'f');
        // The receivers' counters are not reset between rounds, so the target accumulates: at 200
        // frames per connection, round three waits for 600.
        std::uint64_t target = 0;
        for (auto _ : state) {
            target += static_cast<std::uint64_t>(perConnection);
            for (int k = 0; k < perConnection; ++k) {
                for (auto& p : pairs) {
                    auto* b = new CDataBuffer;
                    b->StoreData(payload.data(), size);
                    p->sender->SetDataBuffer(b);
                }
            }
            // The round ends when the slowest receiver has its frames, so delivery is timed and
            // not just queueing.
            for (auto& p : pairs) {
                while (p->recvSide.frames.load(std::memory_order_acquire) < target)
                    std::this_thread::yield();
            }
        }
        const auto frames = static_cast<std::int64_t>(state.iterations()) * perConnection * connections;
        state.SetItemsProcessed(frames);
        // Adds four bytes per frame for the length header, as BM_BlockingPair does: 104 for a
        // 100-byte payload.
        state.SetBytesProcessed(frames * (size + 4));
    }
    CIOEventManager::FreeInstance();
}

// The limit: one writer thread and one reader thread doing blocking
// send/recv of the same frames over one loopback pair, nothing else.
void BM_BlockingPair(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int perRound = size <= 100 ? 20000 : 200;
    int a, b;
    nettest::TcpPair(a, b);
    std::string frame(4 + static_cast<std::size_t>(size), 'f');
    // The length goes out high byte first: 65536 becomes 00 01 00 00.
    frame[0] = static_cast<char>(size >> 24);
    frame[1] = static_cast<char>(size >> 16);
    frame[2] = static_cast<char>(size >> 8);
    frame[3] = static_cast<char>(size);
    for (auto _ : state) {
        // Reading must run beside the writes: a round of 64 KiB frames is about 13 MB, and
        // blocking sends would stall once the socket buffers filled.
        std::thread reader([&] {
            std::vector<char> buf(static_cast<std::size_t>(size));
            for (int i = 0; i < perRound; ++i) {
                char head[4];
                // MSG_WAITALL waits for the full count, which keeps header and body reads aligned
                // on frame boundaries.
                recv(b, head, 4, MSG_WAITALL);
                recv(b, buf.data(), buf.size(), MSG_WAITALL);
            }
        });
        for (int i = 0; i < perRound; ++i)
            nettest::WriteAll(a, frame);
        reader.join();
    }
    const auto frames = static_cast<std::int64_t>(state.iterations()) * perRound;
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(frames * (size + 4));
    close(a);
    close(b);
}

}  // namespace

// Real time is used because much of the work happens off the benchmark thread, where its CPU time
// would miss it.
BENCHMARK(BM_SelectLoop)->Args({100, 1})->Args({65536, 1})->Args({100, 100})->Args({65536, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockingPair)->Arg(100)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
