// Two figures of the session library, each against a peer measured in the
// same run:
//  1. A peer packet's round trip between two server clients through the
//     stand-in servers in this process (writer, user data, dispatcher, an
//     answer the same way back), against the same frames between two raw
//     socket clients through the same servers. At most 2 ms added at p99.
//  2. A 1920 x 1080 screenshot to a chat picture's text and back, against
//     zlib alone on the same bytes: each way under 200 ms and at most 1.5
//     times zlib.
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "ChatPicture.h"
#include "PeerPacketDispatcher.h"
#include "PeerPacketWriter.h"
#include "RecordingNotify.h"
#include "base/HeadlessLoop.h"
#include "base/PackedBitmap.h"
#include "base/ThreadLoop.h"
#include "base/Zip.h"
#include "interfaces/IDlgMsg.h"
#include "interfaces/IKVMTC2S.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

// The session's side of a round trip: the peer packet arrives through the
// dispatcher, the answer goes back through the host's send path.
class Side : public RecordingNotify, public IPeerPacketTarget {
public:
    IKVMTC2S* client = nullptr;
    std::uint32_t peer = 0;
    bool answer = false;
    int received = 0;

    void OnUserData(std::uint32_t, CCmdPacket& p) override
    {
        if (p.GetAttribUS("subcmd") == DLGMSG_SUBCMD_PEER_PACKET)
            DispatchPeerPacket(p, *this);
    }
    void OnFileSdp(const tagChannelSdp& r) override
    {
        ++received;
        if (answer)
            Send([&](CCmdPacket& q) { WriteFileSdp(q, r.channelid, r.mcu); });
    }
    void Send(const std::function<void(CCmdPacket&)>& write)
    {
        CCmdPacket q;
        write(q);
        q.PutAttribUS("subcmd", DLGMSG_SUBCMD_PEER_PACKET);
        client->SendUserData(peer, q);
    }
};

CCmdPacket RawFrame(std::uint32_t from, std::uint32_t to)
{
    CCmdPacket p("VUD_IM", "USER_DATA", from, to);
    WriteFileSdp(p, 77, tagMCU_ITEM{0xC0A80102u, 2, 3, 5004});
    p.PutAttribUS("subcmd", DLGMSG_SUBCMD_PEER_PACKET);
    return p;
}

void PeerPacketRoundTrip()
{
    constexpr int kWarmUp = 50;
    constexpr int kTrips = 1000;
    std::printf("peer packet round trip, %d trips\n", kTrips);
    CHeadlessLoop loop;
    SetCurrentThreadLoop(&loop);
    CStandinHarness harness;
    if (!harness.Start()) {
        std::printf("  stand-in does not start: %s\n", harness.LastError().c_str());
        ++bench::Failures();
        return;
    }
    Side alice, bob;
    bob.answer = true;
    const CDemoAccount a = CStandinHarness::Demo("alice"), b = CStandinHarness::Demo("bob");
    alice.peer = b.uid;
    bob.peer = a.uid;
    for (Side* s : {&alice, &bob}) {
        s->client = CreateKVClient(*s);
        s->client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", "");
        loop.RunUntil([&] { return s->Count("OnConnected") == 1; }, 5000);
        const CDemoAccount& acc = s == &alice ? a : b;
        s->client->Login(acc.username, acc.password, CStandinHarness::DemoDomain(), harness.VersionText(), "");
        loop.RunUntil([&] { return s->Count("OnLogin") == 1; }, 5000);
    }
    std::vector<double> clients;
    for (int i = 0; i < kWarmUp + kTrips; ++i) {
        const int before = alice.received;
        const auto t0 = Clock::now();
        alice.Send([](CCmdPacket& q) { WriteFileSdp(q, 77, tagMCU_ITEM{0xC0A80102u, 2, 3, 5004}); });
        if (!loop.RunUntil([&] { return alice.received > before; }, 5000)) {
            std::printf("  a round trip did not come back\n");
            ++bench::Failures();
            break;
        }
        if (i >= kWarmUp)
            clients.push_back(Ms(Clock::now() - t0));
    }
    // The same frames between two raw clients through the same servers.
    std::uint32_t carolId = 0, daveId = 0;
    auto carol = harness.SignIn("carol", CStandinHarness::Demo("carol").password, &carolId);
    auto dave = harness.SignIn("dave", CStandinHarness::Demo("dave").password, &daveId);
    std::vector<double> raw;
    if (!carol || !dave) {
        std::printf("  raw clients do not sign in\n");
        ++bench::Failures();
    } else {
        carol->Drain();
        dave->Drain();
        for (int i = 0; i < kWarmUp + kTrips; ++i) {
            const auto t0 = Clock::now();
            carol->SendPacket(RawFrame(carolId, daveId));
            if (!dave->WaitFor("VUD_IM", "USER_DATA") || !dave->SendPacket(RawFrame(daveId, carolId)) ||
                !carol->WaitFor("VUD_IM", "USER_DATA")) {
                std::printf("  a raw round trip did not come back\n");
                ++bench::Failures();
                break;
            }
            if (i >= kWarmUp)
                raw.push_back(Ms(Clock::now() - t0));
        }
    }
    const double c50 = Percentile(clients, 0.5), c99 = Percentile(clients, 0.99);
    const double r50 = Percentile(raw, 0.5), r99 = Percentile(raw, 0.99);
    std::printf("  server clients + dispatcher: p50 %.3f ms, p99 %.3f ms\n", c50, c99);
    std::printf("  raw clients:                 p50 %.3f ms, p99 %.3f ms\n", r50, r99);
    std::printf("  added at p99: %.3f ms\n", c99 - r99);
    Check(!clients.empty() && !raw.empty() && c99 - r99 <= 2.0, "at most 2 ms added at p99");
    for (Side* s : {&alice, &bob})
        if (s->client)
            s->client->Release();
    harness.Stop();
    SetCurrentThreadLoop(nullptr);
}

