// Draws the strip of emoticon images the rich-edit controls and the picker
// show: 60 faces of 20 x 20 pixels side by side (1202 x 20, the last two
// columns unused) on the mask colour RGB(0, 128, 128), which no face pixel
// uses. Image i goes with emoticon code i: six face colours of ten
// expressions each, so that every image differs from every other.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;

constexpr int kCell = 20;
constexpr int kCount = 60;
constexpr Rgba kMask{0, 128, 128, 255};
constexpr Rgba kInk{60, 36, 20, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{200, 30, 40, 255};

const Rgba kFaces[6] = {
    {255, 214, 64, 255},   // yellow
    {255, 160, 60, 255},   // orange
    {250, 150, 180, 255},  // pink
    {140, 210, 110, 255},  // green
    {130, 180, 250, 255},  // blue
    {190, 150, 230, 255},  // lilac
};

void Line(ArtCanvas& c, int x0, int y0, int x1, int y1, Rgba ink)
{
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps ? static_cast<double>(i) / steps : 0.0;
        c.Set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), ink);
    }
}

// A mouth arc from x 6 to 13 around row y: bend > 0 smiles, < 0 frowns.
void Arc(ArtCanvas& c, int ox, int y, int bend, Rgba ink)
{
    for (int x = 6; x <= 13; ++x) {
        const double t = (x - 9.5) / 3.5;
        const int dy = static_cast<int>(std::lround(bend * (1.0 - t * t)));
        c.Set(ox + x, y + dy, ink);
    }
}

void Face(ArtCanvas& c, int index)
{
    const int ox = index * kCell;
    const Rgba face = kFaces[index / 10];
    const int expression = index % 10;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            if (std::hypot(x + 0.5 - 10.0, y + 0.5 - 10.0) <= 9.2)
                c.Set(ox + x, y, face);
    // Outline.
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const double d = std::hypot(x + 0.5 - 10.0, y + 0.5 - 10.0);
            if (d > 8.4 && d <= 9.2)
                c.Set(ox + x, y, kInk);
        }
    // Eyes: closed for a wink on the right, open otherwise.
    c.Fill(ox + 6, 6, 2, 3, kInk);
    if (expression == 9)
        c.Fill(ox + 12, 7, 3, 1, kInk);
    else
        c.Fill(ox + 12, 6, 2, 3, kInk);
    switch (expression) {
    case 0: Arc(c, ox, 12, 2, kInk); break;            // smile
    case 1: Arc(c, ox, 14, -2, kInk); break;           // sad
    case 2: c.Fill(ox + 6, 11, 8, 4, kInk); c.Fill(ox + 7, 11, 6, 1, kWhite); break;  // grin
    case 3: Line(c, ox + 6, 12, ox + 13, 12, kInk); c.Fill(ox + 10, 13, 3, 3, kRed); break;  // tongue
    case 4: c.PixelDisc(ox + 10, 13, 2, kInk); c.Set(ox + 10, 13, face); break;  // surprised
    case 5: Line(c, ox + 6, 13, ox + 13, 13, kInk); break;  // flat
    case 6: c.Fill(ox + 9, 12, 2, 2, kRed); c.Fill(ox + 8, 13, 4, 1, kRed); break;  // kiss
    case 7:  // angry: brows and a frown
        Line(c, ox + 5, 4, ox + 8, 5, kInk);
        Line(c, ox + 14, 4, ox + 11, 5, kInk);
        Arc(c, ox, 14, -1, kInk);
        break;
    case 8: Arc(c, ox, 12, 2, kInk); c.Fill(ox + 4, 10, 2, 2, kRed); c.Fill(ox + 14, 10, 2, 2, kRed); break;  // blush
    case 9: Arc(c, ox, 12, 1, kInk); break;  // wink
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: emotionart <output.bmp>\n");
        return 2;
    }
    ArtCanvas strip(kCount * kCell + 2, kCell, kMask);
    for (int i = 0; i < kCount; ++i)
        Face(strip, i);
    return art::SaveBmp(strip, argv[1]) ? 0 : 1;
}
