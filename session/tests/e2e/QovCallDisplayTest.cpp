// Two users in a call through two copies of the program, each signed in to
// the stand-in servers of this process and each with its own microphone and
// speaker: the null sinks of a sound server of the test's own, and the
// synthetic camera. Driven as a user would (xdotool): alice's call menu
// offers the call, bob's accept link takes it; the frames of alice's camera
// move in bob's remote pane; a tone played into one side's microphone comes
// out of the other's speaker; a hang-up from either side's menu closes the
// call panes of both. What the panes show under the picture (the connection
// notices, the status figures) is read from each copy's session log.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include <wx/image.h>

#include "QovProgram.h"
#include "ScreenPattern.h"
#include "codectest/SignalMeasures.h"
#include "nettest/ChildProcess.h"
#include "nettest/Microsocks.h"
#include "pulsetest/PulseDaemon.h"
#include "uitest/DisplayTest.h"

namespace {

using namespace qovtest;

constexpr int kRate = 16000;

kvtest::GuiOptions Gui()
{
    kvtest::GuiOptions options;
    options.programName = "dlgmsg_qov_call_display_tests";
    return options;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(Gui()));

// The power of one frequency in a stretch of samples (Goertzel), against
// the stretch's whole power: near 1 for a pure tone at that frequency.
double ShareAt(const codectest::Samples& s, std::size_t from, std::size_t count, double hz)
{
    const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += static_cast<double>(s[i]) * s[i];
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return total > 0 ? 2 * power / (static_cast<double>(count) * total) : 0;
}

// Where, from sample from on, 100 ms of the recording first hold the tone:
// loud and mostly of its frequency; -1 when nowhere.
long long ToneAt(const codectest::Samples& s, double hz, std::size_t from = 0)
{
    for (std::size_t at = from; at + kRate / 10 <= s.size(); at += kRate / 20)
        if (codectest::Rms(s, at, at + kRate / 10) > 300 && ShareAt(s, at, kRate / 10, hz) > 0.5)
            return static_cast<long long>(at);
    return -1;
}

bool HoldsTone(const codectest::Samples& s, double hz)
{
    return ToneAt(s, hz) >= 0;
}

// Whether some pixel of that part of the screen is the call pane's
// status strip (yellow).
bool StatusStripIn(const CRect& area)
{
    const wxImage shot = GrabScreen(area);
    for (int x = 0; shot.IsOk() && x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y)
            if (shot.GetRed(x, y) > 230 && shot.GetGreen(x, y) > 230 && shot.GetBlue(x, y) < 40)
                return true;
    return false;
}

// The figures of the last status line the remote pane logged:
// "<name> A:<rate>(<lost>) V:<rate>(<lost>)"; -1 each before the first.
struct tagStatusFigures {
    int audioRate = -1, audioLost = -1, videoRate = -1, videoLost = -1;
};
tagStatusFigures LastStatus(const std::string& log)
{
    tagStatusFigures f;
    const std::size_t at = log.rfind("call status: ");
    if (at == std::string::npos)
        return f;
    const std::size_t a = log.find(" A:", at);
    if (a == std::string::npos ||
        std::sscanf(log.c_str() + a, " A:%d(%d) V:%d(%d)", &f.audioRate, &f.audioLost, &f.videoRate, &f.videoLost) != 4)
        return tagStatusFigures{};
    return f;
}

class QovCall : public QovTwoUsers {
protected:
    // The copy signs in with its microphone the monitor of mic and its
    // speaker the sink speaker.
    void SignIn(pulsetest::CPulseDaemon& pulse, CQovFolder& qov, pid_t& pid, const std::string& name, std::uint32_t id,
                const std::string& mic, const std::string& speaker)
    {
        pulse.UseSource(mic + ".monitor");
        pulse.UseSink(speaker);
        QovTwoUsers::SignIn(qov, pid, name, id);
    }
    // Both copies signed in, each with its own microphone and speaker.
    void SignInBoth(pulsetest::CPulseDaemon& pulse)
    {
        ASSERT_TRUE(pulse.Running()) << pulse.Error();
        ASSERT_NO_FATAL_FAILURE(SignIn(pulse, alice, alicePid, "alice", kAlice, "micA", "spkA"));
        ASSERT_NO_FATAL_FAILURE(SignIn(pulse, bob, bobPid, "bob", kBob, "micB", "spkB"));
    }
    // The call button (视频 of the tool bar) of the window at x and the
    // menu item of that key: v the video call, a the voice call.
    void CallMenu(const std::string& window, int x, char key)
    {
        Tool("xdotool windowactivate --sync " + window);
        ASSERT_TRUE(ChooseFromMenu("mousemove --sync " + std::to_string(x + 67) + " 67 click 1", {std::string(1, key)}))
            << "the call button's menu did not show";
    }
    // Alice calls bob (key as for CallMenu; afterMenu runs what the item
    // opens), bob takes it by the accept link of his window, both show the
    // call panes.
    void StartCall(char key, const std::function<void()>& afterMenu = {})
    {
        aliceWindow = OpenWindow(alice, "1002", "与 鲍勃 交谈中");
        ASSERT_FALSE(aliceWindow.empty());
        Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
        ASSERT_NO_FATAL_FAILURE(CallMenu(aliceWindow, 0, key));
        if (afterMenu) {
            ASSERT_NO_FATAL_FAILURE(afterMenu());
        }
        std::optional<wxPoint> link;
        ASSERT_NO_FATAL_FAILURE(FindBobsLink(bobWindow, link));
        EXPECT_FALSE(StatusStripIn(bobColumn));
        ClickLink(*link);
        ASSERT_TRUE(WaitUntil([&] { return StatusStripIn(aliceColumn) && StatusStripIn(bobColumn); }, 20000))
            << "the call panes did not open: alice's " << (StatusStripIn(aliceColumn) ? "did" : "did not") << ", bob's "
            << (StatusStripIn(bobColumn) ? "did" : "did not") << "\nalice:\n"
            << SessionLog(alice) << "\nbob:\n"
            << SessionLog(bob);
    }
    // The hang-up from one side's call menu closes both panes.
    void HangUpFrom(bool bobsSide, char key)
    {
        ASSERT_NO_FATAL_FAILURE(CallMenu(bobsSide ? bobWindow : aliceWindow, bobsSide ? 600 : 0, key));
        EXPECT_TRUE(WaitUntil([&] { return !StatusStripIn(aliceColumn) && !StatusStripIn(bobColumn); }, 10000))
            << "the call panes did not close";
    }
    // A tone of hz played into the microphone sink mic comes out of the
    // speaker sink speaker; the files go to the listener's folder. Pulsed
    // four times a second: the noise suppression of the capture learns a
    // steady tone as background noise and takes it out, the sooner the
    // later the call's sound starts flowing.
    void ExpectHeard(const std::string& mic, const std::string& speaker, double hz, const CQovFolder& listener)
    {
        const std::string tonePath = listener.Tmp() / "tone.raw", heardPath = listener.Tmp() / "heard.raw";
        codectest::Samples tone = codectest::Tone(hz, kRate * 30);
        for (std::size_t n = 0; n < tone.size(); ++n)
            tone[n] =
                static_cast<std::int16_t>(tone[n] * std::pow(std::sin(M_PI * 4 * static_cast<double>(n) / kRate), 2));
        ASSERT_TRUE(codectest::WriteRawSamples(tonePath, tone));
        nettest::CChildProcess recorder, player;
        ASSERT_TRUE(recorder.Start({"parec", "--raw", "--device=" + speaker + ".monitor", "--format=s16le",
                                    "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20", heardPath},
                                   std::string(listener.Tmp() / "parec.log")));
        ASSERT_TRUE(player.Start({"pacat", "--playback", "--raw", "--device=" + mic, "--format=s16le",
                                  "--rate=" + std::to_string(kRate), "--channels=1", tonePath},
                                 std::string(listener.Tmp() / "pacat.log")));
        EXPECT_TRUE(WaitUntil(
            codectest::WhenGrown(heardPath, [hz](const codectest::Samples& s) { return HoldsTone(s, hz); }), 20000))
            << speaker << " did not play the tone; " << codectest::ReadRawSamples(heardPath).size()
            << " samples recorded\n"
            << listener.Log();
        player.Stop();
        recorder.Stop();
    }
    // The notice of the audio channel the copy's remote pane connected.
    static std::string AudioNotice(const CQovFolder& qov)
    {
        const std::string log = SessionLog(qov);
        const std::size_t at = log.find("连接上对方的音频通道");
        if (at == std::string::npos)
            return {};
        const std::size_t from = log.rfind("call: ", at);
        return from == std::string::npos ? std::string() : log.substr(from + 6, at + 30 - from - 6);
    }
    // A receiver waits up to 20 s for a direct link that is not set up
    // before it takes the relay.
    static bool WaitNotice(const CQovFolder& qov, const std::string& notice)
    {
        return WaitUntil([&] { return AudioNotice(qov) == notice; }, 30000);
    }

