#pragma once
// Reads back what the X server shows, for the demo's screenshot and the
// display tests' reference comparisons.
#include <wx/image.h>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"

// The screen's pixels in rect (screen coordinates); not ok when the rect is
// empty or off screen.
KVUI_API wxImage GrabScreen(const CRect& rect);

struct CImageDiff {
    double meanDelta = 0;      // mean absolute channel difference, 0..255
    double badFraction = 1;    // share of pixels with a channel off by more than the pixel tolerance
};
// Compares two pictures of the same size; different sizes give the worst result.
KVUI_API CImageDiff CompareImages(const wxImage& a, const wxImage& b, int pixelTolerance = 48);
