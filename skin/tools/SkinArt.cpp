// Draws the pictures of the default skin "BlueStreak" into a folder: the
// frame pieces, the client background, the command image strips and the
// session tool bar's strip. The
// positions match Skins/BlueStreak.xml; change both together.
#include <cstdio>
#include <string>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;
using art::SaveBmp;

constexpr Rgba kBorder{22, 52, 110};
constexpr Rgba kCapTop{74, 132, 222};
constexpr Rgba kCapBottom{30, 82, 170};
constexpr Rgba kIaTop{150, 166, 196};
constexpr Rgba kIaBottom{112, 128, 160};
constexpr Rgba kEdge{44, 96, 184};
constexpr Rgba kWhite{255, 255, 255};
constexpr Rgba kMask{0, 255, 0};

// One caption button, 18×18: state 0 normal, 1 hover, 2 pressed.
void Button(ArtCanvas& p, int x, int y, int glyph, int state)
{
    const Rgba top = state == 0 ? Rgba{88, 146, 232} : state == 1 ? Rgba{128, 180, 250} : Rgba{30, 70, 150};
    const Rgba bottom = state == 0 ? Rgba{40, 92, 182} : state == 1 ? Rgba{70, 130, 220} : Rgba{50, 100, 190};
    p.Gradient(x, y, 18, 18, glyph == 3 && state > 0 ? Rgba{236, 110, 90} : top,
               glyph == 3 && state > 0 ? Rgba{190, 50, 36} : bottom);
    p.Frame(x, y, 18, 18, Rgba{230, 238, 255});
    const int o = state == 2 ? 1 : 0;
    switch (glyph) {
    case 1:  // minimise
        p.Fill(x + 5 + o, y + 11 + o, 8, 2, kWhite);
        break;
    case 2:  // maximise
        p.Frame(x + 5 + o, y + 5 + o, 8, 8, kWhite);
        p.Fill(x + 5 + o, y + 6 + o, 8, 1, kWhite);
        break;
    case 3:  // close
        for (int i = 0; i < 8; ++i) {
            p.Fill(x + 5 + i + o, y + 5 + i + o, 2, 1, kWhite);
            p.Fill(x + 11 - i + o, y + 5 + i + o, 2, 1, kWhite);
        }
        break;
    default:
        break;
    }
}

void Frame(const std::string& dir)
{
    ArtCanvas p(128, 96, kMask);
    // Caption band pieces, 28 high: active at x 0..23, inactive at 24..47.
    for (int k = 0; k < 2; ++k) {
        const Rgba a = k == 0 ? kCapTop : kIaTop;
        const Rgba b = k == 0 ? kCapBottom : kIaBottom;
        const int x0 = 24 * k;
        p.Gradient(x0, 0, 24, 28, a, b);
        p.Fill(x0, 0, 24, 1, kBorder);                  // top border
        p.Fill(x0, 0, 1, 28, kBorder);                  // left border of TopLeft
        p.Fill(x0 + 23, 0, 1, 28, kBorder);             // right border of TopRight
        p.Fill(x0 + 1, 1, 22, 1, Rgba{160, 196, 250});  // highlight line
        p.Fill(x0 + 1, 27, 22, 1, kBorder);             // line under the band
    }
    // Left and right edges (4 × 8) at y 32.
    p.Fill(0, 32, 4, 8, kEdge);
    p.Fill(0, 32, 1, 8, kBorder);
    p.Fill(8, 32, 4, 8, kEdge);
    p.Fill(11, 32, 1, 8, kBorder);
    // Bottom pieces (8 × 6) at y 44.
    p.Fill(0, 44, 24, 6, kEdge);
    p.Fill(0, 49, 24, 1, kBorder);
    p.Fill(0, 44, 1, 6, kBorder);
    p.Fill(23, 44, 1, 6, kBorder);
    // Caption buttons at y 56 and 76.
    for (int s = 0; s < 3; ++s) {
        Button(p, 54 + 18 * s, 56, 1, s);
        Button(p, 0 + 18 * s, 76, 2, s);
        Button(p, 54 + 18 * s, 76, 3, s);
    }
    SaveBmp(p, dir + "/Frame.bmp");
}

void Back(const std::string& dir)
{
    ArtCanvas p(32, 32, Rgba{236, 241, 250});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (((x + y) & 15) == 0)
                p.Set(x, y, Rgba{226, 233, 246});
    SaveBmp(p, dir + "/Back.bmp");
}

void Commands(const std::string& dir, int size)
{
    ArtCanvas p(size * 4, size, kMask);
    const int m = size / 8;
    const int s = size - 2 * m;
    // 0: a person (contacts)
    p.Fill(m + s / 3, m, s / 3, s / 3, Rgba{230, 170, 120});
    p.Fill(m + s / 6, m + s / 2, 2 * s / 3, s / 2, Rgba{40, 110, 200});
    // 1: a speech bubble (chat)
    p.Fill(size + m, m, s, 2 * s / 3, Rgba{250, 250, 250});
    p.Frame(size + m, m, s, 2 * s / 3, Rgba{60, 90, 150});
    p.Fill(size + m + s / 4, m + 2 * s / 3, s / 6, s / 4, Rgba{60, 90, 150});
    // 2: a camera (video)
    p.Fill(2 * size + m, m + s / 4, 2 * s / 3, s / 2, Rgba{70, 70, 80});
    p.Fill(2 * size + m + 2 * s / 3, m + s / 3, s / 3, s / 3, Rgba{110, 110, 120});
    // 3: a gear-like square (options)
    p.Fill(3 * size + m, m, s, s, Rgba{150, 150, 160});
    p.Fill(3 * size + m + s / 3, m + s / 3, s / 3, s / 3, kMask);
    SaveBmp(p, dir + "/Commands" + std::to_string(size) + ".bmp");
}

// The session window's tool-bar strip, 42 high, tiled across: a light
// gradient with a line at the bottom.
void ChatToolBar(const std::string& dir)
{
    ArtCanvas p(64, 42, kWhite);
    p.Gradient(0, 0, 64, 41, Rgba{246, 250, 255}, Rgba{206, 224, 246});
    p.Fill(0, 41, 64, 1, Rgba{150, 180, 222});
    SaveBmp(p, dir + "/ChatToolBar32.bmp");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skinart <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    Frame(dir);
    Back(dir);
    Commands(dir, 16);
    Commands(dir, 32);
    ChatToolBar(dir);
    return 0;
}
