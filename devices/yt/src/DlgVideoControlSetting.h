#pragma once
// The decoder settings dialog (dialog 101): port, decoder number and
// decoder type of one camera, and a test mode that steers the camera with
// the control panel through a command processor of its own.
// User-interface thread.
#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "VideoControlSettingModel.h"
#include "yt/KVYT.h"

class wxCheckBox;
class wxComboBox;

class CDlgVideoControlSetting : public wxDialog, public IDlgYTNotify {
public:
    enum : int {
        IDD = 101,
        IDC_PORT_LABEL = 102,
        IDC_NUMBER_LABEL = 103,
        IDC_TYPE_LABEL = 104,
        IDC_TYPE = 105,
        IDC_PORT = 106,
        IDC_GROUP = 109,
        IDC_TEST = 110,
        IDC_NUMBER = 113,
    };
    static constexpr int kTestTimerMs = 100;

    using ProcessorFactory = std::function<std::unique_ptr<IAVVideoControlCommandProcessor>()>;

    // factory makes the test mode's processor (CreateVideoControlCommandProcessor
    // for the library's own dialog).
    CDlgVideoControlSetting(wxWindow* parent, int index, ProcessorFactory factory);
    ~CDlgVideoControlSetting() override;

    void OnYTCommand(int code) override;
    void OnYTSpeed(int speed) override;

    IDlgYT* Panel() const { return m_panel.get(); }
    bool IsTesting() const { return m_processor != nullptr; }

private:
    void OnTestMode(wxCommandEvent& ev);
    void OnTimer(wxTimerEvent& ev);
    void OnOK(wxCommandEvent& ev);
    void OnCancel(wxCommandEvent& ev);
    void OnClose(wxCloseEvent& ev);
    void PlacePanel();
    void StartTest();
    void StopTest();
    // Every way out: the timer, the panel and the processor go.
    void Finish(int result);
    void ReadLists();

    int m_index;
    ProcessorFactory m_factory;
    CVideoControlSettingModel m_model;
    std::unique_ptr<IDlgYT> m_panel;
    std::unique_ptr<IAVVideoControlCommandProcessor> m_processor;
    VIDEO_CONTROL_COMMAND m_block;
    wxTimer m_timer;
    wxComboBox* m_type = nullptr;
    wxComboBox* m_port = nullptr;
    wxComboBox* m_number = nullptr;
    wxCheckBox* m_test = nullptr;
};
