/*
 * A panel that paints a two-pixel frame in the skin's colours around a borderless text control,
 * m_edit, which does the editing and is resized with the panel.
 */
#include "skin/SkinEdit.h"

#include <wx/dcclient.h>

#include "skin/SkinResources.h"
#include "ui/Gdi.h"

CSkinEdit::CSkinEdit(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL)
{
    // The entry carries the control id, so its commands reach the dialog as
    // the edit box's.
    m_edit = new wxTextCtrl(this, id, text, wxPoint(2, 2), wxSize(std::max(1, size.x - 4), std::max(1, size.y - 4)),
                            style | wxBORDER_NONE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        const wxSize s = GetClientSize();
        // The colours are fetched at each paint, so a new skin shows at the next repaint.
        CSkinResources& res = SkinResources();
        FrameRect(dc, CRect(0, 0, s.x, s.y), res.GetColour(L"system.base.midtone"));
        FrameRect(dc, CRect(1, 1, s.x - 1, s.y - 1), res.GetColour(L"system.border"));
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        const wxSize s = GetClientSize();
        // Leaves the frame free on all sides: 100 by 22 gives 96 by 18. The minimum of 1 keeps a
        // tiny panel from producing a zero or negative size.
        m_edit->SetSize(2, 2, std::max(1, s.x - 4), std::max(1, s.y - 4));
        Refresh(false);
        ev.Skip();
    });
}
