#pragma once
// The call bar under the own camera: speaker button and slider, microphone
// button and slider (which also shows the input level), camera button. A
// button's command id changes as it toggles: 1093 camera start / 1094
// stop, 1091 microphone start / 1095 stop, 1089 speaker on / 1096 off. The
// sliders and the speaker button set the voice engine's gains and mute
// through the owner.
//
// User-interface thread.
#include <wx/panel.h>

#include "ui/WinTypes.h"

class CImageList;
class CLevelSliderCtrl;

class ICallBarOwner {
public:
    virtual ~ICallBarOwner() = default;
    virtual bool StartLocalVideo() = 0;
    virtual void StopLocalVideo() = 0;
    virtual bool StartLocalAudio() = 0;
    virtual void StopLocalAudio() = 0;
    virtual void SetMicVolume(float volume) = 0;
    virtual float GetMicVolume() = 0;
    virtual void SetSpeakerVolume(float volume) = 0;
    virtual float GetSpeakerVolume() = 0;
    // 0 mutes the speaker, 1 lets it play; false when nothing changed.
    virtual bool SwitchSpeaker(int on) = 0;
};

class CDlgCtrl : public wxPanel {
public:
    enum : int {
        IDD = 1098,
        IDC_SPEAKER = 1089,
        IDC_SPEAKER_OFF = 1096,
        IDC_SPEAKER_SLIDER = 1090,
        IDC_MIC = 1091,
        IDC_MIC_STOP = 1095,
        IDC_MIC_SLIDER = 1092,
        IDC_CAMERA = 1093,
        IDC_CAMERA_STOP = 1094,
        IDC_LINE = 29016,
    };

    // icons: the host's 16 x 16 list (may be null).
    CDlgCtrl(wxWindow* parent, ICallBarOwner& owner, const CImageList* icons);

    // The command each button gives now.
    int SpeakerCommand() const { return m_speakerId; }
    int MicCommand() const { return m_micId; }
    int CameraCommand() const { return m_cameraId; }
    // Presses the button that now gives id (nothing when none does).
    void Command(int id);
    void SetMicLevel(int level);
    // Camera and microphone off.
    void StopAll();
    void RestartAudio();
    void RestartVideo();
    CLevelSliderCtrl* GetMicSlider() const { return m_micSlider; }
    CLevelSliderCtrl* GetSpeakerSlider() const { return m_speakerSlider; }
    wxWindow* GetCameraButton() const;
    wxWindow* GetSpeakerButton() const;
    wxWindow* GetMicButton() const;
    // The index in the host's list of the icon a button of the bar shows; -1
    // for another window.
    int IconOf(const wxWindow* button) const;

private:
    class CIconButton;
    void LayoutPane();

    ICallBarOwner& m_owner;
    CIconButton* m_speaker = nullptr;
    CIconButton* m_mic = nullptr;
    CIconButton* m_camera = nullptr;
    CLevelSliderCtrl* m_speakerSlider = nullptr;
    CLevelSliderCtrl* m_micSlider = nullptr;
    wxPanel* m_line = nullptr;
    int m_speakerId = IDC_SPEAKER;
    int m_micId = IDC_MIC;
    int m_cameraId = IDC_CAMERA;
};
