// Two users in a video call through two copies of the program, each signed
// in to the stand-in servers of this process and each with its own
// microphone and speaker: the null sinks of a sound server of the test's
// own, and the synthetic camera. Driven as a user would (xdotool): alice's
// call menu offers the video call, bob's accept link takes it; the frames of
// alice's camera move in bob's remote pane; a tone played into alice's
// microphone comes out of bob's speaker; the hang-up from alice's menu closes
// the call panes of both.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <wx/image.h>

#include "QovProgram.h"
#include "ScreenPattern.h"
#include "codectest/SignalMeasures.h"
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

// True when some 100 ms of the recording hold the tone: loud and mostly of
// its frequency.
bool HoldsTone(const codectest::Samples& s, double hz)
{
    for (std::size_t at = 0; at + kRate / 10 <= s.size(); at += kRate / 20)
        if (codectest::Rms(s, at, at + kRate / 10) > 300 && ShareAt(s, at, kRate / 10, hz) > 0.5)
            return true;
    return false;
}

// The top left of the first link (the history's blue) in that part of the
// screen.
std::optional<wxPoint> LinkIn(const CRect& area)
{
    const wxImage shot = GrabScreen(area);
    if (!shot.IsOk())
        return std::nullopt;
    for (int x = 0; x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y)
            if (shot.GetBlue(x, y) > 180 && shot.GetRed(x, y) < 90 && shot.GetGreen(x, y) < 90)
                return wxPoint(area.left + x, area.top + y);
    return std::nullopt;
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
    std::string OpenWindow(CQovFolder& qov, const std::string& peer, const std::string& title)
    {
        std::string window;
        EXPECT_GT(qov.Start({"cmd=msg/uid=" + peer + "/"}, "second.log"), 0);
        EXPECT_TRUE(WaitUntil([&] { return !(window = WindowTitled(title)).empty(); }, 10000)) << qov.Log();
        return window;
    }
};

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

TEST_F(QovCall, AVideoCallCarriesAlicesToneToBobsSpeakerAndHerHangUpClosesBothPanes)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"micA", "spkA", "micB", "spkB"}, kRate, 1);
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    ASSERT_NO_FATAL_FAILURE(SignIn(pulse, alice, alicePid, "alice", kAlice, "micA", "spkA"));
    ASSERT_NO_FATAL_FAILURE(SignIn(pulse, bob, bobPid, "bob", kBob, "micB", "spkB"));
    const std::string aliceWindow = OpenWindow(alice, "1002", "与 鲍勃 交谈中");
    ASSERT_FALSE(aliceWindow.empty());
    Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
    Tool("xdotool windowactivate --sync " + aliceWindow);

    // Alice's call button (视频 of the tool bar) and its menu's video call.
    Tool("xdotool mousemove --sync 67 67 click 1");
    WaitUntil([] { return false; }, 500);
    Tool("xdotool key v");

    // Bob's window opens with the invitation; he takes it by its link.
    std::string bobWindow;
    ASSERT_TRUE(WaitUntil([&] { return !(bobWindow = WindowTitled("与 艾丽丝 交谈中", false)).empty(); }, 10000))
        << bob.Log();
    Tool("wmctrl -i -a " + bobWindow);
    Tool("xdotool windowmove --sync " + bobWindow + " 600 0");
    std::optional<wxPoint> link;
    ASSERT_TRUE(WaitUntil([&] { return (link = LinkIn(CRect(600, 100, 1000, 180))).has_value(); }, 5000))
        << "no accept link in bob's window";
    const CRect aliceColumn(340, 80, 545, 480), bobColumn(940, 80, 1145, 480);
    EXPECT_FALSE(StatusStripIn(bobColumn));
    Tool("xdotool mousemove --sync " + std::to_string(link->x + 4) + " " + std::to_string(link->y + 2) + " click 1");

    // Both sides show the call panes.
    EXPECT_TRUE(WaitUntil([&] { return StatusStripIn(aliceColumn) && StatusStripIn(bobColumn); }, 10000))
        << "the call panes did not open";

    // Alice's camera moves in bob's remote pane (at the top of his call
    // column): the frame numbers of its pattern advance. They are read below
    // the pane's status strip, from the lower half of the pattern's band.
    constexpr int kPaneX = 955, kPaneW = 189, kBandTop = 104, kBandRows = 8;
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

    // A tone played into alice's microphone comes out of bob's speaker.
    const std::string tonePath = alice.Tmp() / "tone.raw", heardPath = bob.Tmp() / "heard.raw";
    // Pulsed four times a second: the noise suppression of alice's capture
    // learns a steady tone as background noise and takes it out, the sooner
    // the later the call's sound starts flowing.
    codectest::Samples tone = codectest::Tone(1000, kRate * 30);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<std::int16_t>(tone[n] * std::pow(std::sin(M_PI * 4 * static_cast<double>(n) / kRate), 2));
    ASSERT_TRUE(codectest::WriteRawSamples(tonePath, tone));
    nettest::CChildProcess recorder, player;
    ASSERT_TRUE(recorder.Start({"parec", "--raw", "--device=spkB.monitor", "--format=s16le",
                                "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20", heardPath},
                               std::string(bob.Tmp() / "parec.log")));
    ASSERT_TRUE(player.Start({"pacat", "--playback", "--raw", "--device=micA", "--format=s16le",
                              "--rate=" + std::to_string(kRate), "--channels=1", tonePath},
                             std::string(alice.Tmp() / "pacat.log")));
    EXPECT_TRUE(WaitUntil([&] { return HoldsTone(codectest::ReadRawSamples(heardPath), 1000); }, 20000))
        << "bob's speaker did not play the tone; " << codectest::ReadRawSamples(heardPath).size()
        << " samples recorded\n"
        << bob.Log();
    player.Stop();
    recorder.Stop();
    KeepScreenshot("root", "QovCallBoth");

    // Alice hangs up from her call menu: both panes close.
    Tool("xdotool windowactivate --sync " + aliceWindow);
    Tool("xdotool mousemove --sync 67 67 click 1");
    WaitUntil([] { return false; }, 500);
    Tool("xdotool key v");
    EXPECT_TRUE(WaitUntil([&] { return !StatusStripIn(aliceColumn) && !StatusStripIn(bobColumn); }, 10000))
        << "the call panes did not close";
    KeepScreenshot("root", "QovCallHungUp");
}

}  // namespace
