/*
 * Moves a horizontal bar by mouse, but leaves the real windows alone until the drag is over. A
 * left press gives the bar, the parent's client area and the margins to m_drag, which turns later
 * mouse positions into a limited offset, while a hatched rectangle drawn through m_overlay shows
 * where the bar would land. The handlers that end a drag meet in FinishDrag, which wipes the
 * rectangle, applies the offset to the panes and posts the message. Margins are read when a drag
 * begins, the window lists when it ends.
 */
#include "SplitterBar.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "ui/Gdi.h"
#include "uibase/WindowMessage.h"

CSplitterBar::CSplitterBar(wxWindow* parent, UINT id, const CRect& rect)
    : wxWindow(parent, static_cast<int>(id), wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
               wxBORDER_NONE | wxWANTS_CHARS)
{
    // wxAutoBufferedPaintDC needs this style; OnPaint fills the whole client area itself, so no
    // background erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_SIZENS));
    m_lastRect = rect;
    Bind(wxEVT_PAINT, &CSplitterBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSplitterBar::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a button-down, and would
    // otherwise not start a drag.
    Bind(wxEVT_LEFT_DCLICK, &CSplitterBar::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CSplitterBar::OnMotion, this);
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { FinishDrag(); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& ev) {
        if (IsDragging())
            FinishDrag();
        else
            ev.Skip();
    });
    // wxWidgets expects a window that captures the mouse to handle this event.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { FinishDrag(); });
    Bind(wxEVT_KEY_DOWN, &CSplitterBar::OnKey, this);
    // The hook event comes before the ordinary key event, so Escape ends the drag before a dialog
    // around the bar can act on it.
    Bind(wxEVT_CHAR_HOOK, &CSplitterBar::OnKey, this);
}

CSplitterBar::~CSplitterBar()
{
    if (HasCapture())
        ReleaseMouse();
}

void CSplitterBar::AddTopWnd(wxWindow* window)
{
    if (window)
        m_top.push_back(window);
}

void CSplitterBar::AddBottomWnd(wxWindow* window)
{
    if (window)
        m_bottom.push_back(window);
}

void CSplitterBar::SetMargins(int top, int bottom)
{
    m_topMargin = top;
    m_bottomMargin = bottom;
}

CRect CSplitterBar::BarInParent() const { return FromWx(GetRect()); }

void CSplitterBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    const wxColour back = GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE;
    FillSolidRect(dc, CRect(0, 0, sz.x, sz.y), FromWx(back));
    FillSolidRect(dc, CRect(0, sz.y / 2, sz.x, sz.y / 2 + 1), kLineColour);
}

void CSplitterBar::OnLeftDown(wxMouseEvent& ev)
{
    wxWindow* parent = GetParent();
    if (!parent || HasCapture() || IsDragging())
        return;
    const CRect bar = BarInParent();
    m_lastRect = bar;
    const wxSize area = parent->GetClientSize();
    // Event positions are relative to the bar, CSplitterDrag works in parent coordinates: a bar at
    // 300 pressed at 2 starts at 302.
    const int startY = bar.top + ev.GetY();
    // The mouse is captured only after Begin succeeds, so a refused drag leaves nothing to
    // release.
    if (!m_drag.Begin(bar, CRect(0, 0, area.x, area.y), m_topMargin, m_bottomMargin, startY))
        return;
    CaptureMouse();
    SetFocus();
    DrawDragLine();
}

void CSplitterBar::OnMotion(wxMouseEvent& ev)
{
    if (!IsDragging())
        return;
    // The bar itself stays put during the drag, so its top remains a fixed base for the mouse
    // position.
    m_drag.Move(BarInParent().top + ev.GetY());
    DrawDragLine();
}

void CSplitterBar::OnKey(wxKeyEvent& ev)
{
    if (!IsDragging()) {
        ev.Skip();
        return;
    }
    if (ev.GetKeyCode() == WXK_ESCAPE)
        FinishDrag();
}

void CSplitterBar::DrawDragLine()
{
    wxWindow* parent = GetParent();
    wxClientDC dc(parent);
    wxDCOverlay overlay(m_overlay, &dc);
    // Restores what the previous rectangle covered before the next one is drawn.
    overlay.Clear();
    const CRect r = m_drag.DragRect();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(128, 128, 128), wxBRUSHSTYLE_BDIAGONAL_HATCH));
    dc.DrawRectangle(r.left, r.top, r.Width(), std::max(2, r.Height()));
}

void CSplitterBar::FinishDrag()
{
    if (!IsDragging())
        return;
    const int offset = m_drag.Offset();
    // Ended before the mouse is released, so a nested call returns at the first check; the offset
    // was read beforehand.
    m_drag.End();
    {
        wxClientDC dc(GetParent());
        wxDCOverlay overlay(m_overlay, &dc);
        overlay.Clear();
    }
    m_overlay.Reset();
    if (HasCapture())
        ReleaseMouse();
    if (offset == 0) {
        GetParent()->Refresh();
        return;
    }
    std::vector<CSplitPane> above, below;
    for (wxWindow* w : m_top)
        above.push_back({FromWx(w->GetRect()), w->IsShown()});
    for (wxWindow* w : m_bottom)
        below.push_back({FromWx(w->GetRect()), w->IsShown()});
    RelayoutSplit(above, below, offset);
    // Starts from the rectangle stored at the press: top 300 with offset 40 gives 340.
    CRect bar = m_lastRect;
    bar.OffsetRect(0, offset);
    SetSize(ToWx(bar));
    for (std::size_t i = 0; i < m_top.size(); ++i)
        m_top[i]->SetSize(ToWx(above[i].rect));
    for (std::size_t i = 0; i < m_bottom.size(); ++i)
        if (below[i].visible)
            m_bottom[i]->SetSize(ToWx(below[i].rect));
    GetParent()->Refresh(true);
    // Posted after the windows have their new sizes, so the receiver finds the finished layout.
    PostWindowMessage(m_notify, kMovedMessage);
    m_lastRect = BarInParent();
}