    const CRect aliceColumn{340, 80, 545, 480}, bobColumn{940, 80, 1145, 480};
    std::string aliceWindow, bobWindow;
};

TEST_F(QovCall, AVideoCallCarriesAlicesToneToBobsSpeakerAndHerHangUpClosesBothPanes)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    ASSERT_NO_FATAL_FAILURE(StartCall('v'));

    // Alice's camera moves in bob's remote pane (at the top of his call
    // column): the frame numbers of its pattern advance. They are read below
    // the pane's status strip, from the lower half of the pattern's band.
    constexpr int kPaneX = 955, kPaneW = 189, kBandTop = 130, kBandRows = 8;
    const auto number = [&] {
        const CRect area(kPaneX, kBandTop, kPaneX + kPaneW, kBandTop + kBandRows * 8);
        return videotest::PatternNumberOnScreen(GrabScreen(area), 0, 0, area.Width(), area.Height());
    };
    // A band all white is the pane's frame, no picture yet.
    const auto pattern = [](int n) { return n >= 0 && n < 0xFFFF; };
    int first = -1, later = -1;
    EXPECT_TRUE(WaitUntil([&] { return pattern(first = number()); }, 10000)) << "no camera picture in bob's pane";
    EXPECT_TRUE(WaitUntil([&] { return pattern(later = number()) && later > first; }, 5000))
        << "bob's remote pane stayed at frame " << first << " (" << later << ")";

