/*
 * Lays out the swatches from the shared table, plus a button for the colour dialog. Both ways of
 * picking end in Choose, which stores the colour here and hands it to the board, so the dialog
 * reopens on the last pick made in this bar.
 */
#include "DlgColorBar.h"

#include <wx/colordlg.h>

#include "WBCanvasWnd.h"
#include "uibase/ButtonST.h"
#include "uibase/Label.h"
#include "whiteboard/WBBarTables.h"

CDlgColorBar::CDlgColorBar(wxWindow* parent, CWBCanvasWnd& board)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(160, 45)), m_board(board)
{
    Hide();
    for (const WBSwatch& s : WBSwatches()) {
        const int x = 9 + 13 * s.column, y = 9 + 13 * s.row;
        auto* label = new CLabel(this, static_cast<UINT>(s.control), L"", CRect(x, y, x + 12, y + 12));
        label->SetBkColor(s.color).SetLink(true).SetLinkCursor(wxCursor(wxCURSOR_HAND));
        // Copied by value, because the handler runs long after this loop's s is gone.
        const WBColor color = s.color;
        label->Bind(wxEVT_BUTTON, [this, color](wxCommandEvent&) { Choose(color); });
    }
    m_more = new CButtonST(this, IDC_MORE, L"", CRect(128, 7, 139, 36));
    m_more->SetIcon(LoadColorButtonPicture());
    m_more->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
    m_more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMore(); });
}

void CDlgColorBar::Choose(WBColor color)
{
    m_current = color;
    m_board.SetColor(color);
}

void CDlgColorBar::OnMore()
{
    wxColourData data;
    data.SetChooseFull(true);
    // WBColor keeps red in the low byte: 0x0000FF splits into (255, 0, 0). The dialog's answer is
    // packed below in the same order.
    data.SetColour(wxColour(m_current & 0xFF, (m_current >> 8) & 0xFF, (m_current >> 16) & 0xFF));
    wxColourDialog dlg(this, &data);
    if (dlg.ShowModal() != wxID_OK)
        return;
    const wxColour c = dlg.GetColourData().GetColour();
    Choose(static_cast<WBColor>(c.Red() | c.Green() << 8 | c.Blue() << 16));
}
