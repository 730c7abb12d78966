/*
 * Runs a live microphone test while its page is shown. OnChanged calls Start, which creates a
 * player, a capture channel and a mixer; captured packets then go from OnVoiceCaptureData to the
 * player while playback is on, and two timers poll bit rate and level. OnChanging calls Stop,
 * which releases these objects, and copies the four switches to the sheet. Capture thread and
 * user-interface thread share m_feed and m_playback, both atomic, so the player must be published
 * before capture begins and outlive it.
 */
#include "SetupAudioRecordPlayPage.h"

#include "SetupAudioSheet.h"
#include "avwizard/LevelSliderCtrl.h"
#include "interfaces/AudioCtrl.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <cmath>

CSetupAudioRecordPlayPage::CSetupAudioRecordPlayPage(CSetupAudioSheet* sheet)
    : wxWizardPageSimple(sheet), m_sheet(sheet), m_bitrateTimer(this, TIMER_BITRATE), m_levelTimer(this, TIMER_LEVEL)
{
    if (sheet->picture.IsOk())
        new wxStaticBitmap(this, IDC_PICTURE, sheet->picture, Du(this, 0, 0), DuSize(this, 80, 161));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("请对着麦克风以正常说话的语音阅读以下文字："), Du(this, 88, 4));
    auto* hint = new wxStaticText(
        this, wxID_ANY,
        wxString::FromUTF8(
            "“如果当我说话时指示进入黄色区域，说明麦克风调整得合适。如果不是，则需要我把麦克风移近一些。”"),
        Du(this, 88, 16), DuSize(this, 196, 24));
    hint->Wrap(DuSize(this, 196, 24).x);
    m_playbackButton = new wxToggleButton(this, IDC_PLAYBACK, wxString::FromUTF8("实时回放(&T)"), Du(this, 88, 44),
                                          DuSize(this, 60, 14));
    m_bitrate = new wxStaticText(this, IDC_BITRATE, "", Du(this, 156, 47), DuSize(this, 100, 10));
    new wxStaticBox(this, wxID_ANY, wxString::FromUTF8("音量调节"), Du(this, 88, 62), DuSize(this, 196, 56));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("输入音量："), Du(this, 94, 76));
    m_input = new CLevelSliderCtrl(this, IDC_INPUT, Du(this, 140, 73), DuSize(this, 136, 14), TBS_BOTH);
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("输出音量："), Du(this, 94, 98));
    m_output = new wxSlider(this, IDC_OUTPUT, 0, 0, 100, Du(this, 140, 95), DuSize(this, 136, 14));
    m_aec = new wxCheckBox(this, IDC_AEC, wxString::FromUTF8("回声消除"), Du(this, 94, 126));
    m_vad = new wxCheckBox(this, IDC_VAD, wxString::FromUTF8("静音检测"), Du(this, 190, 126));
    m_ns = new wxCheckBox(this, IDC_NS, wxString::FromUTF8("噪音抑制"), Du(this, 94, 142));
    m_agc = new wxCheckBox(this, IDC_AGC, wxString::FromUTF8("自动增益"), Du(this, 190, 142));

    for (wxCheckBox* box : {m_aec, m_vad, m_ns, m_agc})
        box->Bind(wxEVT_CHECKBOX, &CSetupAudioRecordPlayPage::OnCheck, this);
    m_playbackButton->Bind(wxEVT_TOGGLEBUTTON, &CSetupAudioRecordPlayPage::OnPlayback, this);
    Bind(wxEVT_TIMER, &CSetupAudioRecordPlayPage::OnTimer, this);
    // The sliders set the mixer's volumes; without a mixer they do nothing.
    m_input->Bind(wxEVT_SLIDER, [this](wxCommandEvent& ev) {
        if (m_mixer)
            m_mixer->SetMicrophoneVolume(static_cast<float>(ev.GetInt()) / 100.0f);
    });
    m_output->Bind(wxEVT_SLIDER, [this](wxCommandEvent& ev) {
        if (m_mixer)
            m_mixer->SetSpeakerVolume(static_cast<float>(ev.GetInt()) / 100.0f);
    });
    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGED, &CSetupAudioRecordPlayPage::OnChanged, this);
    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGING, &CSetupAudioRecordPlayPage::OnChanging, this);
}

CSetupAudioRecordPlayPage::~CSetupAudioRecordPlayPage()
{
    // A cancelled wizard sends no page-changing event, so the channels may still be open here.
    // After an earlier Stop this one finds null pointers and releases nothing twice.
    Stop();
}

