// tmdemo: a layout manager with coloured placeholder windows.
//
//   tmdemo [--template <0..12>] [--children <n>] [--screenshot <png>] [--fullscreen]
//
// Keys: 0-9 and a-c choose the template (a = 10, b = 11, c = 12), f shows the
// first window full screen (Escape leaves), t turns the tabs on or off.
// With --screenshot the manager's area (or the full-screen window with
// --fullscreen) is saved as a picture once shown, and the program ends.
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "DemoChild.h"
#include "layout/ITMWndManager.h"
#include "ui/Screenshot.h"
#include "ui/UiEnvironment.h"

namespace {

// Parses the command line, puts one host frame on screen and fills a layout manager with coloured
// panels, so that layouts can be tried by key or captured by a script. The application checks the
// options before it builds the frame; the frame creates the manager, attaches the panels and then
// passes its size changes and key presses on to it. A screenshot run adds a one-shot timer that
// grabs the screen, takes the frame down and leaves the main loop. Both ways out go through
// Teardown, which needs the panels and the manager still alive.
const wxColour kColours[] = {{200, 60, 60}, {60, 160, 60}, {60, 90, 200}, {220, 180, 40}, {150, 70, 170},
                             {40, 170, 170}, {230, 120, 40}, {110, 110, 110}, {240, 240, 240}, {20, 20, 90}};

class CHostFrame : public wxFrame, public ITMWndManagerNotify {
public:
    CHostFrame(TM_TYPE type, int children)
        : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("KVSuite 视频布局演示"), wxPoint(40, 40), wxSize(660, 500))
    {
        // The outer size in the initialiser is only a start: decorations differ by platform, so
        // the client area is set on its own to match the manager's first rectangle.
        SetClientSize(640, 480);
        m_manager = CreateTMWndManager(this, type, *this);
        if (!m_manager)
            return;
        m_manager->MoveWindow(0, 0, 640, 480, true);
        for (int i = 0; i < children; ++i) {
            // Child 0 is video, child 1 the whiteboard and child 2 onwards remote video; colours
            // repeat after ten, so child 10 looks like child 0.
            const int kind = i == 1 ? TM_WND_WHITEBOARD : (i == 0 ? TM_WND_VIDEO : TM_WND_VIDEO_REMOTE);
            auto* child = new CDemoChild(this, wxString::Format("%d", i), kColours[i % 10], kind);
            m_children.push_back(child);
            // The first two share the main cell (its tabs show), the others
            // take free cells, growing the template when needed.
            const int index = i < 2 ? static_cast<int>(m_manager->GetMainWndIndex()) : m_manager->GetFreeWndIndexEx();
            // A child with a negative index stays hidden, as its constructor left it, but remains
            // in m_children for Teardown.
            if (index >= 0)
                m_manager->AttachWnd(child, static_cast<std::uint32_t>(index));
        }
        Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
            ev.Skip();
            // Size events can still arrive after Teardown has cleared the pointer.
            if (m_manager) {
                const wxSize sz = GetClientSize();
                m_manager->MoveWindow(0, 0, sz.x, sz.y, true);
            }
        });
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) { OnKey(ev); });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
            Teardown();
            ev.Skip();
        });
    }

    // Null when creation failed, which is how OnInit detects it, and again after Teardown.
    ITMWndManager* Manager() const { return m_manager; }
    CDemoChild* First() const { return m_children.empty() ? nullptr : m_children.front(); }

    void Teardown()
    {
        // The children let go while the manager still exists. The panels themselves are deleted
        // later by the frame, their parent window.
        for (CDemoChild* c : m_children)
            c->ReleaseConnections();
        if (m_manager)
            m_manager->Release();
        // Cleared so that a second call cannot release the manager twice and late size or key
        // events leave it alone.
        m_manager = nullptr;
    }

    void OnTMWndChildRemoved(CTMWndChild*) override {}
    void OnTMLayoutChanged() override {}
    void ShowHostWnd(bool show) override { Show(show); }
    void OnTMWndChildAttached(CTMWndChild*, std::uint32_t) override {}
    bool CanChangeLayout() override { return true; }
    void OnTabIndexChanged(std::uint32_t, int) override {}
    void OnFullTMChanged(std::uint32_t, bool) override {}
    void OnFullScrnChanged(std::uint32_t, int, bool) override {}

