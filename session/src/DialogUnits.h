#pragma once
// Dialog units of the suite's templates in pixels, as the session's
// dialogs are laid out (the font the templates were drawn for: 1.5 pixels
// a unit across, 1.625 down).
#include "ui/WinTypes.h"

inline constexpr int DuX(int x)
{
    return x * 3 / 2;
}
inline constexpr int DuY(int y)
{
    return y * 13 / 8;
}
// x, y, width, height in dialog units.
inline CRect DuRect(int x, int y, int w, int h)
{
    return CRect(DuX(x), DuY(y), DuX(x + w), DuY(y + h));
}
inline CSize DuSize(int w, int h)
{
    return CSize(DuX(w), DuY(h));
}
