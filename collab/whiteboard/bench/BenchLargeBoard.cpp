// A board file past the sessions' frame cap through the stand-in relay,
// against the transport it travels on, in the same run: from opening a
// board file of some 42 MB of pictures at the owner until the peer's board
// holds every page, against the same number of bytes sent by the owner's
// channel as one file's blocks (4 MiB each, the largest a session queues
// without waiting) over the same relay endpoint and sessions until the
// peer's channel has them all: at most 1.5 times. Best of three rounds
// each. Exit status 1 when the limit is missed or a board arrives unlike
// the owner's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeCanvas.h"
#include "RelayBoard.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/IWBSessionClient.h"
#include "nettest/ChildProcess.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

constexpr std::uint32_t kBoardId = 61;
constexpr double kLimit = 1.5;
// A command number no member and no store knows: the store passes it on.
constexpr std::uint32_t kRawCommand = 99;
constexpr std::size_t kRawBlock = 4u << 20;

struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

struct CMember {
    explicit CMember(const std::string& folder) : engine(canvas, WBEngineOptions{5000, FSPath2WCS(folder)}) {}
    CFakeCanvas canvas;
    CWBImpl engine;
    CHostChannel channel{kBoardId, engine};
    CNotify notify;
    IWBSessionClient* client = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main()
{
    nettest::CTempDir tmp;
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    ILocalMcuMgr* manager = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (!manager || !relay.Start(CRelaySettings(), error)) {
        std::printf("bench_large_board: FAIL (no relay: %s)\n", error.c_str());
        return 1;
    }
    const std::uint16_t port = relay.OpenEndpoint(1, 1001);
    CMember a(tmp.File("a/kVTemp/")), b(tmp.File("b/kVTemp/"));
    std::uint64_t rawArrived = 0;
    b.channel.tap = [&](const char* data, int len) {
        if (len < static_cast<int>(kWBBlockHeadSize) || wbrecord::GetLe32(data) != kRawCommand)
            return false;
        rawArrived += static_cast<std::uint64_t>(len) - kWBBlockHeadSize;
        return true;
    };
    const auto pump = [&] {
        for (CMember* m : {&a, &b}) {
            for (auto& blk : std::exchange(m->canvas.sent, {}))
                m->channel.OnWBData(kvmedia::kWBOwnerSession, reinterpret_cast<const char*>(blk.data()),
                                    static_cast<int>(blk.size()));
            if (m->client)
                m->client->IsDisconnected();
        }
        loop.RunPending();
    };
    bool ok = true;
    for (CMember* m : {&a, &b}) {
        m->engine.Create(1920, 2784);
        m->channel.Connect();
        m->channel.AddSession(kvmedia::kWBOwnerSession);
        m->client = CreateWBSessionClientUDP(m->notify, kBoardId, nettest::kLoopback, 0, 0, port, 0, 0, 0, 0, false);
        ok = ok && m->client && WaitUntil([&] {
                 pump();
                 return m->notify.connected.load() == 1;
             });
    }
    const std::wstring file = FSPath2WCS(tmp.File("pictures.wtb"));
    if (!ok || !WritePictureBoardFile(file, FSPath2WCS(tmp.File("maker/kVTemp/")))) {
        std::printf("bench_large_board: FAIL (no sessions or no board file)\n");
        return 1;
    }
    const std::uint64_t bytes = std::filesystem::file_size(WCS2FSPath(file));

    double bestBoard = 1e9, bestRaw = 1e9;
    for (int round = 0; round < 3 && ok; ++round) {
        // The same bytes as blocks of one file, from the owner's channel.
        rawArrived = 0;
        auto t0 = std::chrono::steady_clock::now();
        const std::vector<char> chunk(kRawBlock, static_cast<char>(round));
        for (std::uint64_t sent = 0; sent < bytes; sent += kRawBlock) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kRawBlock, bytes - sent));
            const std::string block = wbrecord::WriteBlock(kRawCommand, 0, 0, chunk.data(), n);
            a.channel.OnWBData(kvmedia::kWBOwnerSession, block.data(), static_cast<int>(block.size()));
            pump();
        }
        ok = WaitUntil(
            [&] {
                pump();
                return rawArrived >= bytes;
            },
            300000);
        const double rawTook = Seconds(t0);
        bestRaw = std::min(bestRaw, rawTook);

        // The board, from the owner's open until the peer holds every page.
        t0 = std::chrono::steady_clock::now();
        ok = ok && a.engine.OpenSharedBoardFile(file) == CWBImpl::BoardOpen::Shared;
        ok = ok && WaitUntil(
                       [&] {
                           pump();
                           if (b.engine.PageCount() != a.engine.PageCount())
                               return false;
                           for (int i = 0; i < a.engine.PageCount(); ++i)
                               if (b.engine.PageAt(i)->Count() != a.engine.PageAt(i)->Count())
                                   return false;
                           return true;
                       },
                       300000);
        const double took = Seconds(t0);
        ok = ok && b.engine.SaveBoardBytes() == a.engine.SaveBoardBytes();
        bestBoard = std::min(bestBoard, took);
        std::printf("round %d: board %.3f s, the same bytes as file blocks %.3f s\n", round + 1, took, rawTook);
    }
    for (CMember* m : {&b, &a}) {
        if (m->client)
            m->client->ReleaseConnections();
        m->channel.RemoveSession(kvmedia::kWBOwnerSession);
        m->channel.ReleaseConnections();
    }
    relay.Stop();
    manager->ReleaseConnections();
    if (!ok) {
        std::printf("bench_large_board: FAIL (a board or the raw bytes did not arrive whole)\n");
        return 1;
    }
    const double ratio = bestBoard / bestRaw;
    std::printf("board of %.1f MB: %.3f s; the same bytes as file blocks: %.3f s; ratio %.2f (limit %.1f)\n",
                bytes / 1e6, bestBoard, bestRaw, ratio, kLimit);
    std::printf("bench_large_board: %s\n", ratio <= kLimit ? "PASS" : "FAIL");
    return ratio <= kLimit ? 0 : 1;
}