void CSetupAudioRecordPlayPage::OnVoiceCaptureData(const char* data, int length)
{
    // The loop sounds only while playback is checked: no howl on
    // loudspeakers.
    if (!m_playback.load())
        return;
    // Loaded once into a local, so the test and the call use the same pointer even if the other
    // thread stores null in between.
    if (IVoicePlayerChannel* player = m_feed.load())
        player->PlayPacket(data, length);
}

void CSetupAudioRecordPlayPage::OnChanged(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() == this)
        Start();
}

void CSetupAudioRecordPlayPage::OnChanging(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() != this)
        return;
    Stop();
    // These come from the boxes, which Start filled from the engine, so the values the sheet held
    // before are overwritten, not merged.
    m_sheet->noiseSuppression = m_ns->GetValue();
    m_sheet->gainControl = m_agc->GetValue();
    m_sheet->echoCancellation = m_aec->GetValue();
    m_sheet->voiceDetection = m_vad->GetValue();
}

void CSetupAudioRecordPlayPage::Start()
{
    m_ns->SetValue(IsEnableAudioNS());
    m_agc->SetValue(IsEnableAudioAGC());
    m_aec->SetValue(IsEnableAudioAEC());
    m_vad->SetValue(IsEnableAudioVAD());

    m_player = CreateVoicePlayerChannel();
    // Stored before the capture channel is created, so that even its first packet finds the
    // player. Null is allowed: packets are then dropped.
    m_feed.store(m_player);
    m_capture = CreateVoiceCaptureChannel(*this);
    if (!m_capture) {
        // Without capture there is nothing to test: the player is given back, the controls are
        // disabled and the timers stay off. The next visit to the page tries again.
        m_feed.store(nullptr);
        if (m_player)
            m_player->Release();
        m_player = nullptr;
        m_input->Disable();
        m_output->Disable();
        m_playbackButton->Disable();
        return;
    }
    m_mixer = CreateAudioMixer();
    m_playbackButton->Enable();
    m_input->Enable();
    m_input->SetRange(0, 100);
    // The mixer works in fractions and the slider in hundredths, so 0.75 shows as 75; lround takes
    // the nearest step where a cast alone would cut down.
    m_input->SetPos(m_mixer ? static_cast<int>(std::lround(m_mixer->GetMicrophoneVolume() * 100.0f)) : 0);
    m_output->Enable(m_player != nullptr);
    m_output->SetRange(0, 100);
    m_output->SetValue(m_mixer ? static_cast<int>(std::lround(m_mixer->GetSpeakerVolume() * 100.0f)) : 0);
    m_bitrateTimer.Start(2000);
    m_levelTimer.Start(200);
}

void CSetupAudioRecordPlayPage::Stop()
{
    m_bitrateTimer.Stop();
    m_levelTimer.Stop();
    // Turned off before the releases, so that packets still arriving from here on are dropped.
    m_playback.store(false);
    if (m_playbackButton)
        m_playbackButton->SetValue(false);
    // The capture channel is released before the player, because its callback feeds that player;
    // the reverse order would leave m_feed pointing at a released object.
    if (m_capture)
        m_capture->Release();
    m_capture = nullptr;
    m_feed.store(nullptr);
    if (m_player)
        m_player->Release();
    m_player = nullptr;
    if (m_mixer)
        m_mixer->Release();
    m_mixer = nullptr;
}

void CSetupAudioRecordPlayPage::OnCheck(wxCommandEvent& ev)
{
    // Each switch acts on the engine at once; the sheet learns of it when the page is left.
    const bool on = ev.IsChecked();
    switch (ev.GetId()) {
    case IDC_NS:
        EnableAudioNS(on);
        break;
    case IDC_AGC:
        EnableAudioAGC(on);
        break;
    case IDC_AEC:
        EnableAudioAEC(on);
        break;
    case IDC_VAD:
        EnableAudioVAD(on);
        break;
    default:
        break;
    }
}

void CSetupAudioRecordPlayPage::OnPlayback(wxCommandEvent&)
{
    // The flag decides, not the button: it is flipped and the button set to match. SetValue raises
    // no event, so this handler does not run again.
    const bool playback = !m_playback.load();
    m_playback.store(playback);
    m_playbackButton->SetValue(playback);
}

void CSetupAudioRecordPlayPage::OnTimer(wxTimerEvent& ev)
{
    if (!m_capture)
        return;
    if (ev.GetId() == TIMER_BITRATE)
        m_bitrate->SetLabel(wxString::Format("%.2f kb/s", m_capture->GetBitrate()));
    else if (ev.GetId() == TIMER_LEVEL)
        m_input->SetLevel(m_capture->GetInputLevel());
}
