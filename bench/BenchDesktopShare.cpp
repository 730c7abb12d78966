// A shared 640 x 480 screen redrawn 30 times a second with a frame counter,
// seen by the viewer: updates per second (distinct frames shown) and the
// delay until a frame shows, each path beside the same libvncserver and
// libvncclient pair on a direct loopback TCP socket measured in the same run:
// 1. two sides' desktop sessions through the stand-in relay (TCP legs), the
//    RFB stream in the VNC layer's frames over the file channel: at least 0.7
//    of the direct rate;
// 2. the same with UDP legs: at least 0.7;
// 3. the two sessions over the direct way (the viewer's side on P2P TCP to
//    the sharer's local relay, both behind one public address), no relay
//    leg: at least 0.7.
// Usage: bench_desktop_share [seconds per path] (default 4). Exit status 1
// when a limit is missed.
#include <rfb/rfb.h>
#include <rfb/rfbclient.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <unistd.h>

#include "BenchFigures.h"
#include "DesktopSides.h"
#include "RelayBench.h"
#include "TransferSides.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kFrameMs = 33;

// Frame n: a moving gradient with the counter in the top-left block.
void Draw(std::uint32_t* px, std::uint32_t n)
{
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[y * kW + x] = ((static_cast<std::uint32_t>(x + n * 4) & 0xff) << 16) |
                             ((static_cast<std::uint32_t>(y + n * 2) & 0xff) << 8) | 0x40;
    // The counter in 12 blocks of 16 x 16, black or white: it survives JPEG.
    for (int bit = 0; bit < 12; ++bit)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                px[y * kW + bit * 16 + x] = ((n >> bit) & 1) ? 0xffffff : 0;
}

std::uint32_t ReadCounter(const std::uint32_t* px)
{
    std::uint32_t n = 0;
    for (int bit = 0; bit < 12; ++bit)
        if (((px[8 * kW + bit * 16 + 8] >> 8) & 0xff) > 128)
            n |= 1u << bit;
    return n;
}

void Quiet(const char*, ...) {}

// When each frame was drawn, and which the viewer has shown.
struct Frames {
    std::mutex mutex;
    std::map<std::uint32_t, bench::Clock::time_point> drawn;
    std::uint32_t lastSeen = 0;
    std::vector<double> delays;
    int seen = 0;
    void Drawn(std::uint32_t n)
    {
        std::lock_guard lock(mutex);
        drawn[n] = bench::Clock::now();
    }
    void Seen(std::uint32_t n)
    {
        std::lock_guard lock(mutex);
        if (n == lastSeen || n == 0 || n < lastSeen)
            return;
        lastSeen = n;
        auto it = drawn.find(n);
        if (it == drawn.end())
            return;
        delays.push_back(bench::Ms(bench::Clock::now() - it->second));
        ++seen;
    }
};

struct Figures {
    double ups = 0;
    double medianDelay = 0;
    double p95Delay = 0;
    // The direct way's path only: the share ran there, no relay asked for.
    bool direct = false;
};

Figures Measure(Frames& f, double seconds, const std::function<void()>& pump)
{
    {
        std::lock_guard lock(f.mutex);
        f.delays.clear();
        f.seen = 0;
    }
    const auto end = bench::Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (bench::Clock::now() < end)
        pump();
    std::lock_guard lock(f.mutex);
    return Figures{f.seen / seconds, bench::Percentile(f.delays, 0.5), bench::Percentile(f.delays, 0.95)};
}

// The screen of the sessions' server: the frame of the current time.
class CClockScreen final : public kvvnc::IScreenSource {
public:
    explicit CClockScreen(Frames& f) : m_frames(f), m_start(bench::Clock::now()) {}
    bool ScreenSize(int& w, int& h) override
    {
        w = kW;
        h = kH;
        return true;
    }
    bool WindowArea(VncWindow, kvvnc::Area&) override { return false; }
    void Grab(const kvvnc::Area& a, std::uint32_t* fb, bool full, std::vector<kvvnc::Area>& changed) override
    {
        const auto n = static_cast<std::uint32_t>(bench::Ms(bench::Clock::now() - m_start) / kFrameMs) + 1;
        if (n == m_last && !full)
            return;
        m_last = n;
        Draw(fb, n);
        m_frames.Drawn(n);
        changed.push_back(kvvnc::Area{0, 0, a.w, a.h});
    }

private:
    Frames& m_frames;
    bench::Clock::time_point m_start;
    std::uint32_t m_last = 0;
};