    ExpectHeard("micA", "spkB", 1000, bob);
    KeepScreenshot("root", "QovCallBoth");
    EXPECT_EQ(AudioNotice(bob), "连接上对方的音频通道");

    // The figures of bob's status strip (under the picture: read from his
    // log) count alice's sound and pictures.
    tagStatusFigures figures;
    EXPECT_TRUE(WaitUntil(
        [&] {
            figures = LastStatus(SessionLog(bob));
            return figures.audioRate > 0 && figures.videoRate > 0;
        },
        5000))
        << "A:" << figures.audioRate << " V:" << figures.videoRate;

    HangUpFrom(false, 'v');
    KeepScreenshot("root", "QovCallHungUp");
}

// Bob's program ends during a video call: the server tells alice's that he
// went off line, which closes her call panes and says so once.
TEST_F(QovCall, BobSigningOutDuringACallClosesAlicesPanesAndSaysHeWentOffLineOnce)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    ASSERT_NO_FATAL_FAILURE(StartCall('v'));
    kill(bobPid, SIGTERM);
    EXPECT_EQ(WaitExit(bobPid, 10000), 0);
    bobPid = -1;
    const auto said = [&] {
        const std::string log = SessionLog(alice);
        int n = 0;
        for (std::size_t at = log.find("system text: 对方已下线"); at != std::string::npos;
             at = log.find("system text: 对方已下线", at + 1))
            ++n;
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return !StatusStripIn(aliceColumn); }, 10000)) << "alice's call panes stayed open";
    EXPECT_TRUE(WaitUntil([&] { return said() > 0; }, 10000)) << SessionLog(alice);
    EXPECT_TRUE(WaitLog(alice, "friend bob went off line")) << alice.Log();
    EXPECT_EQ(said(), 1);
}

