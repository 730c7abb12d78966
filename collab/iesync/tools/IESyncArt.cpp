// Draws the co-browsing tool-bar pictures: seven images of 24 x 25 pixels
// side by side (back, forward, stop, refresh, go, close tab, full screen)
// on the mask colour RGB(255, 0, 255).
#include <cstdio>
#include <string>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;

constexpr int kW = 24;
constexpr int kH = 25;
constexpr Rgba kMask{255, 0, 255, 255};
constexpr Rgba kBlue{40, 100, 200, 255};
constexpr Rgba kRed{200, 40, 40, 255};
constexpr Rgba kGreen{40, 150, 60, 255};
constexpr Rgba kInk{50, 50, 60, 255};

// ox is the left edge of the picture's cell. Pointing left, the head runs from ox + 4 to ox + 12
// with the shaft after it; pointing right, the shaft starts at ox + 5 and the head ends at ox +
// 20.
void Arrow(ArtCanvas& c, int ox, bool left, Rgba ink)
{
    const double tip = left ? ox + 4 : ox + 20;
    const double base = left ? ox + 12 : ox + 12;
    c.Polygon({{tip, 12.5}, {base, 5}, {base, 20}}, ink);
    c.Fill(left ? ox + 12 : ox + 5, 10, 7, 5, ink);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage and 1 a picture that could not be saved.
    if (argc != 2) {
        std::fprintf(stderr, "usage: iesyncart <file.bmp>\n");
        return 2;
    }
    ArtCanvas c(kW * 7, kH, kMask);
    Arrow(c, 0 * kW, true, kBlue);
    Arrow(c, 1 * kW, false, kBlue);
    c.Disc(2 * kW + 12, 12.5, 7.5, kRed);
    c.Fill(2 * kW + 8, 11, 8, 3, Rgba{255, 255, 255, 255});
    c.Ring(3 * kW + 12, 12.5, 7, 2.5, kGreen);
    c.Polygon({{3 * kW + 15.0, 2}, {3 * kW + 21.0, 6}, {3 * kW + 15.0, 10}}, kGreen);
    Arrow(c, 4 * kW, false, kGreen);
    // Each stroke of the cross is drawn twice, one pixel apart, to make it thicker.
    c.Line(5 * kW + 6, 7, 5 * kW + 18, 19, kRed);
    c.Line(5 * kW + 7, 7, 5 * kW + 18, 18, kRed);
    c.Line(5 * kW + 18, 7, 5 * kW + 6, 19, kRed);
    c.Line(5 * kW + 17, 7, 5 * kW + 6, 18, kRed);
    c.Frame(6 * kW + 4, 5, 16, 15, kInk);
    // Inset by one pixel on every side, so the two frames form a border two pixels wide.
    c.Frame(6 * kW + 5, 6, 14, 13, kInk);
    c.Fill(6 * kW + 7, 8, 10, 9, kBlue);
    return art::SaveBmp(c, argv[1]) ? 0 : 1;
}
