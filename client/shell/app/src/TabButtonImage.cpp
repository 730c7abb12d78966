/*
 * Cuts one frame out of a horizontal strip of button images and fits it to the button's size in
 * nine parts: corners keep their size while edges and centre stretch. TabButtonCutPlan only works
 * out the rectangles, and CutTabButtonImage checks them and copies the pixels in that order.
 * TabButtonPaint separately picks the image for a button's state.
 */
#include "shell/TabButtonImage.h"

#include <algorithm>

std::vector<CTabBlit> TabButtonCutPlan(int frame, int frames, int stripW, int stripH, int bw, int bh,
                                       const CTabMargins& m)
{
    // A strip 400 wide with 4 frames gives w = 100, so frame 2 starts at x0 = 200.
    const int w = frames > 0 ? stripW / frames : 0;
    const int x0 = frame * w;
    const int H = stripH;
    const int t = m.top, b = m.bottom, l = m.left, r = m.right;
    // The order matters: the first, unscaled copy supplies the top left corner, and the eight
    // parts after it paint over the rest.
    return {
        {{x0, 0, bw, bh}, {0, 0, bw, bh}, false},
        {{x0, H - b, l, b}, {0, bh - b, l, b}, false},
        {{x0 + w - r, 0, r, t}, {bw - r, 0, r, t}, false},
        {{x0 + w - r, H - b, r, b}, {bw - r, bh - b, r, b}, false},
        {{x0 + l, t, w - l - r, H - t - b}, {l, t, bw - l - r, bh - t - b}, true},
        {{x0 + l, 0, w - l - r, t}, {l, 0, bw - l - r, t}, true},
        {{x0 + l, H - b, w - l - r, b}, {l, bh - b, bw - l - r, b}, true},
        {{x0, t, l, H - t - b}, {0, t, l, bh - t - b}, true},
        {{x0 + w - r, t, r, H - t - b}, {bw - r, t, r, bh - t - b}, true},
    };
}

// Bad arguments are refused before image is touched. A false from inside the loop leaves it
// resized and perhaps partly painted, so the caller must not use it then.
bool CutTabButtonImage(const CTabPixels& strip, int frame, int frames, int bw, int bh, const CTabMargins& m,
                       CTabPixels& image)
{
    if (frames <= 0 || frame < 0 || frame >= frames || bw <= 0 || bh <= 0 ||
        strip.pixels.size() != static_cast<std::size_t>(strip.width) * static_cast<std::size_t>(strip.height))
        return false;
    image.width = bw;
    image.height = bh;
    image.pixels.assign(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
    for (const CTabBlit& op : TabButtonCutPlan(frame, frames, strip.width, strip.height, bw, bh, m)) {
        if (op.dst.w <= 0 || op.dst.h <= 0)
            continue;  // an empty edge: nothing to copy
        // A source that is empty cannot fill a destination that is not.
        if (op.src.w <= 0 || op.src.h <= 0)
            return false;
        if (op.src.x < 0 || op.src.y < 0 || op.dst.x < 0 || op.dst.y < 0 || op.dst.x + op.dst.w > bw ||
            op.dst.y + op.dst.h > bh)
            return false;
        // Only stretched parts are refused for leaving the strip; unscaled ones are clipped below.
        if (op.stretch && (op.src.x + op.src.w > strip.width || op.src.y + op.src.h > strip.height))
            return false;
        // An unscaled copy larger than the strip (a button bigger than a
        // frame) takes what the strip has, as a bitmap copy is clipped; the
        // stretched parts then paint over the rest.
        const int copyW = op.stretch ? op.dst.w : std::min(op.dst.w, strip.width - op.src.x);
        const int copyH = op.stretch ? op.dst.h : std::min(op.dst.h, strip.height - op.src.y);
        for (int y = 0; y < copyH; ++y) {
            // Takes the nearest source row by integer division. Stretching 10 rows to 25, row 24
            // reads 24 * 10 / 25 = 9, so the last row stays inside the source.
            const int sy = op.src.y + (op.stretch ? y * op.src.h / op.dst.h : y);
            for (int x = 0; x < copyW; ++x) {
                const int sx = op.src.x + (op.stretch ? x * op.src.w / op.dst.w : x);
                image.pixels[static_cast<std::size_t>((op.dst.y + y) * bw + op.dst.x + x)] = strip.At(sx, sy);
            }
        }
    }
    return true;
}

// Checked wins over everything and returns before the hover overlay is considered. Otherwise focus
// outranks disabled, and the overlay shows only while the button is not pressed.
CTabPaint TabButtonPaint(bool checked, bool focused, bool disabled, bool hovering, bool pressed)
{
    CTabPaint p;
    if (checked) {
        p.image = TAB_CHECKED;
        return p;
    }
    p.image = focused ? TAB_FOCUSED : disabled ? TAB_DISABLED : TAB_NORMAL;
    p.hoverOverlay = hovering && !pressed;
    return p;
}