// Alice's file offer reaches bob while her video call rings at his side:
// his window's one player stops the ring and plays the offer's sound once,
// as his speaker shows (the ring's 440 Hz, the offer's 880 Hz, then the
// ring's tones no more).
TEST_F(QovCall, AFileOfferWhileTheCallRingsStopsTheRingForItsOneSound)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    const std::string heardPath = bob.Tmp() / "heard.raw";
    nettest::CChildProcess recorder;
    ASSERT_TRUE(recorder.Start({"parec", "--raw", "--device=spkB.monitor", "--format=s16le",
                                "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20", heardPath},
                               std::string(bob.Tmp() / "parec.log")));
    aliceWindow = OpenWindow(alice, "1002", "与 鲍勃 交谈中");
    ASSERT_FALSE(aliceWindow.empty());
    Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
    ASSERT_NO_FATAL_FAILURE(CallMenu(aliceWindow, 0, 'v'));
    std::optional<wxPoint> link;
    ASSERT_NO_FATAL_FAILURE(FindBobsLink(bobWindow, link));
    ASSERT_TRUE(WaitUntil(
        codectest::WhenGrown(heardPath, [](const codectest::Samples& s) { return HoldsTone(s, 440); }), 10000))
        << "bob's speaker did not ring";

    const std::size_t offered = codectest::ReadRawSamples(heardPath).size();
    const fs::path file = fs::path(alice.Tmp().Path()) / "offer.txt";
    std::ofstream(file) << "an offer while it rings\n";
    ASSERT_TRUE(SendFileFromMenu(aliceWindow, file.string()));
    long long sound = -1;
    ASSERT_TRUE(WaitUntil(codectest::WhenGrown(heardPath,
                                               [&](const codectest::Samples& s) {
                                                   sound = ToneAt(s, 660, offered);
                                                   return sound >= 0;
                                               }),
                          10000))
        << "the offer's sound did not play";
    // The ring's whole turn is 1.6 s: 2.5 s after the offer's sound ended
    // would hold it again had it gone on.
    const std::size_t quietFrom = static_cast<std::size_t>(sound) + kRate / 2, quietTo = quietFrom + kRate * 5 / 2;
    ASSERT_TRUE(WaitUntil([&] { return codectest::ReadRawSamples(heardPath).size() >= quietTo; }, 10000));
    recorder.Stop();
    codectest::Samples after = codectest::ReadRawSamples(heardPath);
    after = codectest::Samples(after.begin() + static_cast<std::ptrdiff_t>(quietFrom),
                               after.begin() + static_cast<std::ptrdiff_t>(quietTo));
    EXPECT_FALSE(HoldsTone(after, 440)) << "the ring went on after the offer";
    EXPECT_FALSE(HoldsTone(after, 660)) << "the offer's sound played more than once";
}

// With the direct way blocked (the server passes no link set-up between
// them) the sound takes the relay over UDP, and the pane says so; bob's
// tone reaches alice; bob's hang-up closes both panes.
TEST_F(QovCall, WithTheDirectWayBlockedBobsToneTakesTheUdpRelayAndHisHangUpEndsTheCall)
{
    KV_REQUIRE_PULSEAUDIO();
    harness.WithholdPeerLink(kAlice, kBob);
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    ASSERT_NO_FATAL_FAILURE(StartCall('v'));
    EXPECT_TRUE(WaitNotice(alice, "UDP中转连接上对方的音频通道")) << AudioNotice(alice);
    EXPECT_TRUE(WaitNotice(bob, "UDP中转连接上对方的音频通道")) << AudioNotice(bob);
    ExpectHeard("micB", "spkA", 600, alice);
    HangUpFrom(true, 'v');
}

// The servers away and back on the same ports, both signed in again: a
// voice call carries alice's tone to bob.
TEST_F(QovCall, AVoiceCallAfterBothSignedInAgainToAServerThatCameBack)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    ASSERT_NO_FATAL_FAILURE(ServersComeBack());
    ASSERT_NO_FATAL_FAILURE(StartCall('a'));
    ExpectHeard("micA", "spkB", 1000, bob);
    HangUpFrom(false, 'a');
}

