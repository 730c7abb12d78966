#pragma once
// A static text drawn by the skin library: its own colour, the skin's bold
// or normal font, an optional hand cursor and tool tip, on the skin's
// dialog colour. A click sends wxEVT_BUTTON with the control's id (the
// text notifies its parent, as a notifying static did).
//
// Threads: user-interface thread only.
#include <wx/control.h>

#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

class KVSKIN_API CSkinStatic : public wxControl {
public:
    CSkinStatic(wxWindow* parent, wxWindowID id, const wxString& text = wxString(), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    void SetText(const std::wstring& text, COLORREF colour, bool bold);
    COLORREF GetTextColour() const { return m_colour; }
    bool IsBold() const { return m_bold; }
    void SetHandCursor(bool on);
    // A non-empty text becomes the tip; an empty one removes it.
    void SetToolTip(const std::wstring& tip);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& ev);

    COLORREF m_colour = 0;
    bool m_bold = false;
};
