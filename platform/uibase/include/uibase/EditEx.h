#pragma once
// The text entry of the whiteboard's text shapes: a borderless multi-line
// edit in a given font and colour that grows to fit what it holds.
//
// User-interface thread.
#include <wx/textctrl.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CEditEx : public wxTextCtrl {
public:
    CEditEx();
    CEditEx(wxWindow* parent, UINT id, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    void setFont(const CFontSpec& font);
    void textColor(COLORREF colour);
    const CFontSpec& GetFontSpec() const { return m_font; }
    COLORREF GetTextColour() const { return m_colour; }
    // Resizes the edit, keeping its top-left corner, to its widest line and
    // its lines (at least one character wide and one line high).
    void AdjustRect();
    // The size AdjustRect gives for a text.
    CSize FittingSize(const std::wstring& text) const;

private:
    CFontSpec m_font;
    COLORREF m_colour = RGB(0, 0, 0);
};
