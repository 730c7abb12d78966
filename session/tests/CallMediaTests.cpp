// A call's media between two sides in one process: the own side's send
// channel with the voice engine's microphone on the virtual sound system,
// two stand-in relays with an endpoint per side, and the peer's receive
// channel with the voice engine's player. The tone sent is heard; when the
// first relay falls silent mid-call both sides walk on to the second (the
// test clock runs the keep-alive periods) and the tone is heard again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "CallMediaSides.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/ILocalMcuMgr.h"
#include "CallPaneLayout.h"
#include "nettest/LoopbackPort.h"
#include "nettest/Microsocks.h"
#include "standin/StandinRelay.h"

namespace {

using nettest::kLoopback;

constexpr double kRate = 16000;

double Tone1k(std::uint64_t n)
{
    return 8000 * std::sin(2 * M_PI * 1000 * static_cast<double>(n) / kRate);
}

// The power of one frequency in a block of samples (Goertzel).
double PowerAt(const std::vector<short>& s, std::size_t from, double hz)
{
    const double w = 2 * M_PI * hz / kRate;
    double a = 0, b = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        const double c = s[i] + 2 * std::cos(w) * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - 2 * std::cos(w) * a * b) / static_cast<double>(s.size() - from + 1);
}

using namespace calltest;

class CallMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitVoiceEngine();
        InitAudioIO(false);
        EnableAudioAEC(false);
        EnableAudioNS(false);
        EnableAudioAGC(false);
        backend.SetNearEnd(Tone1k);
        local = CreateLocalMcuMgr(0);
        ASSERT_NE(local, nullptr);
        CRelaySettings settings;
        settings.enableRepeatMs = 200;
        std::string error;
        for (CStandinRelay* relay : {&first, &second}) {
            ASSERT_TRUE(relay->Start(settings, error)) << error;
            ports.push_back(relay->OpenEndpoint(1, 1));
            ports.push_back(relay->OpenEndpoint(2, 2));
        }
    }
    void TearDown() override
    {
        for (CStandinRelay* relay : {&first, &second})
            relay->Stop();
        if (local)
            local->ReleaseConnections();
        UnInitAudioIO();
        UnInitVoiceEngine();
    }
    // Runs the sound system and the reconnect checks until the peer has
    // heard 200 ms of the tone since the sample given.
    bool HeardFrom(CSender& a, CReceiver& b, std::size_t from)
    {
        return WaitUntil(
            [&] {
                backend.Step(clock, 1);
                a.CheckReconnect();
                b.CheckReconnect();
                const tagMCU_ITEM mcu = a.GetAudioMCU();
                if (!IsEmptyMCU(mcu))
                    b.SetAudioMCU(0, mcu);  // the peer packet audio_mcu_change
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const std::vector<short> played = backend.Played();
                if (played.size() < from + 3200)
                    return false;
                const std::size_t tail = played.size() - 3200;
                return PowerAt(played, std::max(from, tail), 1000) >
                       100 * PowerAt(played, std::max(from, tail), 600) + 1e5;
            },
            15000);
    }

    CTestClock clock;
    audiotest::CVirtualAudioBackend backend;
    ILocalMcuMgr* local = nullptr;
    CStandinRelay first, second;
    std::vector<std::uint16_t> ports;  // first A, first B, second A, second B
    CMediaWithoutScreen media;
};

TEST_F(CallMedia, ToneReachesThePeerAndSurvivesTheFirstRelayFallingSilent)
{
    CSender a(media, {{Relay(ports[0]), Relay(ports[2])}});
    CReceiver b(media, {{Relay(ports[1]), Relay(ports[3])}});
    ASSERT_TRUE(a.StartAudioCapture());
    ASSERT_TRUE(a.StartAudioSender());
    int window = 0;
    ASSERT_TRUE(b.Open(reinterpret_cast<wxWindow*>(&window), a.GetAudioChannelID(), 0, 1, 2));
    ASSERT_TRUE(HeardFrom(a, b, 0)) << "the tone through the first relay";
    EXPECT_EQ(a.GetAudioMCU().port, ports[0]);
    EXPECT_FALSE(b.IsAudioDirect());

    first.SetSilent(true);
    clock.Advance(181000);
    const std::size_t before = backend.Played().size();
    ASSERT_TRUE(HeardFrom(a, b, before)) << "the tone through the second relay";
    EXPECT_EQ(a.GetAudioMCU().port, ports[2]);
}

// Forced TCP and TCP through a SOCKS5 proxy carry the tone too; the notice
// the peer's pane shows names the relay's transport.
TEST_F(CallMedia, ToneOverTcpAndThroughSocks5)
{
    nettest::CMicrosocks socks;
    const bool haveSocks = nettest::CMicrosocks::Available() && socks.Start("kvuser", "kvpass");
    struct Row {
        const char* note;
        int mode;
        bool proxy;
    } rows[] = {{"forced UDP", 0, false}, {"forced TCP", 1, false}, {"SOCKS5 proxy", 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        if (row.proxy && !haveSocks) {
            std::printf("microsocks is not installed: the proxy row is skipped\n");
            continue;
        }
        CSender a(media, {{Relay(ports[0])}});
        CReceiver b(media, {{Relay(ports[1])}});
        a.mode = b.mode = row.mode;
        if (row.proxy) {
            for (tagAVProxy* p : {&a.proxy, &b.proxy}) {
                p->type = 2;
                p->host = "127.0.0.1";
                p->port = socks.Port();
                p->user = "kvuser";
                p->password = "kvpass";
            }
        }
        ASSERT_TRUE(a.StartAudioCapture());
        ASSERT_TRUE(a.StartAudioSender());
        int window = 0;
        ASSERT_TRUE(b.Open(reinterpret_cast<wxWindow*>(&window), a.GetAudioChannelID(), 0, 1, 2));
        ASSERT_TRUE(HeardFrom(a, b, backend.Played().size()));
        const bool tcp = row.mode == 1 || row.proxy;
        EXPECT_EQ(b.IsAudioTCP(), tcp);
        EXPECT_EQ(ConnectedNotice(false, b.IsAudioDirect(), b.IsAudioTCP()),
                  tcp ? L"TCP中转连接上对方的音频通道" : L"UDP中转连接上对方的音频通道");
    }
}

}  // namespace
