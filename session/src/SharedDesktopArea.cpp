/*
 * A dialog that chooses what a desktop share shows: the whole desktop, a framed region, or one
 * application window picked by dragging the finder onto it. The constructor loads the target's
 * current settings into the controls; after that the radio buttons and m_selected hold the choice,
 * and the target changes only in Apply. During a drag m_hot is the window under the pointer,
 * outlined by four bars, and releasing the button turns it into m_selected. The dialog ends itself
 * with Destroy, so it has to live on the heap.
 */
#include "SharedDesktopArea.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "MatchWindow.h"
#include "WindowFinder.h"
#include "trace/TraceStream.h"

namespace {

const wchar_t kNoWindow[] = L"* 没有窗口被选择 *";
constexpr int kBar = 3;

// Gives 0 for a null window, for one not yet realised and for a display that is not X11. Zero
// means "no window" throughout this code.
std::uint64_t XidOf(const wxWindow* w)
{
    GtkWidget* widget = w ? w->GetHandle() : nullptr;
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk && GDK_IS_X11_WINDOW(gdk) ? static_cast<std::uint64_t>(GDK_WINDOW_XID(gdk)) : 0;
}

}  // namespace

CSharedDesktopArea::CSharedDesktopArea(wxWindow* parent, IShareAreaTarget& target, CMatchWindow* match)
    : wxDialog(parent, IDD, wxString(L"共享方式设置")), m_target(target), m_match(match)
{
    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, IDC_GROUP, wxString(L"请选择需要的共享方式")), wxVERTICAL);
    m_full = new wxRadioButton(this, IDC_FULL, wxString(L"共享整个桌面"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_region = new wxRadioButton(this, IDC_REGION, wxString(L"区域共享"));
    m_window = new wxRadioButton(this, IDC_WINDOW, wxString(L"应用程序窗口共享:"));
    m_finder = new wxPanel(this, IDC_FINDER, wxDefaultPosition, wxSize(32, 32));
    m_choice = new wxStaticText(this, IDC_CHOICE, wxString(kNoWindow), wxDefaultPosition, wxSize(240, -1));
    box->Add(m_full, 0, wxALL, 4);
    box->Add(m_region, 0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_window, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(m_finder, 0, wxALL, 4);
    box->Add(row);
    box->Add(m_choice, 0, wxALL | wxEXPAND, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, wxString(L"确定")), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxString(L"取消")), 0, wxALL, 4);
    buttons->Add(new wxButton(this, IDC_APPLY, wxString(L"应用")), 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 0, wxALL | wxEXPAND, 8);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);

    m_finder->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(m_finder);
        // At rest, while dragging, disabled.
        const wxColour ink = !m_finder->IsEnabled() ? wxColour(160, 160, 160) : m_tracking ? *wxRED : *wxBLACK;
        dc.SetPen(wxPen(ink, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(16, 16, 10);
        // While dragging only the circle is drawn; the mouse cursor shows the cross instead.
        if (!m_tracking) {
            dc.DrawLine(16, 2, 16, 30);
            dc.DrawLine(2, 16, 30, 16);
        }
    });
    m_finder->Bind(wxEVT_LEFT_DOWN, &CSharedDesktopArea::OnFinderDown, this);
    m_finder->Bind(wxEVT_MOTION, &CSharedDesktopArea::OnFinderMove, this);
    m_finder->Bind(wxEVT_LEFT_UP, &CSharedDesktopArea::OnFinderUp, this);
    // wxWidgets expects a window that captures the mouse to handle this event. The drag ends here
    // without changing m_selected.
    m_finder->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_tracking = false;
        Highlight(0);
        m_finder->Refresh();
    });
    // Changing the mode only updates the dialog and the frame; the share itself waits for Apply.
    for (int id : {IDC_FULL, IDC_REGION, IDC_WINDOW})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { RefreshDisplay(); }, id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // A refused choice leaves the dialog open so that the user can correct it.
            if (Apply())
                Destroy();
        },
        wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, IDC_APPLY);
    // Enter and Escape do nothing in the suite's dialogs.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        // A key that is not skipped is swallowed, so the dialog's default and cancel buttons do
        // not see these two.
        if (ev.GetKeyCode() != WXK_RETURN && ev.GetKeyCode() != WXK_ESCAPE)
            ev.Skip();
    });

    if (m_match) {
        int l = 0, t = 0, r = 0, b = 0;
        m_target.GetRegion(l, t, r, b);
        const wxRect desk = wxDisplay(0u).GetGeometry();
        // GetRight and GetBottom give the last pixel inside, while the region's right and bottom
        // lie one past it. A desktop 1920 wide at x 0 has GetRight 1919, so the region's right
        // edge is 1920.
        const bool whole = l == desk.x && t == desk.y && r == desk.GetRight() + 1 && b == desk.GetBottom() + 1;
        // An empty region or one covering the whole desktop does not move the frame, which then
        // keeps its own rectangle.
        if (m_target.IsRegionShare() && r > l && b > t && !whole)
            m_match->MoveTo(l, t, r, b);
        m_match->SetMode(1);
        // Hidden only for now: RefreshDisplay at the end of the constructor shows it again if
        // region sharing is on.
        m_match->HideFrame();
    }
    // SetValue sends no radio button event, so RefreshDisplay has to be called by hand once the
    // values are in.
    m_full->SetValue(m_target.IsFullScreen());
    m_region->SetValue(m_target.IsRegionShare());
    m_window->SetValue(m_target.IsWindowShare());
    m_selected = m_target.GetShareWindow();
    RefreshDisplay();
}

