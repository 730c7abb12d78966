#pragma once
// The audio wizard's test page: live level and bit rate of a voice capture
// channel, optional playback of what is captured, the mixer's input and
// output volume, and the voice engine's four switches.
//
// Threads: everything on the user-interface thread except
// OnVoiceCaptureData, which the voice engine calls on its capture thread;
// it reads only the published player pointer and the playback flag.
#include "interfaces/VoiceEngine.h"

#include <wx/timer.h>
#include <wx/wizard.h>

#include <atomic>

class wxCheckBox;
class wxSlider;
class wxStaticText;
class wxToggleButton;
class CLevelSliderCtrl;
class CSetupAudioSheet;
class IAudioMixer;

class CSetupAudioRecordPlayPage : public wxWizardPageSimple, public IVoiceCaptureChannelNotify {
public:
    enum {
        IDD = 9008,
        IDC_PICTURE = 9007,
        IDC_PLAYBACK = 9012,
        IDC_BITRATE = 9006,
        IDC_INPUT = 9009,
        IDC_OUTPUT = 9008,
        IDC_AEC = 9004,
        IDC_VAD = 9005,
        IDC_NS = 9002,
        IDC_AGC = 9003,
        TIMER_BITRATE = 3000,
        TIMER_LEVEL = 1000,
    };

    explicit CSetupAudioRecordPlayPage(CSetupAudioSheet* sheet);
    ~CSetupAudioRecordPlayPage() override;

    void OnVoiceCaptureData(const char* data, int length) override;

private:
    void OnChanged(wxWizardEvent& ev);
    void OnChanging(wxWizardEvent& ev);
    void OnCheck(wxCommandEvent& ev);
    void OnPlayback(wxCommandEvent& ev);
    void OnTimer(wxTimerEvent& ev);
    void Start();
    // Stops the timers and releases the channels and the mixer.
    void Stop();

    CSetupAudioSheet* m_sheet;
    wxToggleButton* m_playbackButton;
    wxStaticText* m_bitrate;
    CLevelSliderCtrl* m_input;
    wxSlider* m_output;
    wxCheckBox* m_aec;
    wxCheckBox* m_vad;
    wxCheckBox* m_ns;
    wxCheckBox* m_agc;
    wxTimer m_bitrateTimer;
    wxTimer m_levelTimer;

    IVoiceCaptureChannel* m_capture = nullptr;
    IVoicePlayerChannel* m_player = nullptr;
    IAudioMixer* m_mixer = nullptr;
    // Published before the capture channel starts, cleared after its release.
    std::atomic<IVoicePlayerChannel*> m_feed{nullptr};
    std::atomic<bool> m_playback{false};
};
