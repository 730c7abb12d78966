#pragma once
// "ScreenShared": the topmost frame drawn around the shared area while a
// desktop is shared. Only its 5-pixel frame is part of the window (its shape),
// so clicks inside reach the shared screen. In mode 1 it shows eight handles:
// dragging one resizes the frame (kept on the screen, the opposite edges at
// least 15 pixels away), dragging the frame elsewhere moves it with the
// window manager; each finished resize or move hands the framed area to the
// owner.
//
// User-interface thread.
#include <array>

#include "MatchGeometry.h"
#include <wx/frame.h>
#include <wx/timer.h>

#include "ui/WinTypes.h"

class CMatchWindow : public wxFrame {
public:
    class IOwner {
    public:
        // The framed area, screen coordinates.
        virtual void SetRegion(int left, int top, int right, int bottom) = 0;

    protected:
        ~IOwner() = default;
    };

    CMatchWindow(IOwner& owner, int left, int top, int right, int bottom);
    ~CMatchWindow() override;

    // False, changing nothing, when the area is below 5 x 5.
    bool MoveTo(int left, int top, int right, int bottom);
    void GetRect(int& left, int& top, int& right, int& bottom) const;
    CRect GetFramedRect() const;
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // Shown without taking the focus.
    void ShowFrame();
    void HideFrame();
    const std::array<CPoint, 8>& GetHandles() const { return m_handles; }
    // The handle being dragged in this process, -1 when none.
    static int DraggedHandle();

    // The hit code of a screen point: a handle's, HTCAPTION on the rest of
    // the frame (mode 1), HTNOWHERE in mode 0.
    int HitTest(CPoint screen) const;

private:
    void OnMouse(wxMouseEvent& ev);
    void OnPaint(wxPaintEvent& ev);
    void OnMoveSettled();
    void Place(const CRect& window);
    void EndDrag();
    CRect ScreenBounds() const;

    IOwner& m_owner;
    int m_mode = 0;
    std::array<CPoint, 8> m_handles{};
    // Where the window is, as last placed (the window manager may lag).
    CRect m_window;
    bool m_moving = false;
    int m_cursorHit = -1;
    wxTimer m_moveTimer;
};
