#pragma once
// The user log's list: lines of text, one selected at most, whose horizontal
// scroll range is kept as wide as the widest line (CListExtent) so that a
// long line can be scrolled to its end. Emptying keeps the range until the
// next line comes.
//
// User-interface thread.
#include <string>
#include <vector>

#include <wx/scrolwin.h>

#include "shell/SmallControlRules.h"
#include "ui/WinTypes.h"

// Results of the list operations, as a list box reports them.
enum : int { LB_ERR = -1 };

class CHListBox : public wxScrolled<wxWindow> {
public:
    // The frame width a line's extent adds three times.
    static constexpr int kBorderWidth = 1;

    CHListBox();
    CHListBox(wxWindow* parent, UINT id, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    // The new line's index, or LB_ERR.
    int AddString(const std::wstring& text);
    // index -1 appends; past the end is LB_ERR.
    int InsertString(int index, const std::wstring& text);
    // The number of lines left, or LB_ERR.
    int DeleteString(int index);
    void ResetContent();

    int GetCount() const { return static_cast<int>(m_lines.size()); }
    std::wstring GetText(int index) const;
    int GetCurSel() const { return m_sel; }
    int SetCurSel(int index);
    int GetHorizontalExtent() const { return m_hExtent; }
    void SetHorizontalExtent(int extent);
    int GetLineHeight() const { return m_lineHeight; }

private:
    int TextWidth(const std::wstring& text) const;
    void UpdateVirtualSize();
    void OnPaint(wxPaintEvent& ev);
    void OnLeftDown(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);

    std::vector<std::wstring> m_lines;
    CListExtent m_extent{kBorderWidth};
    int m_hExtent = 0;
    int m_sel = -1;
    int m_lineHeight = 16;
};
