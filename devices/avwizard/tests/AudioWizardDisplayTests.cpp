// The audio settings wizard on a real X server, its voice engine on a
// PulseAudio daemon of the test's own: sink "M" is the microphone (the
// capture hears its monitor), sink "S" the speakers.
#include "avwizard/LevelSliderCtrl.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/AVWizard.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/VoiceEngine.h"
#include "nettest/ChildProcess.h"
#include "pulsetest/PulseDaemon.h"
#include "WizardDriver.h"
#include "uitest/DisplayTest.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/wizard.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>

using namespace kvtest;
using wizardtest::Find;
using wizardtest::Press;

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"avwizard_audio_display_tests", true, {}, {}}));

struct AudioValues {
    int device = 0;
    int codec = 1;
    bool ns = false, agc = false, aec = false, vad = false;
};

// SetValue sends no event by itself, so the box is changed first and the event is then built by
// hand with the new state, in the order a real click gives.
void Click(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(ev);
}

// Reads the first percentage in the output, so text containing "40%" gives 40. A failed command or
// output without a percentage gives -1, which is more than 1 away from the volumes the callers
// wait for and so keeps them waiting.
int Percent(const codectest::RunResult& result)
{
    std::smatch match;
    if (result.exitCode != 0 || !std::regex_search(result.out, match, std::regex("([0-9]+)%")))
        return -1;
    return std::stoi(match[1]);
}

class AudioWizard : public ::testing::Test {
protected:
    // The sinks and defaults have to exist before the engine starts, because it is to use
    // M.monitor as microphone and S as speakers. The started flag is set last, so a SetUp that
    // stops early leaves TearDown nothing to undo.
    void SetUp() override
    {
        KV_REQUIRE_PULSEAUDIO();
        pulse = std::make_unique<pulsetest::CPulseDaemon>(std::vector<std::string>{"M", "S"});
        ASSERT_TRUE(pulse->Running()) << pulse->Error();
        ASSERT_EQ(pulse->Pactl({"set-default-source", "M.monitor"}).exitCode, 0);
        ASSERT_EQ(pulse->Pactl({"set-default-sink", "S"}).exitCode, 0);
        pulse->UseSource("M.monitor");
        pulse->UseSink("S");
        InitVoiceEngine();
        InitAudioIO(false);
        started = true;
    }
    void TearDown() override
    {
        // googletest calls TearDown even after a fatal failure in SetUp, hence the check. The
        // engine is taken down in reverse order while the daemon, a member, still exists.
        if (started) {
            UnInitAudioIO();
            UnInitVoiceEngine();
        }
    }
    // Runs the wizard on v's members and returns its result: the tests see 0 for cancel and 1 for
    // Finish. An ASSERT in script only leaves the script, so the expectations after Run are still
    // checked.
    int Run(AudioValues& v, const std::function<void(wxWizard*)>& script)
    {
        return wizardtest::RunWizard(
            kAudioWizardTitle,
            [&] { return DoAudioSettingWizard(v.device, v.codec, v.ns, v.agc, v.aec, v.vad, nullptr); }, script);
    }
    void Next(wxWizard* wizard) { Press(wizard, wxID_FORWARD); }
    // Next, then the test page's level slider once it is up (null if not).
    CLevelSliderCtrl* OpenTestPage(wxWizard* wizard)
    {
        Next(wizard);
        WaitUntil([&] { return Find<CLevelSliderCtrl>(wizard, 9009) != nullptr; });
        return Find<CLevelSliderCtrl>(wizard, 9009);
    }
    // Plays a tone into the microphone sink until the test ends.
    void PlayIntoMicrophone()
    {
        // 16000 * 60 samples at pacat's rate of 16000 last 60 seconds; at two bytes each the file
        // holds 1,920,000 bytes.
        const codectest::Samples tone = codectest::Tone(700, 16000 * 60, 12000);
        const std::string raw = pulse->Folder() + "/tone.raw";
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
        out.close();
        ASSERT_TRUE(
            tonePlayer.Start({"pacat", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d", "M", raw},
                             pulse->Folder() + "/pacat.log"));
    }

    std::unique_ptr<pulsetest::CPulseDaemon> pulse;
    // Declared after pulse and therefore destroyed before it, so the player goes before the daemon
    // it plays to.
    nettest::CChildProcess tonePlayer;
    bool started = false;
};

}  // namespace

