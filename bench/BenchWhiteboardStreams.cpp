// Shared whiteboards through the stand-in relay, each figure beside a limit
// measured in the same run:
// 1. blocks per second one participant's UDP session carries through the
//    relay with its delay at 10 ms each way (one block at a time inside the
//    session), against one block per round trip, the round trip measured
//    with the NAT query to the same endpoint through the same delay: at
//    least 0.8;
// 2. a late joiner of a 1000-object board: the time until it holds every
//    object and the requests it sent, against one request per object;
// 3. the store's memory under a content flood of 1 KiB objects against its
//    caps: stored bytes and objects within the caps, the process's resident
//    memory grown by at most twice the byte cap.
// Exit status 1 when a limit is missed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "NatRoundTrip.h"
#include "RelayBench.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/IWBSessionClient.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "media/WBChannel.h"
#include "standin/StandinRelay.h"

namespace {

using bench::Clock;
using wbrecord::GetLe32;
using wbrecord::PutLe32;
constexpr std::uint32_t kLoopback = 0x7F000001;

std::string Block(std::uint32_t command, std::uint32_t id, std::uint32_t page, const std::string& payload = {})
{
    return wbrecord::WriteBlock(command, id, page, payload.data(), payload.size());
}

// A board whose owner takes part as participant 1 and counts what it gets
// and the requests its store sends to its sessions.
class CBoard : public CWBChannel {
public:
    explicit CBoard(std::uint32_t id) : CWBChannel(id) {}
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        if (sessionId == kvmedia::kWBOwnerSession) {
            ++toOwner;
            return;
        }
        if (len >= 12 && GetLe32(data) == kWBRequestObject)
            ++requests;
        CWBChannel::SendWBCommand(sessionId, data, len);
    }
    void Draw(const std::string& b) { OnWBData(kvmedia::kWBOwnerSession, b.data(), static_cast<int>(b.size())); }
    std::atomic<std::uint64_t> toOwner{0};
    std::atomic<std::uint64_t> requests{0};
};

struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

double NatRoundTripMs(std::uint16_t port, int count)
{
    return bench::Percentile(bench::NatRoundTrips(port, count), 0.5);
}

IWBSessionClient* Join(CBoard& board, CNotify& notify, std::uint16_t port)
{
    board.Connect();
    board.AddSession(kvmedia::kWBOwnerSession);
    IWBSessionClient* client =
        CreateWBSessionClientUDP(notify, board.GetWBChannelID(), kLoopback, 0, 0, port, 0, 0, 0, 0, false);
    WaitUntil(
        [&] {
            client->IsDisconnected();
            return notify.connected.load() > 0;
        },
        5000);
    return client;
}

void BlockRate(CStandinRelay& relay, std::uint16_t port)
{
    std::printf("blocks per second through the relay, 10 ms each way\n");
    bench::Impair(relay, port, bench::Delay(10));
    const double rtt = NatRoundTripMs(port, 20);
    CBoard a(201), b(201);
    CNotify na, nb;
    IWBSessionClient* ca = Join(a, na, port);
    IWBSessionClient* cb = Join(b, nb, port);
    const std::string pointer = Block(kWBPointer, 0, 0, std::string(9, 'p'));
    const std::uint64_t before = b.toOwner.load();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(3);
    std::uint64_t fed = 0;
    while (Clock::now() < end) {
        // Keep a few blocks waiting in the sender's queue, as a drawing user
        // does, without flooding it.
        if (fed - (b.toOwner.load() - before) < 8) {
            a.Draw(pointer);
            ++fed;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = static_cast<double>(b.toOwner.load() - before) / seconds;
    const double perRoundTrip = 1000.0 / rtt;
    std::printf("  %.1f blocks/s; one block per round trip (%.1f ms) %.1f blocks/s; ratio %.2f\n", rate, rtt,
                perRoundTrip, rate / perRoundTrip);
    bench::Check(rate >= 0.8 * perRoundTrip, "blocks per second at least 0.8 of one per round trip");
    cb->ReleaseConnections();
    ca->ReleaseConnections();
    b.ReleaseConnections();
    a.ReleaseConnections();
    bench::Impair(relay, port);
}

void LateJoiner(CStandinRelay& relay, std::uint16_t port)
{
    std::printf("a late joiner of a 1000-object board\n");
    CBoard a(202);
    CNotify na;
    IWBSessionClient* ca = Join(a, na, port);
    std::string shape(60, '\0');
    PutLe32(&shape[0], 4);
    PutLe32(&shape[4], 60);
    for (std::uint32_t id = 1; id <= 1000; ++id)
        a.Draw(Block(kWBObject, id, 0, shape));
    WaitUntil([&] { return relay.StoreObjects(port, 202) == 1000; }, 30000);
    CBoard late(202);
    CNotify nl;
    const auto start = Clock::now();
    IWBSessionClient* cl = Join(late, nl, port);
    const bool whole = WaitUntil([&] { return late.GetObjectCount() == 1000; }, 30000);
    const double ms = bench::Ms(Clock::now() - start);
    std::printf("  %zu objects in %.1f ms, %llu requests\n", late.GetObjectCount(), ms,
                static_cast<unsigned long long>(late.requests.load()));
    bench::Check(whole, "the late joiner holds the whole board");
    bench::Check(late.requests.load() == 1000, "one request per object it lacked");
    cl->ReleaseConnections();
    ca->ReleaseConnections();
    late.ReleaseConnections();
    a.ReleaseConnections();
}

std::uint64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

void Flood()
{
    std::printf("the store under a content flood\n");
    CBoard board(203);
    kvmedia::CWBStoreLimits limits;
    board.SetLimits(limits);
    board.AddSession(77);
    const std::uint64_t before = ResidentBytes();
    const std::string payload(1024, 'x');
    std::string block = Block(kWBObject, 0, 0, payload);
    const auto start = Clock::now();
    for (std::uint32_t id = 1; id <= 200000; ++id) {
        PutLe32(&block[4], id);
        board.OnWBData(77, block.data(), static_cast<int>(block.size()));
    }
    const double ms = bench::Ms(Clock::now() - start);
    const std::uint64_t grown = ResidentBytes() - before;
    std::printf(
        "  200000 blocks of 1 KiB in %.0f ms: %zu objects, %llu stored bytes (caps %zu, %llu); resident "
        "memory grew %.1f MiB\n",
        ms, board.GetObjectCount(), static_cast<unsigned long long>(board.GetStoredBytes()), limits.maxObjects,
        static_cast<unsigned long long>(limits.maxBytes), grown / 1048576.0);
    bench::Check(board.GetObjectCount() <= limits.maxObjects && board.GetStoredBytes() <= limits.maxBytes,
                 "stored objects and bytes within the caps");
    bench::Check(grown <= 2 * limits.maxBytes, "resident memory grown by at most twice the byte cap");
}

}  // namespace

int main()
{
    return bench::RunOnRelay("bench_wb_streams", 1001, [](ILocalMcuMgr&, CStandinRelay& relay, std::uint16_t port) {
        BlockRate(relay, port);
        LateJoiner(relay, port);
        Flood();
    });
}
