#pragma once
// What the main window needs from the screen and for its bottom strip: the
// work area of the display it is on, and the tiling of a bitmap.
//
// Threads: user-interface thread only.
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class wxDC;
class wxWindow;

// The client area of the display the window is on (the screen less task
// bars and panels); the primary display's when the window is on none.
CRect GetWorkAreaOf(const wxWindow* window);

// Copies bitmap unscaled over rect, tile by tile from its top-left corner
// less the offsets. False, with nothing drawn, when the dc or the bitmap is
// missing or the rectangle is empty.
bool TileBitmap(wxDC* dc, const CRect& rect, const CBitmap* bitmap, int xOffset = 0, int yOffset = 0);
