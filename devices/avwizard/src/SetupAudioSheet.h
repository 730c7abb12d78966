#pragma once
// The audio settings wizard: the sheet's six values and its two pages, the
// microphone and codec choice, then the live test. User-interface thread.
#include <wx/bitmap.h>
#include <wx/wizard.h>

class CSetupAudioRecordDevicePage;
class CSetupAudioRecordPlayPage;

class CSetupAudioSheet : public wxWizard {
public:
    CSetupAudioSheet(wxWindow* parent, const wxBitmap& picture);

    // Runs modally from the first page; true when ended with Finish.
    bool Run();

    int device = 0;
    int codec = 0;
    bool noiseSuppression = false;
    bool gainControl = false;
    bool echoCancellation = false;
    bool voiceDetection = false;
    const wxBitmap picture;

private:
    CSetupAudioRecordDevicePage* m_devicePage;
    CSetupAudioRecordPlayPage* m_playPage;
};

// "Languages/wizard.bmp" below the program's folder; an invalid bitmap when
// it is missing or unreadable (the pages then show no picture).
wxBitmap LoadWizardPicture();
// Dialog units of a page to pixels.
wxPoint Du(wxWindow* page, int x, int y);
wxSize DuSize(wxWindow* page, int w, int h);
