#pragma once
// The audio wizard's first page: microphone and codec. User-interface
// thread.
#include <wx/wizard.h>

class wxChoice;
class CSetupAudioSheet;

class CSetupAudioRecordDevicePage : public wxWizardPageSimple {
public:
    enum { IDD = 9005, IDC_PICTURE = 9008, IDC_DEVICE = 9006, IDC_CODEC = 9007 };

    explicit CSetupAudioRecordDevicePage(CSetupAudioSheet* sheet);

private:
    void OnChanged(wxWizardEvent& ev);
    void OnChanging(wxWizardEvent& ev);

    CSetupAudioSheet* m_sheet;
    wxChoice* m_device;
    wxChoice* m_codec;
};
