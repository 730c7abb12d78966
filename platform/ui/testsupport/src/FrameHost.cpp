/*
 * Opens a frame holding one panel, lets painting settle before the test body, then destroys it
 * afterwards.
 */
#include <wx/app.h>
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
    ASSERT_TRUE(WaitUntil(Settled()));
}

void FrameHost::TearDown()
{
    wxFrame* gone = frame;
    gone->Destroy();
    // Destroy only queues the frame; WaitUntil's yielding lets the deletion run, and the check
    // merely looks the pointer up.
    EXPECT_TRUE(WaitUntil([gone] { return !wxTheApp->IsScheduledForDestruction(gone); }));
}

}  // namespace kvtest
