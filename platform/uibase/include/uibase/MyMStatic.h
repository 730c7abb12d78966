#pragma once
// A static that paints a background colour, an optional picture stretched
// over it and its text drawn character by character with its own line
// breaking (LayoutStaticText), ending in "..." when it does not fit: the
// bulletin windows and the session panes use it. The text box is the client
// area moved in by the left and top margins (the shell calls them text
// offsets) and kRightGap at the right; characters advance by their width
// and the character spacing, lines by the height of a full-width character
// and the line spacing. A cursor set with SetCursor shows over it.
//
// User-interface thread.
#include <string>

#include <wx/window.h>

#include "uibase/KVUIBaseExport.h"
#include "uibase/MyBitMap.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CMyMStatic : public wxWindow {
public:
    // Pixels kept free at the right of the text box.
    static constexpr int kRightGap = 13;

    CMyMStatic() = default;
    CMyMStatic(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);

    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    void SetLeftMargin(int x);
    void SetTopMargin(int y);
    void SetTextOffsetX(int x) { SetLeftMargin(x); }
    void SetTextOffsetY(int y) { SetTopMargin(y); }
    void SetCharSpacing(int pixels);
    void SetLineSpacing(int pixels);
    // A relative path is taken below the program's folder; false when the
    // picture cannot be loaded (the control then has none).
    bool SetBitmap(const std::wstring& path);
    // Weight 700 or 400, repainted at once.
    void SetBold(bool bold);
    // Stores the text for the next paint.
    void SetText(const std::wstring& text) { m_text = text; }
    const std::wstring& GetText() const { return m_text; }
    // Stores the text and repaints.
    void SetWindowText(const std::wstring& text);
    std::wstring GetWindowText() const { return m_text; }

    COLORREF GetTextColor() const { return m_textColour; }
    COLORREF GetBkColor() const { return m_bkColour; }
    const CFontSpec& GetFontSpec() const { return m_font; }
    int GetCharSpacing() const { return m_charSpacing; }
    int GetLineSpacing() const { return m_lineSpacing; }
    // The text box of a client area of that size.
    CRect TextBox(CSize client) const;

private:
    void OnPaint(wxPaintEvent& ev);

    CFontSpec m_font;
    COLORREF m_textColour = RGB(0, 0, 0);
    // The bulletin windows' button face; the panes set their own.
    COLORREF m_bkColour = GetSysColour(SysColour::ButtonFace);
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_charSpacing = 0;
    int m_lineSpacing = 0;
    CMyBitMap m_bitmap;
    std::wstring m_text;
    int m_x = 0;  // drawing position during a paint
    int m_y = 0;
};
