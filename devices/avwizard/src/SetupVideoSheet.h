#pragma once
// The video settings wizard: the sheet's seven values and its four pages
// (start, settings, preview, finish). User-interface thread.
#include <wx/bitmap.h>
#include <wx/wizard.h>

class CSetupVideoDevicePage;
class CSetupVideoPlayPage;

class CSetupVideoSheet : public wxWizard {
public:
    CSetupVideoSheet(wxWindow* parent, const wxBitmap& picture);

    bool Run();

    int device = 0;
    int codec = 0;
    int rate = 0;
    int size = 0;
    int quality = 0;
    bool deinterlace = false;
    bool denoise = false;
    const wxBitmap picture;

private:
    wxWizardPageSimple* m_startPage;
};

// A page of texts only, with the side picture: the start and finish pages.
wxWizardPageSimple* MakeVideoTextPage(CSetupVideoSheet* sheet, std::initializer_list<const char*> lines);
