#include <wx/frame.h>
#include <wx/panel.h>

#include "ui/Gdi.h"
#include "uitest/DisplayTest.h"

namespace kvtest {

void FrameHost::SetUp()
{
    frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(m_title), wxPoint(700, 500), wxSize(360, 260));
    panel = new wxPanel(frame);
    panel->SetBackgroundColour(ToWx(GetSysColour(SysColour::ButtonFace)));
    frame->Show();
    ASSERT_TRUE(WaitUntil([this] { return frame->IsShownOnScreen(); }));
    Settle();
}

void FrameHost::TearDown()
{
    frame->Destroy();
    Settle(50);
}

}  // namespace kvtest
