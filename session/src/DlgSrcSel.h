#pragma once
// The session window's screenshot tool: it freezes the screen, lets the
// user draw a rectangle on the still picture (rubber band, then moved or
// sized by its eight handles outside), and a double click inside the
// rectangle cuts exactly those pixels out of the frozen picture, without
// the tool's own lines. The right button and Escape give up. The capture
// wizard, a guide box with the four instructions, floats in a top corner
// and jumps to the other one when the mouse comes over it. The owner hears
// the end through done(cancelled) and reads the picture with GetCaptured.
//
// User-interface thread.
#include <functional>
#include <string>

#include <wx/image.h>
#include <wx/window.h>

#include "ui/FrozenScreen.h"
#include "whiteboard/RectTracker.h"

// The capture wizard: its background picture, the title "抓图向导" and the
// four instruction lines in Tahoma.
class CCaptureGuide : public wxWindow {
public:
    enum : int { IDC_GUIDE = 1048, IDB_BACKGROUND = 29014 };
    static constexpr int kWidth = 235, kHeight = 147;
    explicit CCaptureGuide(wxWindow* parent);

    // The four instruction lines, one a line.
    static std::wstring Instructions();
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_text; }
    // The mouse came over it: to the other top corner of the screen.
    void JumpAside();

private:
    void OnPaint(wxPaintEvent& ev);

    std::wstring m_text;
    wxBitmap m_background;
};

class CDlgSrcSel : public CFrozenScreen {
public:
    enum : int { IDD = 1047 };
    explicit CDlgSrcSel(std::function<void(bool cancelled)> done);

    // Freezes the screen and starts a new selection.
    void BeginSelect();
    // The picture of the last capture; not ok before one.
    const wxImage& GetCaptured() const { return m_captured; }
    const CRectTracker& Tracker() const { return m_tracker; }
    CCaptureGuide* Guide() const { return m_guide; }

private:
    void DrawOver(wxDC& dc) override;
    void OnMouse(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    void Finish(bool cancelled);

    std::function<void(bool)> m_done;
    CRectTracker m_tracker;
    wxImage m_captured;
    CCaptureGuide* m_guide;
};
