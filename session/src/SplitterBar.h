#pragma once
// The horizontal splitter bar between the message view and the input pane
// (control 27000 of the left pane): a one-pixel line across its middle, the
// split cursor, and a drag with the mouse held by the bar and a drag line
// drawn over the parent. The drag ends at the left button's release, a
// right-button press, Escape, or the mouse being taken away; all of them
// keep the last position. When the bar moved, the windows above and below
// are laid out again (RelayoutSplit), the bar moves, the parent is
// repainted and message 2024 (WM_USER + 1000) is posted to the notify
// window. Other keys are swallowed while dragging.
//
// User-interface thread.
#include <memory>
#include <vector>

#include <wx/overlay.h>
#include <wx/window.h>

#include "SplitterLayout.h"
#include "ui/WinTypes.h"

class CSplitterBar : public wxWindow {
public:
    static constexpr UINT kMovedMessage = 0x0400 + 1000;
    static constexpr COLORREF kLineColour = 0xE9DDD1;

    CSplitterBar(wxWindow* parent, UINT id, const CRect& rect);
    ~CSplitterBar() override;

    void SetNotifyWnd(wxWindow* window) { m_notify = window; }
    void AddTopWnd(wxWindow* window);
    void AddBottomWnd(wxWindow* window);
    void SetMargins(int top, int bottom);
    bool IsDragging() const { return m_drag.IsActive(); }

private:
    void OnPaint(wxPaintEvent& ev);
    void OnLeftDown(wxMouseEvent& ev);
    void OnMotion(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    void DrawDragLine();
    void FinishDrag();
    CRect BarInParent() const;

    wxWindow* m_notify = nullptr;
    std::vector<wxWindow*> m_top;
    std::vector<wxWindow*> m_bottom;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    CRect m_lastRect;
    CSplitterDrag m_drag;
    wxOverlay m_overlay;
};
