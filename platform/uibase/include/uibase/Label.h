#pragma once
// A static text on a background colour that can act as a link: with the
// link behaviour on, a click sends wxEVT_BUTTON with the label's id (the
// colour swatches of the whiteboard bar pick their colour this way) and the
// link cursor shows over it.
//
// User-interface thread.
#include <string>

#include <wx/cursor.h>
#include <wx/window.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CLabel : public wxWindow {
public:
    CLabel();
    CLabel(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);

    CLabel& SetBkColor(COLORREF colour);
    CLabel& SetTextColor(COLORREF colour);
    CLabel& SetText(const std::wstring& text);
    CLabel& SetLink(bool link);
    CLabel& SetLinkCursor(const wxCursor& cursor);

    COLORREF GetBkColor() const { return m_bk; }
    bool IsLink() const { return m_link; }
    const std::wstring& GetText() const { return m_text; }

private:
    void OnPaint(wxPaintEvent& ev);
    void OnClick(wxMouseEvent& ev);

    std::wstring m_text;
    COLORREF m_bk;
    COLORREF m_fg = RGB(0, 0, 0);
    bool m_link = false;
    wxCursor m_cursor{wxCURSOR_HAND};
};
