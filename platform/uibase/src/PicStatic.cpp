/*
 * Shows one image centred in a white box with a shadow-coloured border. The setters only store
 * state and ask for a repaint; OnPaint does the drawing, taking size and place from FitRect. The
 * stored image keeps its full size, so each paint scales a fresh copy and repeated resizing does
 * not add up losses.
 */
#include "uibase/PicStatic.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "ui/Gdi.h"

CPicStatic::CPicStatic() = default;

CPicStatic::CPicStatic(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

bool CPicStatic::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style: the whole background is painted there and
    // not erased beforehand.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                          wxBORDER_NONE))
        return false;
    Bind(wxEVT_PAINT, &CPicStatic::OnPaint, this);
    return true;
}

void CPicStatic::ResizeImg(int width, int height)
{
    SetSize(std::max(4, width), std::max(4, height));
    Refresh(false);
}

void CPicStatic::SetImage(const wxImage& image)
{
    m_image = image;
    Refresh(false);
}

void CPicStatic::ClearImage()
{
    m_image = wxImage();
    Refresh(false);
}

void CPicStatic::Render()
{
    // Refresh only queues the repaint; Update carries it out before this returns.
    Refresh(false);
    Update();
}

CRect CPicStatic::FitRect(CSize picture, CSize box)
{
    if (picture.cx <= 0 || picture.cy <= 0 || box.cx <= 0 || box.cy <= 0)
        return {};
    // A picture smaller than the box keeps its size; a bigger one shrinks
    // until its longer side fits.
    int w = picture.cx, h = picture.cy;
    if (w > box.cx || h > box.cy) {
        // Compares the aspect ratios by cross-multiplying, in 64 bits against overflow. A 200x100
        // picture in a 100x100 box gives 20000 > 10000, so the width is the limit: 100x50, placed
        // at (0, 25).
        if (static_cast<long long>(w) * box.cy > static_cast<long long>(h) * box.cx) {
            h = std::max(1, static_cast<int>(static_cast<long long>(h) * box.cx / w));
            w = box.cx;
        } else {
            w = std::max(1, static_cast<int>(static_cast<long long>(w) * box.cy / h));
            h = box.cy;
        }
    }
    const int x = (box.cx - w) / 2, y = (box.cy - h) / 2;
    return CRect(x, y, x + w, y + h);
}

void CPicStatic::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetPen(wxPen(ToWx(GetSysColour(SysColour::ButtonShadow))));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    if (!m_image.IsOk())
        return;
    // The box is 4 pixels smaller each way, and the offset of 2 at the drawing call makes that an
    // even margin inside the border.
    const CRect r = FitRect(CSize(m_image.GetWidth(), m_image.GetHeight()), CSize(sz.x - 4, sz.y - 4));
    if (r.IsRectEmpty())
        return;
    wxImage img = m_image;
    if (r.Width() != img.GetWidth() || r.Height() != img.GetHeight())
        img.Rescale(r.Width(), r.Height(), wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(img), r.left + 2, r.top + 2, true);
}