// A screenshot of a test desktop: ffmpeg's test picture at full HD when
// ffmpeg is there (a mix of flat areas, gradients and detail, as screens
// are), else a drawn stand-in of windows and text.
std::vector<std::uint8_t> Screenshot(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=" + std::to_string(w) + "x" +
                            std::to_string(h) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        const std::size_t n = std::fread(rgb.data(), 1, rgb.size(), p);
        ::pclose(p);
        if (n == rgb.size())
            return rgb;
    }
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* d = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            const bool window = (x / 480 + y / 270) % 2 == 0;
            const bool text = window && (y % 18 < 12) && ((x * 7 + y * 3) % 11 < 5);
            d[0] = text ? 20 : window ? 240 : static_cast<std::uint8_t>(40 + y / 8);
            d[1] = text ? 20 : window ? 240 : static_cast<std::uint8_t>(90 + x / 16);
            d[2] = text ? 30 : window ? 235 : 160;
        }
    return rgb;
}

// The best of the runs: on a machine shared with other work, the fastest
// run is the one least disturbed, for the picture and for zlib alike.
template <typename F>
double BestMs(int runs, F&& f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

void ScreenshotPicture()
{
    constexpr std::uint32_t kW = 1920, kH = 1080;
    constexpr int kRuns = 15;
    std::printf("1920 x 1080 screenshot as a chat picture, best of %d\n", kRuns);
    const std::vector<std::uint8_t> rgb = Screenshot(kW, kH);
    std::string text;
    const double encode = BestMs(kRuns, [&] { text = EncodeChatPicture(rgb.data(), kW, kH); });
    CRgbPixels back;
    bool decoded = false;
    const double decode = BestMs(kRuns, [&] { decoded = DecodeChatPicture(text, back); });

    // zlib alone on the same bytes: the 16-bit block packed, and unpacked.
    std::vector<std::uint8_t> bmp;
    WriteBmpBlock(rgb.data(), kW, kH, 16, bmp);
    unsigned char* packed = nullptr;
    std::uint32_t packedLen = 0;
    const double zip = BestMs(kRuns, [&] {
        delete[] packed;
        packedLen = ZipCompress(bmp.data(), static_cast<std::uint32_t>(bmp.size()), &packed);
    });
    const double unzip = BestMs(kRuns, [&] {
        char* out = nullptr;
        ZipDeCompress(reinterpret_cast<const char*>(packed), packedLen, &out, static_cast<std::uint32_t>(bmp.size()));
        delete[] out;
    });
    delete[] packed;
    std::printf("  BMP block %zu bytes, packed %u bytes, text %zu characters\n", bmp.size(), packedLen, text.size());
    std::printf("  to the text:   %.1f ms (zlib alone %.1f ms, ratio %.2f)\n", encode, zip, encode / zip);
    std::printf("  back to pixels: %.1f ms (zlib alone %.1f ms, ratio %.2f)\n", decode, unzip, decode / unzip);
    Check(decoded && back.width == kW && back.height == kH, "the picture comes back whole");
    Check(encode < 200 && decode < 200, "each way under 200 ms");
    Check(encode <= 1.5 * zip && decode <= 1.5 * unzip, "each way at most 1.5 times zlib alone");
}

}  // namespace

int main()
{
    PeerPacketRoundTrip();
    ScreenshotPicture();
    return bench::Failures() == 0 ? 0 : 1;
}
