/*
 * Places text character by character in a rectangle, wrapping at the right edge and reporting
 * where an ellipsis goes when the lines run out.
 */
#include "uibase/StaticTextLayout.h"

CStaticLayout LayoutStaticText(const std::wstring& text, int left, int top, int right, int bottom, int lineHeight,
                               const std::function<int(wchar_t)>& charWidth, int charSpacing)
{
    CStaticLayout out;
    if (lineHeight <= 0)
        return out;
    int x = left;
    int y = top;
    for (wchar_t ch : text) {
        const int w = charWidth(ch);
        if (x < right && x + w < right) {
            out.chars.push_back({ch, x, y});
            x += w + charSpacing;
            continue;
        }
        // Another line must fit whole: with top 0, bottom 40 and lineHeight 16, the second line is
        // the last.
        if (y + 2 * lineHeight > bottom) {
            out.ellipsis = true;
            out.ellipsisX = x;
            out.ellipsisY = y;
            return out;
        }
        y += lineHeight;
        x = left;
        out.chars.push_back({ch, x, y});
        x += w + charSpacing;
    }
    return out;
}
