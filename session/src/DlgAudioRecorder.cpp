/*
 * Runs the voice mail dialog by passing clicks to the recorder and reading its state back into the
 * controls. Table buttons arrive in OnCommand, while the listen toggle has its own binding.
 * Starting, stopping and toggling end in UpdateButtons, which takes the enabled state from the
 * recorder instead of keeping a copy. A timer feeds the level meter between start and stop.
 * Sending checks for a recording, then for a note, and only then ends the dialog with OK.
 */
#include "DlgAudioRecorder.h"

#include <ctime>

#include <wx/msgdlg.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "DialogUnits.h"
#include "LevelSliderCtrl.h"
#include "NoteEdit.h"
#include "OfficeFiles.h"
#include "SessionFiles.h"
#include "process/Process.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

// The recorder and the token read m_setup, not the moved-from parameter, so m_setup has to stay
// declared before both of them in the class.
CDlgAudioRecorder::CDlgAudioRecorder(wxWindow* parent, tagSetup setup)
    : CSkinDialog(IDD, parent, DuSize(258, 138), L"语音邮件"),
      m_setup(std::move(setup)),
      m_recorder(m_setup.media, m_setup.loop, [this] { OnDiskFull(); }),
      m_posts(m_setup.loop)
{
}

CDlgAudioRecorder::~CDlgAudioRecorder()
{
    // The meter callback captures this, so the token is cancelled before the recorder is stopped
    // and the members go.
    m_posts.Cancel();
    m_recorder.Stop();
}

bool CDlgAudioRecorder::OnInitDialog()
{
    wxWindow* client = GetClientPanel();
    CreateControls(client, {
                               {IDC_ICON, CtlKind::Picture, L"", DuRect(6, 4, 21, 20)},
                               {0, CtlKind::Static, L"语音邮件可以给您的同事语音留言", DuRect(41, 7, 157, 15)},
                               {0, CtlKind::GroupBox, L"麦克风音量", DuRect(7, 32, 244, 33)},
                               {IDC_START, CtlKind::Button, L"开始留言", DuRect(5, 117, 48, 14)},
                               {IDC_STOP, CtlKind::Button, L"停止留言", DuRect(55, 117, 48, 14)},
                               {IDC_PREVIEW, CtlKind::Button, L"留言预览", DuRect(105, 117, 48, 14)},
                               {IDCANCEL, CtlKind::DefButton, L"关闭", DuRect(155, 117, 48, 14)},
                               {IDC_SEND, CtlKind::Button, L"发送留言", DuRect(205, 117, 48, 14)},
                               {0, CtlKind::Static, L"语音邮件附言：", DuRect(8, 70, 76, 10)},
                               {IDC_NOTE, CtlKind::MultiEdit, L"", DuRect(5, 81, 248, 31)},
                           });
    // Dialog units are rounded down per edge: this one becomes left 21, top 71, right 297, bottom
    // 99, so 276 by 28 pixels.
    const CRect meter = DuRect(14, 44, 184, 17);
    m_meter = new CLevelSliderCtrl(client, IDC_METER, wxPoint(meter.left, meter.top), ToWx(meter).GetSize());
    m_meter->SetRange(0, 100);
    const CRect monitor = DuRect(204, 45, 42, 14);
    m_monitor = new wxToggleButton(client, IDC_MONITOR, L"实时回放", wxPoint(monitor.left, monitor.top),
                                   ToWx(monitor).GetSize());
    m_monitor->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnMonitor(); });
    const CRect line = DuRect(37, 24, 212, 1);
    // The height is given in pixels, since one unit here would round to a single row (39 to 40).
    new wxStaticLine(client, wxID_ANY, wxPoint(line.left, line.top), wxSize(line.Width(), 2));
    m_noteEdit = static_cast<wxTextCtrl*>(GetDlgItem(client, IDC_NOTE));
    LimitNoteLength(m_noteEdit, kNoteMaxChars);
    // Comes last, because it looks the buttons up and sets the toggle, which must exist by then.
    UpdateButtons();
    return true;
}

bool CDlgAudioRecorder::OnCommand(UINT id, int code)
{
    switch (id) {
    case IDC_START:
        OnStartRecord();
        return true;
    case IDC_STOP:
        OnStopRecord();
        return true;
    case IDC_PREVIEW:
        OnPreview();
        return true;
    case IDC_SEND:
        OnSendVoiceMail();
        return true;
    case IDCANCEL:
        // Closing stops a recording first; the file stays.
        OnStopRecord();
        // Leaves the switch without returning, so that the base class still handles the cancel.
        break;
    default:
        break;
    }
    return CSkinDialog::OnCommand(id, code);
}

