// Draws the side picture of the settings wizards ("Languages/wizard.bmp"):
// a blue gradient with a microphone above a camera, 120 x 250 pixels.
#include <cstdio>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;

constexpr int kWidth = 120;
constexpr int kHeight = 250;
constexpr Rgba kTop{40, 90, 170, 255};
constexpr Rgba kBottom{170, 205, 240, 255};
constexpr Rgba kMetal{225, 228, 235, 255};
constexpr Rgba kDark{50, 55, 70, 255};
constexpr Rgba kLens{20, 30, 60, 255};

// The head is centred 18 below top and the stem starts at top + 34, just where the radius 16 disc
// ends; with top 40 the foot spans rows 100 to 104.
void Microphone(ArtCanvas& c, int cx, int top)
{
    c.Disc(cx, top + 18, 16, kDark);
    // Drawn over the larger dark disc, so a rim two pixels wide stays visible.
    c.Disc(cx, top + 18, 14, kMetal);
    for (int y = top + 8; y <= top + 28; y += 4)
        c.Line(cx - 10, y, cx + 10, y, kDark);
    c.Fill(cx - 3, top + 34, 6, 26, kDark);
    c.Fill(cx - 16, top + 60, 32, 5, kDark);
}

void Camera(ArtCanvas& c, int cx, int top)
{
    c.Fill(cx - 30, top, 60, 40, kDark);
    c.Fill(cx - 28, top + 2, 56, 36, kMetal);
    c.Disc(cx, top + 20, 14, kDark);
    c.Disc(cx, top + 20, 10, kLens);
    c.Disc(cx - 3, top + 17, 3, kMetal);
    // The hood widens away from the body, which makes the figure reach from cx - 30 to cx + 44.
    c.Polygon({{cx + 30.0, top + 12.0}, {cx + 44.0, top + 4.0}, {cx + 44.0, top + 36.0}, {cx + 30.0, top + 28.0}},
              kDark);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizardart <wizard.bmp>\n");
        return 2;
    }
    ArtCanvas picture(kWidth, kHeight, kTop);
    // Covers the whole canvas, so it has to come before the figures.
    picture.Gradient(0, 0, kWidth, kHeight, kTop, kBottom);
    Microphone(picture, kWidth / 2, 40);
    // The shift of 6 offsets the hood: the camera spans about 24 to 98, nearly centred in 120.
    Camera(picture, kWidth / 2 - 6, 150);
    return art::SaveBmp(picture, argv[1]) ? 0 : 1;
}
