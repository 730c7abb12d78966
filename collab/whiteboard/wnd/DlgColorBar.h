#pragma once
// The colour bar: eighteen swatches (12 x 12 on a 13-pixel pitch from
// (9, 9)) that set the drawing colour, and "more" with the colour dialog.
//
// User-interface thread.
#include <wx/panel.h>

#include "whiteboard/WBTypes.h"

class CButtonST;
class CWBCanvasWnd;

class CDlgColorBar : public wxPanel {
public:
    enum : int { IDD = 9020, IDC_MORE = 9015 };

    CDlgColorBar(wxWindow* parent, CWBCanvasWnd& board);

    WBColor Current() const { return m_current; }
    void Choose(WBColor color);
    CButtonST* MoreButton() const { return m_more; }

private:
    void OnMore();

    CWBCanvasWnd& m_board;
    WBColor m_current = 0;
    CButtonST* m_more = nullptr;
};
