#pragma once
// Where a static that draws its text character by character puts each
// character, and "..." when the text does not fit. Characters are placed
// from the box's top-left, each advancing the line by its width and the
// character spacing; one that does not fit (x + its width reaches the right
// edge) starts the next line; when that line would pass the bottom (y + 2
// line heights beyond it), "..." is drawn where the line ends instead and
// nothing more. No window; any thread.
#include <functional>
#include <string>
#include <vector>

#include "uibase/KVUIBaseExport.h"

struct CPlacedChar {
    wchar_t ch;
    int x;
    int y;
};
struct CStaticLayout {
    std::vector<CPlacedChar> chars;
    bool ellipsis = false;
    int ellipsisX = 0;
    int ellipsisY = 0;
};
// box: left, top, right, bottom (already moved by the margins); lineHeight
// (with the line spacing) 0 or less: nothing is laid out.
KVUIBASE_API CStaticLayout LayoutStaticText(const std::wstring& text, int left, int top, int right, int bottom,
                                            int lineHeight, const std::function<int(wchar_t)>& charWidth,
                                            int charSpacing = 0);