TEST_F(AudioWizard, CancelWritesNothingButClickedSwitchesStay)
{
    EnableAudioNS(false);
    AudioValues v;
    v.device = 0;
    v.codec = 1;
    const int result = Run(v, [&](wxWizard* wizard) {
        Next(wizard);
        ASSERT_TRUE(WaitUntil([&] { return Find<wxCheckBox>(wizard, 9002) != nullptr; }));
        Click(Find<wxCheckBox>(wizard, 9002));
        Press(wizard, wxID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(v.device, 0);
    EXPECT_EQ(v.codec, 1);
    // Box 9002 acts on the engine at once, while v is left alone on cancel, so the two end up
    // different.
    EXPECT_FALSE(v.ns);
    EXPECT_TRUE(IsEnableAudioNS());
}

TEST_F(AudioWizard, DevicePageRows)
{
    const int devices = GetAudioCaptureDeviceCount();
    ASSERT_GE(devices, 1);
    struct Row {
        const char* note;
        int device, codec;
        int shownDevice;  // selection, -1 none
        const char* shownCodec;
        int returnedDevice, returnedCodec;
    };
    std::vector<Row> rows = {
        {"codec 7 shows narrow band and gives 0", 0, 7, 0, "窄带音频", 0, 0},
        {"codec 1 is wide band", 0, 1, 0, "宽带音频", 0, 1},
    };
    // The next two rows depend on the machine: index 1 needs a second device, and index 5 is out
    // of range only with at most five devices (0 to 4).
    if (devices >= 2)
        rows.push_back({"index 1 selects the second device", 1, 0, 1, "窄带音频", 1, 0});
    if (devices <= 5)
        rows.push_back({"index 5: none selected, returned unchanged", 5, 0, -1, "窄带音频", 5, 0});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        AudioValues v;
        v.device = row.device;
        v.codec = row.codec;
        const int result = Run(v, [&](wxWizard* wizard) {
            auto* device = Find<wxChoice>(wizard, 9006);
            auto* codec = Find<wxChoice>(wizard, 9007);
            ASSERT_TRUE(device && codec);
            // The side picture drawn at build time beside the program.
            EXPECT_NE(Find<wxStaticBitmap>(wizard, 9008), nullptr);
            EXPECT_EQ(static_cast<int>(device->GetCount()), std::min(devices, kAudioDeviceRows));
            EXPECT_EQ(device->GetSelection(), row.shownDevice);
            EXPECT_EQ(codec->GetStringSelection(), wxString::FromUTF8(row.shownCodec));
            Next(wizard);
            // The same button id is Next here and Finish on the test page, so that page has to be
            // up before the second press.
            ASSERT_TRUE(WaitUntil([&] { return Find<wxCheckBox>(wizard, 9002) != nullptr; }));
            Press(wizard, wxID_FORWARD);  // Finish
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(v.device, row.returnedDevice);
        EXPECT_EQ(v.codec, row.returnedCodec);
    }
}

TEST_F(AudioWizard, FinishReturnsTheBoxesWhichStartFromTheEngine)
{
    // Each engine switch is the opposite of v's, so the results tell which side the boxes start
    // from: v.ns goes in true and comes back false.
    EnableAudioNS(false);
    EnableAudioAGC(true);
    EnableAudioAEC(false);
    EnableAudioVAD(false);
    AudioValues v;
    v.ns = true;
    v.agc = false;
    v.aec = true;
    v.vad = true;
    const int result = Run(v, [&](wxWizard* wizard) {
        Next(wizard);
        ASSERT_TRUE(WaitUntil([&] { return Find<wxCheckBox>(wizard, 9005) != nullptr; }));
        EXPECT_FALSE(Find<wxCheckBox>(wizard, 9002)->GetValue());
        EXPECT_TRUE(Find<wxCheckBox>(wizard, 9003)->GetValue());
        Click(Find<wxCheckBox>(wizard, 9005));  // voice detection on
        // v.vad is true on the way in as well, so the engine is asked directly whether the click
        // took effect.
        EXPECT_TRUE(IsEnableAudioVAD());
        Press(wizard, wxID_FORWARD);
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(v.ns);
    EXPECT_TRUE(v.agc);
    EXPECT_FALSE(v.aec);
    EXPECT_TRUE(v.vad);
    EnableAudioVAD(false);
}

TEST_F(AudioWizard, ToneLightsTheMeterAndShowsTheBitRate)
{
    PlayIntoMicrophone();
    EnableAudioAGC(false);
    AudioValues v;
    Run(v, [&](wxWizard* wizard) {
        auto* meter = OpenTestPage(wizard);
        ASSERT_NE(meter, nullptr);
        auto* bitrate = Find<wxStaticText>(wizard, 9006);
        ASSERT_TRUE(meter->IsEnabled());
        // Bounds far above what the meter and the 2-second bit-rate timer
        // need: only a wizard that never sees sound reaches them.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const CLevelSegments m = meter->Segments();
                // More lit than green means the yellow part is reached, so faint noise that lights
                // a few green segments does not pass.
                return m.lit > m.green;
            },
            60000))
            << "level " << meter->GetLevel();
        EXPECT_TRUE(WaitUntil([&] { return bitrate->GetLabel().EndsWith(" kb/s"); }, 60000));
        // The wait only looks at the ending; this checks the whole label, a number with exactly
        // two decimals such as 12.34 kb/s.
        EXPECT_TRUE(std::regex_match(bitrate->GetLabel().ToStdString(), std::regex("[0-9]+\\.[0-9]{2} kb/s")))
            << bitrate->GetLabel();
    });
}

// What the speakers' monitor records while the test page runs: silence
// until playback is checked, then the microphone's tone.
TEST_F(AudioWizard, PlaybackGatesTheLoopToTheSpeakers)
{
    PlayIntoMicrophone();
    // Records the speakers' monitor and returns the loudest sample's absolute value; the whole
    // recording counts, so silence at its start does not matter.
    const auto peakHeard = [&](const std::string& name, std::size_t seconds) {
        const std::string file = pulse->Folder() + "/" + name;
        nettest::CChildProcess recorder;
        EXPECT_TRUE(recorder.Start({"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d",
                                    "S.monitor", "--file-format=raw", file},
                                   file + ".log"));
        // Two bytes a sample: 2 seconds are 64,000 bytes, 4 seconds 128,000. The file's size ends
        // the recording, not a clock, so parec's start-up time does not shorten it.
        const std::uintmax_t bytes = seconds * 16000 * 2;
        WaitUntil(
            [&] {
                // The file may not exist yet. With an error code file_size does not throw but
                // returns the largest value, which would pass the size test, so error is checked
                // too.
                std::error_code error;
                const std::uintmax_t size = std::filesystem::file_size(file, error);
                return !error && size >= bytes;
            },
            60000);
        recorder.Stop();
        std::ifstream in(file, std::ios::binary);
        int peak = 0;
        std::int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), 2))
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        return peak;
    };
    // The tone as it is, not treated as noise or echo.
    EnableAudioNS(false);
    EnableAudioAEC(false);
    EnableAudioAGC(false);
    AudioValues v;
    Run(v, [&](wxWizard* wizard) {
        auto* meter = OpenTestPage(wizard);
        ASSERT_NE(meter, nullptr);
        // Shows that the tone reaches the engine, so the silence recorded next is the gate's doing
        // and not a missing tone.
        ASSERT_TRUE(WaitUntil([&] { return meter->GetLevel() > 0; }, 60000)) << "the microphone hears nothing";
        EXPECT_LT(peakHeard("off.raw", 2), 300);

        auto* playback = Find<wxToggleButton>(wizard, 9012);
        // Unlike in Click, the button's value is not set here, so the check on GetValue shows that
        // handling the event has set it.
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, playback->GetId());
        click.SetEventObject(playback);
        playback->GetEventHandler()->ProcessEvent(click);
        EXPECT_TRUE(playback->GetValue());
        EXPECT_GT(peakHeard("on.raw", 4), 2000);
    });
}