private:
    void OnKey(wxKeyEvent& ev)
    {
        const int key = ev.GetKeyCode();
        if (!m_manager) {
            ev.Skip();
            return;
        }
        // The key code of a letter is its capital, so pressing b gives 10 + 'B' - 'A' = 11.
        // Handled keys are not skipped and go no further.
        if (key >= '0' && key <= '9')
            m_manager->SetTMType(static_cast<TM_TYPE>(key - '0'));
        else if (key >= 'A' && key <= 'C')
            m_manager->SetTMType(static_cast<TM_TYPE>(10 + key - 'A'));
        else if (key == 'F' && First())
            First()->OnSetFullScrn();
        else if (key == 'T') {
            m_tabs = !m_tabs;
            m_manager->ShowTabs(m_tabs);
            m_manager->ArrangeWnds();
        } else
            ev.Skip();
    }

    ITMWndManager* m_manager = nullptr;
    // Not owned: the frame deletes these windows as its children.
    std::vector<CDemoChild*> m_children;
    bool m_tabs = true;
};

class CDemoApp : public wxApp {
public:
    bool OnInit() override
    {
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("", "template", "layout template 0..12", wxCMD_LINE_VAL_NUMBER);
        parser.AddOption("", "children", "number of placeholder windows", wxCMD_LINE_VAL_NUMBER);
        parser.AddOption("", "screenshot", "save the layout as a PNG and end");
        parser.AddSwitch("", "fullscreen", "show the first window full screen");
        if (parser.Parse() != 0)
            return false;
        long type = TM_EDGE_3;
        long children = 4;
        // Found leaves the variable alone when the option is absent, so the defaults above stand.
        parser.Found("template", &type);
        parser.Found("children", &children);
        parser.Found("screenshot", &m_shot);
        m_full = parser.Found("fullscreen");
        if (type < 0 || type > static_cast<long>(TM_TYPE_LAST)) {
            fprintf(stderr, "tmdemo: template %ld is not a layout template (0..12)\n", type);
            return false;
        }
        m_host = new CHostFrame(static_cast<TM_TYPE>(type), static_cast<int>(children));
        if (!m_host->Manager()) {
            fprintf(stderr, "tmdemo: the layout manager could not be made\n");
            return false;
        }
        m_host->Show();
        // Deferred until the event loop runs, after the frame has been shown.
        if (m_full && m_host->First())
            CallAfter([this] { m_host->First()->OnSetFullScrn(); });
        if (!m_shot.empty()) {
            m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Shoot(); });
            // Fires once, leaving the event loop 800 ms to switch to full screen and paint before
            // the grab.
            m_timer.StartOnce(800);
        }
        return true;
    }

    int OnExit() override { return m_failed ? 1 : 0; }

private:
    void Shoot()
    {
        // Measured before Teardown, which clears the manager pointer.
        wxRect r = m_host->Manager()->GetWnd()->GetScreenRect();
        if (m_full && m_host->First())
            r = m_host->First()->GetScreenRect();
        // CRect takes edges, not a size: x 40 with width 640 gives a right edge of 680.
        const wxImage img = GrabScreen(CRect(r.x, r.y, r.x + r.width, r.y + r.height));
        if (!img.IsOk() || !img.SaveFile(m_shot, wxBITMAP_TYPE_PNG))
            m_failed = true;
        // Destroy sends no close event, so the handler that normally calls Teardown would not run.
        m_host->Teardown();
        m_host->Destroy();
        ExitMainLoop();
    }

    wxString m_shot;
    bool m_full = false;
    CHostFrame* m_host = nullptr;
    wxTimer m_timer;
    bool m_failed = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CDemoApp);

int main(int argc, char** argv)
{
    // Must precede wxEntry, which initialises the toolkit and then calls OnInit.
    PrepareUiEnvironment();
    return wxEntry(argc, argv);
}
