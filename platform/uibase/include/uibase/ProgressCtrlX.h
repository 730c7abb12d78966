#pragma once
// The progress bar of the transfer rows: a gradient bar on a background
// colour with a text over it, "%d%%" of the percentage by default.
//
// User-interface thread.
#include <string>

#include <wx/control.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

class KVUIBASE_API CProgressCtrlX : public wxControl {
public:
    CProgressCtrlX();
    CProgressCtrlX(wxWindow* parent, UINT id, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int GetPercent() const;
    void SetBkColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    void SetGradientColors(COLORREF start, COLORREF end);
    // format: its first "%d" takes the percentage (percent true) or the
    // position, "%%" is one "%"; an empty format shows no text.
    void SetTextFormat(const std::wstring& format, bool percent = true);
    // The text the bar shows now.
    std::wstring GetShownText() const;

private:
    void OnPaint(wxPaintEvent& ev);

    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    COLORREF m_bk = RGB(255, 255, 255);
    COLORREF m_fg = RGB(0, 0, 0);
    COLORREF m_from = RGB(0, 128, 255);
    COLORREF m_to = RGB(0, 64, 160);
    std::wstring m_format = L"%d%%";
    bool m_percent = true;
};