TEST_F(AudioWizard, SlidersMoveTheMixerVolumes)
{
    AudioValues v;
    Run(v, [&](wxWizard* wizard) {
        Next(wizard);
        ASSERT_TRUE(WaitUntil([&] { return Find<wxSlider>(wizard, 9008) != nullptr; }));
        auto* input = Find<CLevelSliderCtrl>(wizard, 9009);
        auto* output = Find<wxSlider>(wizard, 9008);
        EXPECT_EQ(input->GetPos(), 100);  // where the mixer stands
        EXPECT_EQ(output->GetValue(), 100);
        output->SetValue(40);
        wxCommandEvent moved(wxEVT_SLIDER, output->GetId());
        moved.SetInt(40);
        moved.SetEventObject(output);
        output->GetEventHandler()->ProcessEvent(moved);
        // The volume is set in another process, so pactl is asked until it agrees; one percent
        // either way allows for rounding.
        EXPECT_TRUE(WaitUntil([&] { return std::abs(Percent(pulse->Pactl({"get-sink-volume", "S"})) - 40) <= 1; }));

        input->SetFocus();
        input->SetPos(60);
        // A left key press takes the slider one step down, from 60 to 59, and the source's volume
        // has to follow.
        wxKeyEvent left(wxEVT_KEY_DOWN);
        left.m_keyCode = WXK_LEFT;
        input->GetEventHandler()->ProcessEvent(left);  // 59
        EXPECT_EQ(input->GetPos(), 59);
        EXPECT_TRUE(WaitUntil([&] {
            return std::abs(Percent(pulse->Pactl({"get-source-volume", "M.monitor"})) - 59) <= 1;
        }));
        Press(wizard, wxID_CANCEL);
    });
}
