/*
 * Finds the usable area of the display a window is on, and covers a rectangle with unscaled copies
 * of a bitmap at the positions TileOrigins gives.
 */
#include "frame/MainWindowPaint.h"

#include <wx/dc.h>
#include <wx/display.h>

#include "frame/MainLayout.h"

CRect GetWorkAreaOf(const wxWindow* window)
{
    int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    // A null window or one off every display falls back to the first display.
    if (index == wxNOT_FOUND)
        index = 0;
    return FromWx(wxDisplay(static_cast<unsigned>(index)).GetClientArea());
}

bool TileBitmap(wxDC* dc, const CRect& rect, const CBitmap* bitmap, int xOffset, int yOffset)
{
    if (!dc || !bitmap || !bitmap->IsOk() || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    const wxBitmap& bmp = bitmap->Bitmap();
    for (const CPoint& at : TileOrigins(rect, CSize(bitmap->Width(), bitmap->Height()), xOffset, yOffset))
        dc->DrawBitmap(bmp, at.x, at.y, false);
    return true;
}