CSharedDesktopArea::~CSharedDesktopArea()
{
    Highlight(0);
    // The bars have no parent window, so wxWidgets does not destroy them along with the dialog.
    for (wxFrame* bar : m_bars)
        if (bar)
            bar->Destroy();
    // The frame stays on the screen only while region sharing is on.
    if (m_match) {
        // Asks the target and not the radio button, so after a cancel the frame follows the
        // settings last applied.
        if (m_target.IsRegionShare())
            m_match->ShowFrame();
        else
            m_match->HideFrame();
    }
}

wxString CSharedDesktopArea::GetChoiceText() const
{
    return m_choice->GetLabel();
}

void CSharedDesktopArea::ShowChoice(const wxString& text)
{
    // Traces only a change of text, as the finder can set the same text again and again while the
    // pointer moves.
    if (text != m_choice->GetLabel())
        KV_TRACE(1, "share area: shows %s\n", text.utf8_str().data());
    m_choice->SetLabel(text);
}

void CSharedDesktopArea::RefreshDisplay()
{
    // The frame follows the radio button at once, so the user can see and adjust the region before
    // applying it.
    if (m_match) {
        if (m_region->GetValue())
            m_match->ShowFrame();
        else
            m_match->HideFrame();
    }
    const bool window = m_window->GetValue();
    m_finder->Enable(window);
    m_choice->Enable(window);
    m_finder->Refresh();
    if (window) {
        const std::string title = windowfinder::TitleOrClass(m_selected);
        // If TitleOrClass gives an empty text, the label says that no window is chosen, although
        // m_selected keeps its value.
        ShowChoice(m_selected && !title.empty() ? wxString::FromUTF8(title) : wxString(kNoWindow));
    } else if (m_full->GetValue()) {
        ShowChoice(wxString(L"* 共享整个桌面 *"));
    } else {
        ShowChoice(wxString(L"* 共享屏幕区域 *"));
    }
}

bool CSharedDesktopArea::Apply()
{
    // Refused before the first setter runs, so the target keeps its former settings in full.
    if (m_window->GetValue() && !m_selected) {
        wxMessageBox(wxString(L"请选择需要共享的应用程序"), wxString(L"提示"), wxOK | wxICON_WARNING, this);
        return false;
    }
    m_target.SetFullScreen(m_full->GetValue());
    m_target.SetRegionShare(m_region->GetValue());
    m_target.SetWindowShare(m_window->GetValue());
    // The mode is read back from the target after the three flags are set. Full screen stores the
    // first display's bounds as the region, region mode takes the frame's rectangle, and window
    // mode passes on the window alone. Region mode without a frame leaves the stored region as it
    // was.
    if (m_target.IsFullScreen()) {
        const wxRect desk = wxDisplay(0u).GetGeometry();
        m_target.SetRegion(desk.x, desk.y, desk.GetRight() + 1, desk.GetBottom() + 1);
    } else if (m_target.IsRegionShare() && m_match) {
        int l = 0, t = 0, r = 0, b = 0;
        m_match->GetRect(l, t, r, b);
        m_target.SetRegion(l, t, r, b);
    } else if (m_target.IsWindowShare()) {
        m_target.SetShareWindow(m_selected);
    }
    if (m_target.IsWindowShare()) {
        KV_TRACE(1, "share area: window %s\n", windowfinder::TitleOrClass(m_selected).c_str());
    } else {
        int l = 0, t = 0, r = 0, b = 0;
        m_target.GetRegion(l, t, r, b);
        KV_TRACE(1, "share area: %s %d,%d-%d,%d\n", m_target.IsRegionShare() ? "region" : "whole screen", l, t, r, b);
    }
    return true;
}

