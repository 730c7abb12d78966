/*
 * Gives the layout manager its real window: a panel that the base class fills with cells and a
 * full-screen window through the two factory overrides at the end. Create must succeed before use,
 * and Release deletes the object. A non-null m_popupFrame means the panel is popped up;
 * m_normalParent then holds the host's window, and the parent-related methods consult this pair.
 */
#include "DlgTMManager.h"

#include <wx/dcclient.h>
#include <wx/frame.h>

#include "DlgTMFullScrn.h"
#include "DlgTMParent.h"
#include "ui/Gdi.h"

CDlgTMManager::CDlgTMManager(ITMWndManagerNotify& notify, TM_TYPE type) : CTMWndManager(notify, type) {}

CDlgTMManager::~CDlgTMManager()
{
    // After Release this is the second ClearAll, so it has to cope with having nothing left to
    // clear.
    ClearAll();
    if (m_popupFrame) {
        m_popupFrame->Destroy();
        m_popupFrame = nullptr;
    }
}

bool CDlgTMManager::Create(wxWindow* parent)
{
    if (!parent)
        return false;
    // Cells cover the whole area: the manager draws no background.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxPanel::Create(parent, static_cast<wxWindowID>(IDD), wxDefaultPosition, wxSize(0, 0),
                         wxBORDER_NONE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL))
        return false;
    SetFont(MakeFont(CFontSpec{L"Tahoma", 11}));
    // Only the spare column of the six-cell layout is not covered by a cell;
    // it is painted black rather than left showing whatever was there.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        int x = 0, y = 0, cx = 0, cy = 0;
        if (GetTMType() == TM_SIX_CELLS && GetSpareRect(x, y, cx, cy)) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawRectangle(x, y, cx, cy);
        }
    });
    Hide();
    return true;
}

void CDlgTMManager::Release()
{
    ClearAll();
    delete this;
}

void CDlgTMManager::MoveWindow(int x, int y, int cx, int cy, bool show)
{
    wxPanel::SetSize(x, y, cx, cy);
    if (show) {
        Show();
        Raise();
    } else {
        Hide();
    }
    // The panel gets its new size first; the base then lays out the cells inside it.
    CTMWndManager::MoveWindow(x, y, cx, cy);
}

bool CDlgTMManager::GetDesktopWndRect(CRect* rect)
{
    CRect r;
    if (!rect || !GetDesktopWndRectClient(r))
        return false;
    // The base answers in client coordinates: a left edge of 10 with the panel's origin at screen
    // x 300 becomes 310.
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    r.OffsetRect(origin.x, origin.y);
    *rect = r;
    return true;
}

CWnd* CDlgTMManager::SetParentWnd(CWnd* parent)
{
    if (!parent)
        return nullptr;
    // While popped up, the actual parent is the frame, so the host's window is reported and
    // replaced in m_normalParent only; the panel moves there when the pop-up ends.
    wxWindow* previous = m_popupFrame ? m_normalParent : GetParent();
    if (m_popupFrame)
        m_normalParent = parent;
    else
        Reparent(parent);
    return previous;
}

// A window of this toolkit cannot drop its parent; a pop-up manager lives in
// a frame of its own at the same place on the screen.
void CDlgTMManager::SetPopup(bool popup)
{
    if (popup == (m_popupFrame != nullptr))
        return;
    if (popup) {
        m_normalParent = GetParent();
        const wxRect r = GetScreenRect();
        m_popupFrame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, r.GetPosition(), r.GetSize(),
                                   wxBORDER_NONE | wxFRAME_NO_TASKBAR);
        Reparent(m_popupFrame);
        SetPosition(wxPoint(0, 0));
        m_popupFrame->Show();
    } else {
        wxFrame* frame = m_popupFrame;
        m_popupFrame = nullptr;
        if (m_normalParent) {
            // Converted before Reparent, while the screen position is still that of the frame.
            const wxPoint at = m_normalParent->ScreenToClient(GetScreenPosition());
            Reparent(m_normalParent);
            SetPosition(at);
        }
        // Comes last, because a frame destroys the children it still has, and the panel must have
        // left by then.
        frame->Destroy();
    }
}

CTMWndParent* CDlgTMManager::CreateWndParent(std::uint32_t index, int x, int y, int cx, int cy)
{
    return new CDlgTMParent(this, this, index, x, y, cx, cy);
}

std::unique_ptr<CTMFullScrn> CDlgTMManager::CreateFullScrnWnd()
{
    // The pop-up frame may go away, so leftover windows are sent to the host's window instead.
    wxWindow* haven = m_popupFrame ? m_normalParent : GetParent();
    return std::make_unique<CDlgTMFullScrn>(this, this, haven);
}
