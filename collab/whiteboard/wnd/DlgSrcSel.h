#pragma once
// The board's screen-area selector over a frozen screen: the first left
// press starts a rectangle, the frame's handles move and size it, a double
// click inside hands exactly those pixels to the board, the right button
// (or Escape) gives up. The info box tells the colour under the mouse and
// jumps aside when the mouse comes over it.
//
// User-interface thread.
#include <string>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "ui/FrozenScreen.h"
#include "whiteboard/RectTracker.h"

class CWBCanvasWnd;

// The info box: bitmap 9023 as its background, the caption "抓图向导" and
// the text over it; it takes no focus and shows no caret (a read-only edit
// of the toolkit would draw its own background and cursor).
class CEditTip : public wxWindow {
public:
    enum : int { IDC_INFO = 9011 };
    explicit CEditTip(wxWindow* parent);
    // The mouse came over it: to the other half of the desktop.
    void JumpAside();
    void ChangeValue(const wxString& text);
    wxString GetValue() const { return m_text; }
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& ev);

    bool m_flag = true;
    wxString m_text;
    wxBitmap m_background;
};

class CDlgSrcSel : public CFrozenScreen {
public:
    enum : int { IDD = 959 };
    explicit CDlgSrcSel(CWBCanvasWnd& board);

    void Begin();
    const CRectTracker& Tracker() const { return m_tracker; }
    CEditTip* InfoBox() const { return m_info; }
    // The information text for a colour.
    static std::wstring InfoText(int r, int g, int b);
    // The readout as the mouse leaves it (the numbers of the first line).
    std::wstring Readout() const { return m_info->GetValue().ToStdWstring(); }

private:
    void DrawOver(wxDC& dc) override;
    void OnMouse(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    void UpdateReadout(wxPoint p);
    void Finish(bool cancelled);

    CWBCanvasWnd& m_board;
    CRectTracker m_tracker;
    CEditTip* m_info;
};
