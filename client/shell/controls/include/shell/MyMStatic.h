#pragma once
// The bulletin windows' static: a background colour, an optional picture
// stretched over it, and the text drawn character by character with its own
// line breaking (LayoutStaticText), ending in "..." when it does not fit.
//
// User-interface thread.
#include <string>

#include <wx/window.h>

#include "uibase/MyBitMap.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class CMyMStatic : public wxWindow {
public:
    // Pixels kept free at the right of the text box.
    static constexpr int kRightGap = 13;

    CMyMStatic() = default;
    CMyMStatic(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);

    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    void SetTextOffsetX(int x);
    void SetTextOffsetY(int y);
    // A relative path is taken below the program's folder; false when the
    // picture cannot be loaded (the control then has none).
    bool SetBitmap(const std::wstring& path);
    void SetBold(bool bold);
    void SetWindowText(const std::wstring& text);
    std::wstring GetWindowText() const { return m_text; }

    COLORREF GetTextColor() const { return m_textColour; }
    COLORREF GetBkColor() const { return m_bkColour; }
    const CFontSpec& GetFontSpec() const { return m_font; }
    // The text box of a client area of that size.
    CRect TextBox(CSize client) const;

private:
    void OnPaint(wxPaintEvent& ev);

    CFontSpec m_font;
    COLORREF m_textColour = RGB(0, 0, 0);
    COLORREF m_bkColour = GetSysColour(SysColour::ButtonFace);
    int m_offsetX = 0;
    int m_offsetY = 0;
    CMyBitMap m_bitmap;
    std::wstring m_text;
    int m_x = 0;  // drawing position during a paint
    int m_y = 0;
};