bool CDlgAudioRecorder::IsPlayerPresent() const
{
    return FileExists(PlayerProgram());
}

void CDlgAudioRecorder::UpdateButtons()
{
    const tagVoiceMailButtons b = m_recorder.Buttons(IsPlayerPresent());
    wxWindow* client = GetClientPanel();
    auto enable = [client](UINT id, bool on) {
        if (wxWindow* w = GetDlgItem(client, id))
            w->Enable(on);
    };
    enable(IDC_START, b.start);
    enable(IDC_STOP, b.stop);
    enable(IDC_MONITOR, b.monitor);
    enable(IDC_METER, b.meter);
    enable(IDC_PREVIEW, b.preview);
    enable(IDC_SEND, b.send);
    // Overwrites the state the click gave the toggle, so it shows whether the recorder is really
    // monitoring.
    if (m_monitor)
        m_monitor->SetValue(m_recorder.IsMonitoring());
}

void CDlgAudioRecorder::OnStartRecord()
{
    // A second start would overwrite m_meterTimer and leave the first timer with no id to kill it
    // by.
    if (m_recorder.IsCapturing())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // An empty folder counts as a failed start: no path is built, the recorder is not called and
    // no timer is set.
    const bool started = !m_setup.recordFolder.empty() &&
                         m_recorder.Start(VoiceMailPath(m_setup.recordFolder, m_setup.nickname, m_setup.depart, local));
    if (started)
        m_meterTimer = m_posts.SetTimer(kMeterMs, [this] {
            if (m_meter && m_recorder.IsCapturing())
                m_meter->SetLevel(m_recorder.ReadMeter());
        });
    UpdateButtons();
}

// Can be called with nothing running, as closing does: a timer id of 0 means there is none to
// kill, and clearing it keeps a second call from killing it again.
void CDlgAudioRecorder::OnStopRecord()
{
    if (m_meterTimer != 0)
        m_posts.KillTimer(m_meterTimer);
    m_meterTimer = 0;
    m_recorder.Stop();
    if (m_meter)
        m_meter->SetLevel(0);
    UpdateButtons();
}

void CDlgAudioRecorder::OnMonitor()
{
    // Listening makes sense only while recording; the stop clears it.
    m_recorder.SetMonitoring(m_recorder.IsCapturing() && !m_recorder.IsMonitoring());
    UpdateButtons();
}

void CDlgAudioRecorder::OnPreview()
{
    // Looks for the player again at the click, as the file may have gone since the buttons were
    // last updated.
    if (!m_recorder.HasRecording() || !IsPlayerPresent())
        return;
    // The path is the player's one argument, whole, whatever it holds.
    kvproc::StartProgram(PlayerProgram(), {m_recorder.GetRecordingPath()});
}

void CDlgAudioRecorder::OnSendVoiceMail()
{
    if (!m_recorder.HasRecording()) {
        Box(L"请录制语音邮件。", L"提示");
        return;
    }
    // The text goes into a local first, so a refused note leaves m_note as it was. Any result but
    // Ok brings the same message and puts the focus in the edit.
    std::wstring note;
    if (CheckNote(m_noteEdit ? m_noteEdit->GetValue().ToStdWstring() : std::wstring(), note) != ENoteCheck::Ok) {
        Box(L"语音邮件附言不能为空。", L"提示");
        if (m_noteEdit)
            m_noteEdit->SetFocus();
        return;
    }
    m_note = note;
    EndDialog(IDOK);
}

void CDlgAudioRecorder::OnDiskFull()
{
    // Stops before the message, so the meter timer and the recording do not run on while the modal
    // box waits for the user.
    OnStopRecord();
    Box(L"语音邮件已达到最大长度，停止留言", L"");
}

// With a hook set no window opens. An empty title, as the full disk's message has, also drops the
// information icon.
void CDlgAudioRecorder::Box(const std::wstring& text, const std::wstring& title)
{
    if (m_box)
        m_box(text, title);
    else
        wxMessageBox(text, title, wxOK | (title.empty() ? 0 : wxICON_INFORMATION), this);
}
