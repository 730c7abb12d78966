#pragma once
// Dialog units of the camera control's windows, laid out for "Tahoma" 8:
// its base units are 6 x 13 pixels, so a horizontal unit is 6 / 4 pixel
// and a vertical one 13 / 8. Fixed, so that the windows keep their layout
// when another face stands in for Tahoma.
#include "ui/WinTypes.h"

inline constexpr int DluX(int x) { return x * 6 / 4; }
inline constexpr int DluY(int y) { return y * 13 / 8; }
inline constexpr CRect DluRect(int x, int y, int w, int h)
{
    return CRect(DluX(x), DluY(y), DluX(x + w), DluY(y + h));
}
