#pragma once
// A push button with a tool tip, drawn by the suite itself so that owner-drawn
// buttons (the tab buttons, the picture buttons of the panes) share one base:
// a subclass overrides DrawItem and gets the same state a native owner-draw
// request carries. A click sends wxEVT_BUTTON with the button's id, as a
// native button does, so dialogs route it by id.
//
// User-interface thread.
#include <string>

#include <wx/control.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

// What a paint of the button knows about it.
struct CButtonDrawState {
    bool focused = false;   // has the keyboard focus
    bool disabled = false;
    bool pressed = false;   // held down by the mouse or the space bar
};

class KVUIBASE_API CToolTipButton : public wxControl {
public:
    CToolTipButton();
    CToolTipButton(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);
    ~CToolTipButton() override;

    bool Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);
    // Takes the place of the dialog control with that id (made from the
    // dialog's control table): same parent, id, text, position and size; the
    // old control is destroyed. False when there is no such control.
    bool AttachToDlgItem(wxWindow* parent, UINT id);

    // Attaches the tip. width is the widest the tip may grow in pixels
    // (callers pass 100); longer text wraps at blanks to stay within it.
    void CreateToolTip(const std::wstring& text, int width);
    const std::wstring& GetToolTipText() const { return m_tipText; }
    int GetToolTipWidth() const { return m_tipWidth; }

    bool IsPressed() const { return m_pressed; }
    // The mouse is over the button.
    bool IsHovering() const { return m_hover; }
    CButtonDrawState GetDrawState() const;

protected:
    // Paints the whole client area. The default is a plain push button: face,
    // raised or sunk edge, centred label, focus rectangle.
    virtual void DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state);
    // Mouse moves over the button; subclasses that track hovering extend it.
    virtual void OnButtonMouseMove(wxMouseEvent& ev);
    virtual void OnButtonMouseLeave(wxMouseEvent& ev);
    virtual void OnButtonMouseEnter(wxMouseEvent& ev);
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return IsEnabled(); }
    // Buttons whose picture follows the mouse repaint as it comes and goes.
    void SetRepaintOnHover(bool repaint) { m_repaintOnHover = repaint; }

private:
    void OnPaint(wxPaintEvent& ev);
    void OnLeftDown(wxMouseEvent& ev);
    void OnLeftUp(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    void OnKeyUp(wxKeyEvent& ev);
    void OnCaptureLost(wxMouseCaptureLostEvent& ev);
    void Click();

    std::wstring m_tipText;
    int m_tipWidth = 0;
    bool m_pressed = false;
    bool m_captured = false;
    bool m_spaceDown = false;
    bool m_hover = false;
    bool m_repaintOnHover = false;
};

// Breaks text at blanks so that no line grows wider than width pixels in the
// measure given; a word wider than the width stays whole on its own line.
KVUIBASE_API std::wstring WrapToolTipText(const std::wstring& text, int width, int (*measure)(const std::wstring&, void*),
                                          void* ctx);
