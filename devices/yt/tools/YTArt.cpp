// Draws the camera control panel's pictures and writes them as a source file
// of the library: bitmap 6000 (the nine buttons, 16 x 17 each: arrows left,
// right, down and up, the automatic mode's circle with an arrow, a
// cross-hair for focus near, a star for focus far, arrows outwards for zoom
// in and inwards for zoom out), 6004 (the same buttons hot) and 6003 (the
// tile right of the buttons, under the speed bar).
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;
using Points = std::vector<std::pair<double, double>>;

constexpr int kCellW = 16;
constexpr int kCellH = 17;
constexpr int kCells = 9;

struct Palette {
    Rgba top, bottom, glyph, edge;
};
const Palette kNormal{{244, 247, 252, 255}, {201, 214, 234, 255}, {31, 63, 127, 255}, {154, 174, 207, 255}};
const Palette kHot{{255, 244, 214, 255}, {255, 211, 122, 255}, {138, 58, 0, 255}, {214, 150, 40, 255}};

void Arrow(ArtCanvas& p, int dir, Rgba c)
{
    // dir: 0 left, 1 right, 2 down, 3 up.
    switch (dir) {
    case 0: p.Polygon({{3.5, 8.5}, {10.5, 2.5}, {10.5, 14.5}}, c); break;
    case 1: p.Polygon({{12.5, 8.5}, {5.5, 2.5}, {5.5, 14.5}}, c); break;
    case 2: p.Polygon({{8, 13.5}, {2, 5.5}, {14, 5.5}}, c); break;
    default: p.Polygon({{8, 3.5}, {2, 11.5}, {14, 11.5}}, c); break;
    }
}

void CircleWithArrow(ArtCanvas& p, Rgba c, Rgba back)
{
    p.Ring(8, 8.5, 6, 1.6, c);
    // An opening at the top right, closed by an arrowhead turning clockwise.
    for (int y = 1; y < 8; ++y)
        for (int x = 9; x < 15; ++x)
            if (x - 8 > 8 - y)
                p.Set(x, y, back);
    p.Polygon({{8.5, 0.5}, {8.5, 6.5}, {12, 3.5}}, c);
}

void CrossHair(ArtCanvas& p, Rgba c)
{
    p.Ring(8, 8.5, 4.6, 1.2, c);
    p.Line(8, 2, 8, 14, c);
    p.Line(2, 8, 14, 8, c);
}

void Star(ArtCanvas& p, Rgba c)
{
    Points pts;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 7.0 : 2.9;
        const double a = -pi / 2 + i * pi / 5;
        pts.emplace_back(8 + r * std::cos(a), 8.8 + r * std::sin(a));
    }
    p.Polygon(pts, c);
}

// Four arrows on the diagonals, heads at the corners (outwards) or at the
// middle (inwards).
void DiagonalArrows(ArtCanvas& p, bool outwards, Rgba c)
{
    const double cx = 8, cy = 8.5, w = 0.75;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            auto at = [&](double dx, double dy) { return std::make_pair(cx + sx * dx, cy + sy * dy); };
            // The head: a right angle pointing along the diagonal.
            const double apex = outwards ? 6.5 : 1.5;
            const double leg = outwards ? -4.0 : 4.0;
            p.Polygon({at(apex, apex), at(apex + leg, apex), at(apex, apex + leg)}, c);
            // The shaft: a thin bar on the diagonal behind the head.
            const double from = outwards ? 1.5 : 4.0, to = outwards ? 4.5 : 7.0;
            const double nx = -sy * w, ny = sx * w;
            p.Polygon({{cx + sx * from + nx, cy + sy * from + ny}, {cx + sx * to + nx, cy + sy * to + ny},
                       {cx + sx * to - nx, cy + sy * to - ny}, {cx + sx * from - nx, cy + sy * from - ny}},
                      c);
        }
}

ArtCanvas Cell(int index, const Palette& pal)
{
    ArtCanvas p(kCellW, kCellH, pal.bottom);
    p.Gradient(0, 0, kCellW, kCellH, pal.top, pal.bottom);
    p.Fill(kCellW - 1, 0, 1, kCellH, pal.edge);
    p.Fill(0, kCellH - 1, kCellW, 1, pal.edge);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: Arrow(p, index, pal.glyph); break;
    case 4: CircleWithArrow(p, pal.glyph, p.At(12, 3)); break;
    case 5: CrossHair(p, pal.glyph); break;
    case 6: Star(p, pal.glyph); break;
    case 7: DiagonalArrows(p, true, pal.glyph); break;
    default: DiagonalArrows(p, false, pal.glyph); break;
    }
    return p;
}

ArtCanvas Buttons(const Palette& pal)
{
    ArtCanvas p(kCellW * kCells, kCellH, pal.bottom);
    for (int i = 0; i < kCells; ++i)
        p.Paste(Cell(i, pal), i * kCellW, 0);
    return p;
}

// Darker than the cells, so that the white of the speed bar stands out.
ArtCanvas Tile()
{
    ArtCanvas p(4, kCellH, {0, 0, 0, 255});
    p.Gradient(0, 0, 4, kCellH, {184, 200, 224, 255}, {140, 164, 204, 255});
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ytart <output source file>\n");
        return 2;
    }
    const ArtCanvas normal = Buttons(kNormal);
    const ArtCanvas hot = Buttons(kHot);
    const ArtCanvas tile = Tile();
    if (!art::SaveRgbSource({{"kYTBitmap6000", &normal}, {"kYTBitmap6003", &tile}, {"kYTBitmap6004", &hot}},
                            "YTBitmaps.h", argv[1])) {
        std::fprintf(stderr, "ytart: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
