/*
 * Builds the audio wizard from two chained pages, plus the picture loading and unit conversion its
 * pages use. Both pages hold the sheet pointer and store their results in its public fields, where
 * the caller finds them after Run.
 */
#include "SetupAudioSheet.h"

#include "SetupAudioRecordDevicePage.h"
#include "SetupAudioRecordPlayPage.h"
#include "base/Paths.h"
#include "interfaces/AVWizard.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

CSetupAudioSheet::CSetupAudioSheet(wxWindow* parent, const wxBitmap& picture)
    : wxWizard(parent, wxID_ANY, wxString::FromUTF8(kAudioWizardTitle)), picture(picture)
{
    m_devicePage = new CSetupAudioRecordDevicePage(this);
    m_playPage = new CSetupAudioRecordPlayPage(this);
    wxWizardPageSimple::Chain(m_devicePage, m_playPage);
    SetPageSize(DuSize(this, 291, 163));
}

bool CSetupAudioSheet::Run()
{
    return RunWizard(m_devicePage);
}

wxBitmap LoadWizardPicture()
{
    const wxString file = wxString(GetAplicationPath()) + "Languages/wizard.bmp";
    wxBitmap bitmap;
    if (wxFileName::FileExists(file)) {
        // Keeps wx from reporting an unreadable file to the user; the bitmap then just stays
        // invalid.
        wxLogNull quiet;
        bitmap.LoadFile(file, wxBITMAP_TYPE_BMP);
    }
    return bitmap;
}

wxPoint Du(wxWindow* page, int x, int y)
{
    return page->ConvertDialogToPixels(wxPoint(x, y));
}

wxSize DuSize(wxWindow* page, int w, int h)
{
    return page->ConvertDialogToPixels(wxSize(w, h));
}
