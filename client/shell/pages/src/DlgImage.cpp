/*
 * Shows one picture across the whole client area of a panel and tells the parent when it is
 * clicked.
 */
#include "shell/DlgImage.h"

#include <wx/dcbuffer.h>

CDlgImage::CDlgImage(wxWindow* parent, const wxPoint& pos, const wxSize& size) : wxPanel(parent, wxID_ANY, pos, size)
{
    // wxAutoBufferedPaintDC requires this background style; OnPaint then has to clear the
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CDlgImage::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        // The picture is rendered to the full client rectangle, so a new size invalidates all of
        // it.
        Refresh(false);
        ev.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& ev) {
        if (wxWindow* parent = GetParent()) {
            // The click is sent as a button command and queued, so the parent handles it after
            // this mouse handler has returned.
            wxCommandEvent note(wxEVT_COMMAND_BUTTON_CLICKED, WM_IMAGE_CLICKED);
            note.SetEventObject(this);
            wxPostEvent(parent, note);
        }
        ev.Skip();
    });
    // Enter and Escape do nothing here.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        if (ev.GetKeyCode() != WXK_RETURN && ev.GetKeyCode() != WXK_ESCAPE)
            ev.Skip();
    });
}

CDlgImage::~CDlgImage()
{
    m_picture.Free();
}

bool CDlgImage::LoadImageFile(const std::wstring& path)
{
    // Freed before the load, so a failed load does not leave the previous picture in place.
    m_picture.Free();
    const bool ok = m_picture.Load(path);
    Refresh(false);
    return ok;
}

void CDlgImage::OnPaint(wxPaintEvent&)
{
    // Drawn off screen first, so the picture never flickers over the
    // background.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    m_picture.Render(dc, CRect(0, 0, size.x, size.y));
}
