/*
 * Shows one child in a borderless, topmost frame over a display's work area. Escape and a close
 * that can be vetoed go through Leave, so the child or the manager ends full screen and this
 * object is then destroyed from outside. The frame outlives its owner for a while, so the owner is
 * detached from it first and leftover windows are moved to m_haven.
 */
#include "DlgTMFullScrn.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/region.h>

#include "TMWndManager.h"

class CDlgTMFullScrn::CFrame : public wxFrame {
public:
    CFrame(CDlgTMFullScrn* owner, const wxRect& area)
        : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("全屏窗口"), area.GetPosition(), area.GetSize(),
                  wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_SHAPED | wxCLIP_CHILDREN),
          m_owner(owner)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        // Escape is taken before any child sees it.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) {
            if (ev.GetKeyCode() == WXK_ESCAPE && m_owner)
                m_owner->Leave();
            else
                ev.Skip();
        });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
            if (m_owner && ev.CanVeto()) {
                ev.Veto();
                m_owner->Leave();
            } else {
                Destroy();
            }
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
            ev.Skip();
            if (m_owner)
                m_owner->LayoutChild();
        });
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
    }
    void Detach() { m_owner = nullptr; }

private:
    CDlgTMFullScrn* m_owner;
};

namespace {

wxRect WorkAreaOf(wxWindow* w)
{
    // A null window, or one on no display, falls back to display 0.
    int index = w ? wxDisplay::GetFromWindow(w) : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

}  // namespace

CDlgTMFullScrn::CDlgTMFullScrn(CTMWndManager* manager, wxWindow* screenOf, wxWindow* haven)
    : m_manager(manager), m_frame(new CFrame(this, WorkAreaOf(screenOf))), m_haven(haven)
{
    m_frame->Show();
    m_frame->Raise();
}

wxFrame* CDlgTMFullScrn::GetFrame() const { return m_frame; }

CDlgTMFullScrn::~CDlgTMFullScrn()
{
    // Size or close events can still arrive before the frame is really deleted; with m_owner null
    // the handlers no longer reach this object.
    m_frame->Detach();
    // A copy, because Reparent takes each window out of the frame's own list during the loop.
    const wxWindowList kids = m_frame->GetChildren();
    for (wxWindow* w : kids) {
        w->Hide();
        if (m_haven)
            w->Reparent(m_haven);
    }
    m_frame->Hide();
    m_frame->Destroy();
}

void CDlgTMFullScrn::Leave()
{
    // The child leads the way out when there is one; an empty frame asks the manager directly.
    if (CTMWndChild* child = GetChild())
        child->OnSetFullScrn();
    else if (m_manager)
        m_manager->ToggleFullScrnWnd(nullptr);
}

bool CDlgTMFullScrn::AdoptChildWnd(CTMWndChild* child)
{
    wxWindow* w = child->GetWnd();
    if (!w)
        return false;
    w->Reparent(m_frame);
    return true;
}

void CDlgTMFullScrn::SetFrameOnlyRegion(bool on)
{
    CTMFullScrn::SetFrameOnlyRegion(on);
    const wxSize sz = m_frame->GetClientSize();
    if (on) {
        // Only a frame shows; the shared desktop is seen through the middle.
        wxRegion region(0, 0, sz.x, sz.y);
        region.Subtract(wxRect(kDesktopFrame, kDesktopFrame, sz.x - 2 * kDesktopFrame, sz.y - 2 * kDesktopFrame));
        m_frame->SetShape(region);
    } else {
        // An empty region removes the shape, making the whole frame visible again.
        m_frame->SetShape(wxRegion());
    }
}

CSize CDlgTMFullScrn::GetClientSize()
{
    const wxSize sz = m_frame->GetClientSize();
    return CSize(sz.x, sz.y);
}
