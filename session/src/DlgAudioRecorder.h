#pragma once
// "语音邮件": the modal recorder of a voice mail. It records from the
// microphone into the recording folder, lets the user listen while
// recording and preview the file in the recording player, and ends with OK
// once a recording and a note are there; the opener then sends the file
// as an office file with the note.
//
// User-interface thread; the recording's own threads stay in
// CVoiceMailRecorder.
#include <functional>
#include <memory>
#include <string>

#include "VoiceMailRecorder.h"
#include "skin/SkinDialog.h"

class CDlgMsg;
class CLevelSliderCtrl;
class wxTextCtrl;
class wxToggleButton;

class CDlgAudioRecorder : public CSkinDialog {
public:
    enum : UINT {
        IDD = 29025,
        IDC_ICON = 29019,
        IDC_METER = 9009,
        IDC_MONITOR = 9012,
        IDC_START = 1051,
        IDC_STOP = 1043,
        IDC_PREVIEW = 29012,
        IDC_SEND = 7016,
        IDC_NOTE = 29021,
        ID_METER_TIMER = 1000,
    };
    static constexpr std::uint32_t kMeterMs = 200;

    struct tagSetup {
        IAVMediaFactory& media;
        IThreadLoop& loop;
        std::wstring recordFolder;
        std::string nickname;  // ANSI, from the server
        std::string depart;
        std::wstring programFolder;  // ends with '/'
    };
    CDlgAudioRecorder(wxWindow* parent, tagSetup setup);
    ~CDlgAudioRecorder() override;

    // After OK.
    const std::wstring& GetRecordingPath() const { return m_recorder.GetRecordingPath(); }
    const std::wstring& GetNote() const { return m_note; }

    // The buttons' actions.
    void OnStartRecord();
    void OnStopRecord();
    void OnMonitor();
    void OnPreview();
    void OnSendVoiceMail();
    void UpdateButtons();
    // The recording player of the suite, when it is installed.
    std::wstring PlayerProgram() const { return m_setup.programFolder + L"KVAVPlayer"; }
    bool IsPlayerPresent() const;
    CVoiceMailRecorder& Recorder() { return m_recorder; }
    // Message boxes go through this (tests look at them instead).
    void SetMessageBox(std::function<void(const std::wstring& text, const std::wstring& title)> box)
    {
        m_box = std::move(box);
    }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    void OnDiskFull();
    void Box(const std::wstring& text, const std::wstring& title);

    tagSetup m_setup;
    CVoiceMailRecorder m_recorder;
    CLevelSliderCtrl* m_meter = nullptr;
    wxToggleButton* m_monitor = nullptr;
    wxTextCtrl* m_noteEdit = nullptr;
    std::wstring m_note;
    IThreadLoop::TimerId m_meterTimer = 0;
    std::function<void(const std::wstring&, const std::wstring&)> m_box;
    CLoopToken m_posts;
};
