#pragma once
// The rules of the tab button that need no window: how a state image is cut
// from a strip of frames and scaled without distorting its borders, and which
// state image a paint uses. The button (with the window layer) applies them.
#include <cstdint>
#include <vector>

struct CTabRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const CTabRect&) const = default;
};

// One copy of the cut: src of the strip onto dst of the state image;
// stretched when the sizes differ.
struct CTabBlit {
    CTabRect src;
    CTabRect dst;
    bool stretch = false;
};

struct CTabMargins {
    int top = 8;
    int bottom = 8;
    int left = 8;
    int right = 17;
};

// The copies that make state image `frame` of a strip of `frames` frames
// (stripW x stripH) for a button of buttonW x buttonH: four corners and the
// top-left area unscaled, then the centre and the four edges stretched.
std::vector<CTabBlit> TabButtonCutPlan(int frame, int frames, int stripW, int stripH, int buttonW, int buttonH,
                                       const CTabMargins& margins);

// A 32-bit picture (0x00RRGGBB), row by row.
struct CTabPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Applies the plan (nearest-pixel stretch); false when a copy leaves the
// strip or the image, or the sizes cannot make an image.
bool CutTabButtonImage(const CTabPixels& strip, int frame, int frames, int buttonW, int buttonH,
                       const CTabMargins& margins, CTabPixels& image);

// State images of the strip.
enum TAB_IMAGE { TAB_NORMAL = 0, TAB_CHECKED = 1, TAB_FOCUSED = 2, TAB_DISABLED = 3, TAB_HOVER = 4 };

// The image a paint draws first, and whether the hover overlay goes over it:
// a checked tab never shows the overlay.
struct CTabPaint {
    int image = TAB_NORMAL;
    bool hoverOverlay = false;
};
CTabPaint TabButtonPaint(bool checked, bool focused, bool disabled, bool hovering, bool pressed);