bool CSharedDesktopArea::IsOwnWindow(std::uint64_t window) const
{
    // The dialog and everything in it; its children have no top level of
    // their own.
    if (!window)
        return false;
    // Each of our windows is compared both by its own id and by what ClientOf gives for it. The
    // window asked about is not 0 here, so an unrealised dialog, whose id is 0, cannot match by
    // accident.
    if (window == XidOf(this) || window == windowfinder::ClientOf(XidOf(this)))
        return true;
    // The bars lie on the edges of the outlined window, so the pointer crosses them in a drag;
    // without this test the finder would pick a bar.
    for (const wxFrame* bar : m_bars)
        if (bar && (window == XidOf(bar) || window == windowfinder::ClientOf(XidOf(bar))))
            return true;
    return false;
}

void CSharedDesktopArea::OnFinderDown(wxMouseEvent&)
{
    if (!m_window->GetValue())
        return;
    // With the mouse captured, moves and the release reach the finder even when the pointer is
    // over another program's window.
    if (!m_finder->HasCapture())
        m_finder->CaptureMouse();
    m_tracking = true;
    m_finder->SetCursor(wxCursor(wxCURSOR_CROSS));
    m_finder->Refresh();
}

void CSharedDesktopArea::OnFinderMove(wxMouseEvent&)
{
    if (!m_tracking)
        return;
    const std::uint64_t under = windowfinder::TopLevelUnderPointer();
    // Staying on the same window changes nothing, which spares the bars from being hidden and
    // shown at each move. With no window under the pointer the code goes on and clears the
    // display.
    if (under == m_hot && under)
        return;
    Highlight(0);
    // Our own windows count as no window, so dragging back over the dialog clears m_hot.
    if (!under || IsOwnWindow(under)) {
        m_hot = 0;
        ShowChoice(wxString(kNoWindow));
        return;
    }
    m_hot = under;
    const std::string title = windowfinder::TitleOrClass(under);
    ShowChoice(title.empty() ? wxString(kNoWindow) : wxString::FromUTF8(title));
    Highlight(under);
}

void CSharedDesktopArea::OnFinderUp(wxMouseEvent&)
{
    // Comes before the m_tracking test, so a capture still held is given back even when no drag is
    // in progress.
    if (m_finder->HasCapture())
        m_finder->ReleaseMouse();
    if (!m_tracking)
        return;
    // Releasing with m_hot at 0 also clears an earlier selection, and Apply then refuses window
    // mode until another window is picked.
    m_selected = m_hot;
    m_hot = 0;
    Highlight(0);
    if (!m_selected)
        ShowChoice(wxString(kNoWindow));
    m_tracking = false;
    m_finder->SetCursor(wxNullCursor);
    m_finder->Refresh();
}

// Four bars of our own around the window: no other program's window is
// drawn into.
void CSharedDesktopArea::Highlight(std::uint64_t window)
{
    CRect r;
    // Passing 0 is the way to remove the outline; a window whose rectangle cannot be read has the
    // same effect. The bars are only hidden, ready for the next call.
    if (!window || !windowfinder::ScreenRectOf(window, r)) {
        for (wxFrame* bar : m_bars)
            if (bar)
                bar->Hide();
        return;
    }
    // The bars lie just inside the window's edges. For a window from (100, 100) to (500, 400) the
    // top and bottom bars are 400 x 3 at y 100 and 397, the left and right ones 3 x 300 at x 100
    // and 497.
    const wxRect places[4] = {wxRect(r.left, r.top, r.Width(), kBar), wxRect(r.left, r.bottom - kBar, r.Width(), kBar),
                              wxRect(r.left, r.top, kBar, r.Height()), wxRect(r.right - kBar, r.top, kBar, r.Height())};
    for (int i = 0; i < 4; ++i) {
        // Made on first use and then reused, so moving the outline to another window only resizes
        // and shows them.
        if (!m_bars[i]) {
            m_bars[i] = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR);
            m_bars[i]->SetBackgroundColour(*wxBLACK);
        }
        m_bars[i]->SetSize(places[i]);
        // Showing a bar must not take the focus from the dialog in the middle of a drag.
        m_bars[i]->ShowWithoutActivating();
    }
}
