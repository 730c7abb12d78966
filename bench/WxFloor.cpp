// The floor the toolkit sets: a wx program on GTK 3 that shows one empty
// frame and idles. scripts/measure-signin.sh starts it beside the main
// program and compares the time to the first paint and the resident memory.
// It writes "frame shown" to standard error once the frame has painted.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <cstdio>

namespace {

class CFloorApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, L"floor", wxDefaultPosition, wxSize(320, 240));
        frame->Bind(wxEVT_PAINT, [frame, this](wxPaintEvent&) {
            wxPaintDC dc(frame);
            if (!m_shown) {
                m_shown = true;
                std::fprintf(stderr, "frame shown\n");
                std::fflush(stderr);
            }
        });
        frame->Show();
        return true;
    }

private:
    bool m_shown = false;
};

}  // namespace

wxIMPLEMENT_APP(CFloorApp);
