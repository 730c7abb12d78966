// Figures of the vodozad chat between two members of room 1 through the
// stand-in servers in this process, against a peer measured in the same run:
// a line typed at alice to shown in bob's list, through the chat logic and a
// thin room host on each side, p50 and p99 over 1,000 lines, against carol
// and dave, members of the same room, exchanging the same "VODOZAD_MESSAGE"
// frames with bare server clients (at most 20 ms added at p99).
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "RoomHost.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Percentile;
using roomtest::kRoom;
using roomtest::RoomHost;

constexpr int kLines = 1000;

struct Bare : RecordingNotify {
    explicit Bare(std::uint32_t partner) : from(partner) {}
    IKVMTC2S* client = nullptr;
    std::uint32_t from;
    int received = 0;
    Clock::time_point last;
    void OnVodozadCommand(CCmdPacket& packet) override
    {
        // The room's other members talk too: only the bare partner counts.
        if (packet.GetCmd() == "VODOZAD_MESSAGE" && packet.GetFromUID() == from) {
            last = Clock::now();
            ++received;
        }
    }
};

template <typename Host>
bool Enter(Host& h, CHeadlessLoop& loop, const CStandinHarness& harness, const std::string& user)
{
    return roomtest::EnterRoom(h, harness, user,
                               [&loop](const std::function<bool()>& until) { return loop.RunUntil(until, 5000); });
}

std::wstring Text(int i)
{
    return L"第" + std::to_wstring(i) + L"行：今天下午三点开会 /:)";
}

}  // namespace

int main()
{
    CHeadlessLoop loop;
    SetCurrentThreadLoop(&loop);
    CStandinHarness harness;
    if (!harness.Start()) {
        std::fprintf(stderr, "stand-in: %s\n", harness.LastError().c_str());
        return 2;
    }
    RoomHost alice{1001};
    RoomHost bob{1002};
    alice.leading = true;
    Bare carol{1004};
    Bare dave{1003};
    if (!Enter(alice, loop, harness, "alice") || !Enter(bob, loop, harness, "bob") ||
        !Enter(carol, loop, harness, "carol") || !Enter(dave, loop, harness, "dave")) {
        std::fprintf(stderr, "the members could not enter room 1\n");
        return 2;
    }

    std::printf("1. a chat line typed at alice to shown in bob's list, %d lines\n", kLines);
    int shown = 0;
    Clock::time_point shownAt;
    bob.lines.received = [&] {
        if (bob.lines.lines.back().rfind(L"alice@", 0) != 0)
            return;
        shownAt = Clock::now();
        ++shown;
    };
    const CChatFormat format{L"宋体", 10, 0x00C00000, 0};
    std::vector<double> windows, bare;
    for (int i = 0; i < kLines; ++i) {
        const Clock::time_point start = Clock::now();
        alice.chat.OnSend(Text(i), format, 0);
        if (!loop.RunUntil([&] { return shown == i + 1; }, 5000)) {
            std::fprintf(stderr, "line %d did not arrive\n", i);
            return 2;
        }
        windows.push_back(Ms(shownAt - start));

        // The same frame from a bare client to a bare client.
        const Clock::time_point rawStart = Clock::now();
        CCmdPacket p("VUD_VODOZAD", "VODOZAD_MESSAGE", 1003, 0);
        WriteChatMessage(Text(i), format, p);
        p.PutAttribUL("vodozadid", kRoom);
        carol.client->SendPacket(p);
        if (!loop.RunUntil([&] { return dave.received == i + 1; }, 5000)) {
            std::fprintf(stderr, "bare line %d did not arrive\n", i);
            return 2;
        }
        bare.push_back(Ms(dave.last - rawStart));
    }
    const double p50 = Percentile(windows, 0.5), p99 = Percentile(windows, 0.99);
    const double b50 = Percentile(bare, 0.5), b99 = Percentile(bare, 0.99);
    std::printf("  chat windows: p50 %.3f ms, p99 %.3f ms\n", p50, p99);
    std::printf("  bare clients: p50 %.3f ms, p99 %.3f ms\n", b50, b99);
    std::printf("  added at p99: %.3f ms\n", p99 - b99);
    bench::Check(p99 - b99 <= 20.0, "at most 20 ms added at p99");

    for (IKVMTC2S* c : {alice.client, bob.client, carol.client, dave.client})
        c->Release();
    SetCurrentThreadLoop(nullptr);
    harness.Stop();
    return bench::Failures() == 0 ? 0 : 1;
}
