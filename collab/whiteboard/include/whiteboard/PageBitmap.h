#pragma once
// The off-screen picture of the page on screen, and the transparent copy the
// pointer is drawn with. Engine thread.
#include "whiteboard/WBBitmap.h"

typedef struct _cairo cairo_t;

// Copies the source area (stretched when its size differs) to (x, y) of the
// target, leaving the target as it was wherever the source has the
// transparent colour. Always 1.
extern "C" KVWB_API int TBTransparentBlt(cairo_t* target, int x, int y, int width, int height, cairo_surface_t* source,
                                         int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                         WBColor transparent);

class KVWB_API CPageBitmap {
public:
    // Sizes below 1 keep the current size (600 x 400 until created).
    bool Create(int width, int height);
    void Release() { m_bitmap = CWBBitmap(); }
    // The rectangle (the whole picture when all four are 0) in one colour.
    bool Fill(int x, int y, int cx, int cy, WBColor color);
    // The picture unscaled at (x, y), or stretched over the whole page.
    bool Paste(const CWBBitmap& picture, bool stretch, int x, int y);
    // The part at (sx, sy) of size cx x cy copied to (x, y) of the target.
    void BlitTo(cairo_t* target, int x, int y, int sx, int sy, int cx, int cy) const;
    void DrawTransparent(cairo_t* target, const CWBBitmap& picture, int x, int y) const;

    const CWBBitmap& GetBitmap() const { return m_bitmap; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    CWBBitmap m_bitmap;
    int m_width = 600;
    int m_height = 400;
};

// Colour 0x00BBGGRR as cairo's source.
KVWB_API void SetSourceColor(cairo_t* cr, WBColor color);
