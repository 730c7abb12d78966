/*
 * Turns clicks on three icon buttons into start, stop and switch calls on the bar's owner. Each
 * button points at the bar's member that holds its next command; Command carries that out and,
 * when it succeeds, stores the opposite command and sets the icon. StopAll and the restarts go
 * through the same Command, so buttons and state stay in step. The sliders bypass it and hand
 * their volume straight to the owner.
 */
#include "DlgCtrl.h"

#include <wx/dcclient.h>

#include "CallPaneLayout.h"
#include "LevelSliderCtrl.h"
#include "ui/Gdi.h"

// A flat button showing one icon of the host's list; a click gives the
// bar the button's current command.
class CDlgCtrl::CIconButton : public wxPanel {
public:
    // The command is a pointer into the bar, read at each click, so a changed id takes effect
    // without rebinding. The bar is the parent window and outlives the button. The icon list is
    // only borrowed; a null list or an index past its end draws nothing.
    CIconButton(CDlgCtrl& bar, const CImageList* icons, int icon, int* command)
        : wxPanel(&bar, wxID_ANY), m_icons(icons), m_icon(icon)
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            const wxSize s = GetClientSize();
            if (m_icons && m_icon < m_icons->GetImageCount())
                m_icons->Draw(dc, m_icon, (s.x - m_icons->GetSize()) / 2, (s.y - m_icons->GetSize()) / 2);
        });
        Bind(wxEVT_LEFT_UP, [&bar, command](wxMouseEvent&) { bar.Command(*command); });
    }
    void SetIcon(int icon)
    {
        m_icon = icon;
        Refresh();
    }
    int Icon() const { return m_icon; }

private:
    const CImageList* m_icons;
    int m_icon;
};

CDlgCtrl::CDlgCtrl(wxWindow* parent, ICallBarOwner& owner, const CImageList* icons)
    : wxPanel(parent, IDD), m_owner(owner)
{
    m_speaker = new CIconButton(*this, icons, 11, &m_speakerId);
    m_mic = new CIconButton(*this, icons, 13, &m_micId);
    m_camera = new CIconButton(*this, icons, 15, &m_cameraId);
    m_speakerSlider = new CLevelSliderCtrl(this, IDC_SPEAKER_SLIDER);
    m_micSlider = new CLevelSliderCtrl(this, IDC_MIC_SLIDER);
    // Both sliders work in percent and stay disabled until a microphone start succeeds in Command.
    for (CLevelSliderCtrl* slider : {m_speakerSlider, m_micSlider}) {
        slider->SetRange(0, 100);
        slider->Disable();
    }
    m_line = new wxPanel(this, IDC_LINE);
    m_line->SetBackgroundColour(*wxLIGHT_GREY);
    // The owner takes volumes as fractions: position 75 is passed on as 0.75.
    m_micSlider->Bind(wxEVT_SLIDER,
                      [this](wxCommandEvent& ev) { m_owner.SetMicVolume(static_cast<float>(ev.GetInt()) / 100.0f); });
    m_speakerSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& ev) {
        m_owner.SetSpeakerVolume(static_cast<float>(ev.GetInt()) / 100.0f);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        // Skip lets the default size handling run as well.
        ev.Skip();
        LayoutPane();
    });
}

void CDlgCtrl::LayoutPane()
{
    const wxSize c = GetClientSize();
    const tagCallBarRects r = CallBarLayout(CRect(0, 0, c.x, c.y));
    m_speaker->SetSize(ToWx(r.speaker));
    m_speakerSlider->SetSize(ToWx(r.speakerSlider));
    m_mic->SetSize(ToWx(r.mic));
    m_micSlider->SetSize(ToWx(r.micSlider));
    m_camera->SetSize(ToWx(r.camera));
    m_line->SetSize(ToWx(r.line));
}

// A command is carried out only while it is its button's current one, so a repeated or untimely
// one does nothing. Starts and speaker switches change the id and icon only if the owner returns
// true; stops always do.
void CDlgCtrl::Command(int id)
{
    switch (id) {
    case IDC_CAMERA:
        if (m_cameraId == IDC_CAMERA && m_owner.StartLocalVideo()) {
            m_cameraId = IDC_CAMERA_STOP;
            m_camera->SetIcon(15);
        }
        break;
    case IDC_CAMERA_STOP:
        if (m_cameraId == IDC_CAMERA_STOP) {
            m_owner.StopLocalVideo();
            m_cameraId = IDC_CAMERA;
            m_camera->SetIcon(14);
        }
        break;
    case IDC_MIC:
        if (m_micId == IDC_MIC && m_owner.StartLocalAudio()) {
            m_micId = IDC_MIC_STOP;
            m_mic->SetIcon(12);
            m_micSlider->Enable();
            // Adding 0.5 rounds to the nearest percent: 0.756 gives 76.1 and so 76, where plain
            // truncation would give 75.
            m_micSlider->SetPos(static_cast<int>(m_owner.GetMicVolume() * 100.0f + 0.5f));
            m_speakerSlider->Enable();
            m_speakerSlider->SetPos(static_cast<int>(m_owner.GetSpeakerVolume() * 100.0f + 0.5f));
        }
        break;
    case IDC_MIC_STOP:
        if (m_micId == IDC_MIC_STOP) {
            m_owner.StopLocalAudio();
            m_micId = IDC_MIC;
            // Only the slider is reset here; the next start reads the volume back from the owner.
            m_micSlider->SetPos(0);
            m_micSlider->Disable();
            m_mic->SetIcon(13);
        }
        break;
    case IDC_SPEAKER:
        // Unlike the stops, both speaker directions depend on the owner's answer, and a refusal
        // leaves the button offering the same command again.
        if (m_speakerId == IDC_SPEAKER && m_owner.SwitchSpeaker(0)) {
            m_speakerId = IDC_SPEAKER_OFF;
            m_speaker->SetIcon(10);
        }
        break;
    case IDC_SPEAKER_OFF:
        if (m_speakerId == IDC_SPEAKER_OFF && m_owner.SwitchSpeaker(1)) {
            m_speakerId = IDC_SPEAKER;
            m_speaker->SetIcon(11);
        }
        break;
    default:
        break;
    }
}

void CDlgCtrl::SetMicLevel(int level)
{
    m_micSlider->SetLevel(level);
}

// Needs no check of what is running, since Command ignores a stop for something already stopped.
// The speaker's state is left alone.
void CDlgCtrl::StopAll()
{
    Command(IDC_CAMERA_STOP);
    Command(IDC_MIC_STOP);
}

// Also starts a microphone that was off: the stop is then ignored and the start goes ahead. If the
// owner refuses the start, audio stays stopped.
void CDlgCtrl::RestartAudio()
{
    Command(IDC_MIC_STOP);
    Command(IDC_MIC);
}

// Behaves like RestartAudio, so a camera that was off is switched on.
void CDlgCtrl::RestartVideo()
{
    Command(IDC_CAMERA_STOP);
    Command(IDC_CAMERA);
}

// The button class is complete only in this source file, so the getters are defined here and hand
// out plain windows.
wxWindow* CDlgCtrl::GetCameraButton() const
{
    return m_camera;
}

wxWindow* CDlgCtrl::GetSpeakerButton() const
{
    return m_speaker;
}

wxWindow* CDlgCtrl::GetMicButton() const
{
    return m_mic;
}

// Compares addresses only, so a null or foreign window gives -1.
int CDlgCtrl::IconOf(const wxWindow* button) const
{
    for (const CIconButton* b : {m_speaker, m_mic, m_camera})
        if (b == button)
            return b->Icon();
    return -1;
}
