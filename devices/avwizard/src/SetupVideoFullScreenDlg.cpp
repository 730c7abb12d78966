#include "SetupVideoFullScreenDlg.h"

#include <wx/display.h>

CSetupVideoFullScreenDlg::CSetupVideoFullScreenDlg(wxWindow* owner)
    : wxFrame(owner, IDD, "", wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Three pixels past every edge, so that no border of the display shows.
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    SetSize(-3, -3, screen.width + 6, screen.height + 6);
    Show();
}