// Both copies behind a SOCKS5 proxy (microsocks) and the direct way
// blocked: a voice call's sound takes the relay over TCP. The remote pane's
// menu offers no video in a voice call: its 接收视频 does nothing, where
// 接收音频 is taken; no video channel is announced.
TEST_F(QovCall, AVoiceCallThroughASocks5ProxyTakesTheTcpRelayAndGreysReceiveVideo)
{
    KV_REQUIRE_PULSEAUDIO();
    if (!nettest::CMicrosocks::Available())
        GTEST_SKIP() << "microsocks is not installed";
    nettest::CMicrosocks socks;
    ASSERT_TRUE(socks.Start());
    for (CQovFolder* qov : {&alice, &bob})
        AddLoginKeys(*qov, "ProxyType=2\nProxyServerIP=127.0.0.1\nProxyPort=" + std::to_string(socks.Port()) + "\n");
    harness.WithholdPeerLink(kAlice, kBob);
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    ASSERT_NO_FATAL_FAILURE(StartCall('a'));
    EXPECT_TRUE(WaitNotice(bob, "TCP中转连接上对方的音频通道")) << AudioNotice(bob);
    ExpectHeard("micA", "spkB", 1000, bob);

    // Bob's remote pane (the top of his call column), its menu by the
    // right button; p is 接收视频's key, a 接收音频's.
    Tool("xdotool windowactivate --sync " + bobWindow);
    for (const char* key : {"p", "a"})
        EXPECT_TRUE(ChooseFromMenu("mousemove --sync 1040 200 click 3", {key})) << "no menu for " << key;
    EXPECT_TRUE(WaitUntil([&] { return SessionLog(bob).find("call pane menu: 1001") != std::string::npos; }, 5000))
        << "the menu was not reached";
    EXPECT_EQ(SessionLog(bob).find("call pane menu: 1002"), std::string::npos);
    EXPECT_EQ(SessionLog(bob).find("视频通道"), std::string::npos);
    HangUpFrom(false, 'a');
}

}  // namespace

// With the direct way blocked alice plays bob a clip made by ffmpeg (a
// moving pattern with its frame counter, a 600 Hz tone pulsed four times a
// second) from her call menu's 给对方播放影音文件, picked in the open-file
// dialog: bob's pane shows it moving and his speaker plays the tone, both
// through the relay of alice's camera pane, which her window announced.
TEST_F(QovCall, WithTheDirectWayBlockedAlicePlaysBobAClip)
{
    KV_REQUIRE_PULSEAUDIO();
    const std::string clip = alice.Tmp() / "clip.avi";
    const codectest::RunResult made = codectest::Run(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc=size=176x144:rate=15:duration=60", "-f", "lavfi", "-i",
         "aevalsrc=0.5*sin(600*2*PI*t)*pow(sin(4*PI*t)\\,2):s=16000:d=60", "-c:v", "mpeg4", "-c:a", "mp2", clip});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    harness.WithholdPeerLink(kAlice, kBob);
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_NO_FATAL_FAILURE(SignInBoth(pulse));
    ASSERT_NO_FATAL_FAILURE(StartCall(
        'p', [&] { ASSERT_TRUE(PickInFileDialog(aliceWindow, clip)) << "the open-file dialog took no clip"; }));
    EXPECT_TRUE(WaitNotice(bob, "UDP中转连接上对方的音频通道")) << AudioNotice(bob);

    // Bob's remote pane, below its status strip: the pictures change.
    const CRect pane(955, 110, 1144, 260);
    wxImage before = GrabScreen(pane);
    int changes = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const wxImage now = GrabScreen(pane);
            // The counter and the moving band: a few hundred pixels.
            if (CompareImages(before, now).badFraction > 0.002)
                ++changes;
            before = now;
            return changes >= 3;
        },
        20000))
        << "bob's pane did not move (" << changes << " changes)";
    KeepScreenshot("root", "QovCallClip");

    nettest::CChildProcess recorder;
    const std::string heardPath = bob.Tmp() / "clip-heard.raw";
    ASSERT_TRUE(recorder.Start({"parec", "--raw", "--device=spkB.monitor", "--format=s16le",
                                "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20", heardPath},
                               std::string(bob.Tmp() / "parec.log")));
    EXPECT_TRUE(WaitUntil(
        codectest::WhenGrown(heardPath, [](const codectest::Samples& s) { return HoldsTone(s, 600); }), 20000))
        << "bob's speaker did not play the clip's tone";
    recorder.Stop();
    HangUpFrom(false, 'v');
}