// The pair on a loopback socket of its own, no layer between.
Figures Direct(double seconds, int port)
{
    Frames frames;
    std::vector<std::uint32_t> fb(kW * kH);
    int argc = 1;
    char name[] = "direct";
    char* argv[] = {name, nullptr};
    rfbScreenInfoPtr screen = rfbGetScreen(&argc, argv, kW, kH, 8, 3, 4);
    screen->frameBuffer = reinterpret_cast<char*>(fb.data());
    screen->serverFormat.redShift = 16;
    screen->serverFormat.greenShift = 8;
    screen->serverFormat.blueShift = 0;
    screen->port = port;
    screen->ipv6port = 0;
    screen->listenInterface = htonl(INADDR_LOOPBACK);
    screen->deferUpdateTime = 0;
    screen->alwaysShared = TRUE;
    rfbInitServer(screen);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        const auto start = bench::Clock::now();
        std::uint32_t last = 0;
        while (!stop) {
            const auto n = static_cast<std::uint32_t>(bench::Ms(bench::Clock::now() - start) / kFrameMs) + 1;
            if (n != last) {
                last = n;
                Draw(fb.data(), n);
                frames.Drawn(n);
                rfbMarkRectAsModified(screen, 0, 0, kW, kH);
            }
            rfbProcessEvents(screen, 5000);
        }
    });
    static Frames* current = nullptr;
    current = &frames;
    std::thread client([&] {
        rfbClient* cl = rfbGetClient(8, 3, 4);
        cl->format.redShift = 16;
        cl->format.greenShift = 8;
        cl->format.blueShift = 0;
        cl->appData.encodingsString = "tight zrle hextile zlib raw";
        cl->appData.qualityLevel = 6;
        cl->appData.compressLevel = 1;
        cl->serverHost = ::strdup("127.0.0.1");
        cl->serverPort = port;
        cl->FinishedFrameBufferUpdate = [](rfbClient* c) {
            current->Seen(ReadCounter(reinterpret_cast<std::uint32_t*>(c->frameBuffer)));
        };
        int cargc = 0;
        if (!rfbInitClient(cl, &cargc, nullptr))
            return;
        while (!stop) {
            const int n = WaitForMessage(cl, 5000);
            if (n < 0 || (n > 0 && !HandleRFBServerMessage(cl)))
                break;
        }
        rfbClientCleanup(cl);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Figures f = Measure(frames, seconds, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    stop = true;
    client.join();
    server.join();
    rfbShutdownServer(screen, TRUE);
    rfbScreenCleanup(screen);
    return f;
}

struct Path {
    const char* what;
    int mode;
    bool direct;
};

// Two sides' sessions through the stand-in relay, or over the direct way.
Figures Sessions(double seconds, const Path& path)
{
    using namespace desktoptest;
    constexpr std::uint32_t kUidA = 3001, kUidB = 3002;
    constexpr const char* kNatA = "198.51.100.9";
    CHeadlessLoop loop;
    CScopedThreadLoop scoped(&loop);
    ILocalMcuMgr* local = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (!local || !relay.Start(CRelaySettings(), error))
        return {};
    const std::uint16_t port = relay.OpenEndpoint(1, kUidA);
    bench::CDirectWay way(*local, kUidA);
    CDesktopSide a(loop), b(loop);
    a.peer = &b;
    b.peer = &a;
    a.ring = b.ring = {tagMCU_ITEM{nettest::kLoopback, 0, 0, port}};
    a.mode = b.mode = path.mode;
    // Behind the sharer's public address the viewer's side tries the direct
    // way first.
    if (path.direct)
        b.natIp = kNatA;
    transfertest::CSideFactory factory;
    CTestVnc vnc;
    Frames frames;
    vnc.makeSource = [&] { return std::make_unique<CClockScreen>(frames); };
    Figures f;
    {
        CDesktopSendSession send(a, loop, vnc, factory);
        factory.channels[static_cast<IFileSenderNotify*>(&send)] = &send;
        a.send = &send;
        if (!send.Create(kUidB, false))
            return {};
        CDesktopRecvSession recv(b, loop, a.callChannel, false, vnc, factory);
        factory.channels[static_cast<IFileReceiverNotify*>(&recv)] = &recv;
        if (path.direct)
            factory.directSources[static_cast<IFileReceiverNotify*>(&recv)] = &send;
        b.recv = &recv;
        recv.Create(kUidA, a.callData.data(), static_cast<int>(a.callData.size()), kNatA);
        send.OnAccept();
        recv.Start();
        if (path.direct)
            way.Answer();
        WaitUntil(
            loop, [&] { return vnc.viewer && vnc.viewer->core.Updates() > 0; }, 10000);
        std::vector<std::uint32_t> px;
        std::uint64_t updates = 0;
        f = Measure(frames, seconds, [&] {
            loop.RunUntil([] { return false; }, 3);
            if (!vnc.viewer || vnc.viewer->core.Updates() == updates)
                return;
            updates = vnc.viewer->core.Updates();
            int w = 0, h = 0;
            if (vnc.viewer->core.Snapshot(px, w, h))
                frames.Seen(ReadCounter(px.data()));
        });
        f.direct = factory.attempts == std::vector<std::string>{"p2p-tcp"} && recv.IsP2PActive() &&
                   std::find(b.sent.begin(), b.sent.end(), peermsg::kDesktopAck) == b.sent.end();
        recv.Close();
        send.Close();
    }
    way.Release();
    relay.Stop();
    local->ReleaseConnections();
    return f;
}

void Print(const char* what, const Figures& f)
{
    std::printf("%-34s %6.1f frames/s, delay median %6.1f ms, p95 %6.1f ms\n", what, f.ups, f.medianDelay, f.p95Delay);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    rfbLogEnable(0);
    rfbClientLog = Quiet;
    rfbClientErr = Quiet;
    std::mt19937 rng(static_cast<unsigned>(::getpid()));
    const Figures direct = Direct(seconds, 20000 + static_cast<int>(rng() % 20000));
    Print("direct libvncserver/libvncclient", direct);
    const Path paths[] = {{"sessions through the relay, TCP", 1, false},
                          {"sessions through the relay, UDP", 0, false},
                          {"sessions through P2P (direct TCP)", 1, true}};
    for (const Path& p : paths) {
        const Figures f = Sessions(seconds, p);
        Print(p.what, f);
        std::printf("  ratio %.2f of direct\n", direct.ups > 0 ? f.ups / direct.ups : 0);
        if (p.direct)
            bench::Check(f.direct, "over the direct way, no relay asked for");
        bench::Check(direct.ups > 0 && f.ups >= 0.7 * direct.ups, p.what);
    }
    return bench::Failures() ? 1 : 0;
}
