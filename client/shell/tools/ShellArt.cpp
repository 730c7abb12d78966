// Draws the main program's own default pictures into its "Languages" folder:
// the title picture of the login panel and the about box, the program icon,
// the background of the task-bar notices (magenta is its transparent
// colour, which rounds its corners) and the two marks of the office file
// cabinet's files.
#include <cmath>
#include <cstdio>
#include <string>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;
using art::SaveBmp;
using art::SaveIco;

// The mark: a blue disc with a white ring and a green dot, two people
// talking; clear around it.
ArtCanvas Logo(int size)
{
    ArtCanvas p(size, size, {0, 0, 0, 0});
    const double c = size / 2.0;
    p.Disc(c, c, size * 0.47, {32, 86, 170, 255});
    p.Disc(c, c, size * 0.34, {255, 255, 255, 255});
    p.Disc(c, c, size * 0.25, {40, 110, 200, 255});
    p.Disc(c + size * 0.17, c - size * 0.17, size * 0.13, {90, 190, 70, 255});
    return p;
}

ArtCanvas LoginTitle()
{
    ArtCanvas p(300, 60, {0, 0, 0, 255});
    p.Gradient(0, 0, 300, 60, {70, 130, 210, 255}, {24, 70, 150, 255});
    const ArtCanvas logo = Logo(44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            if (logo.At(x, y).a)
                p.Set(12 + x, 8 + y, logo.At(x, y));
    // A light band for the product name, which the windows draw over it.
    p.Fill(70, 26, 210, 2, {200, 220, 245, 255});
    return p;
}

ArtCanvas NoticeBackground()
{
    const int w = 200, h = 120, r = 8;
    const Rgba magenta{255, 0, 255, 255};
    ArtCanvas p(w, h, magenta);
    p.Gradient(0, 0, w, 28, {70, 130, 210, 255}, {40, 96, 180, 255});
    p.Gradient(0, 28, w, h - 28, {255, 255, 240, 255}, {238, 242, 250, 255});
    // The close mark over the invitation pop-up's close box (183..193,
    // 5..15): a click there declines the invitation.
    for (int i = 0; i <= 8; ++i) {
        p.Fill(184 + i, 6 + i, 2, 2, {255, 255, 255, 255});
        p.Fill(184 + 8 - i, 6 + i, 2, 2, {255, 255, 255, 255});
    }
    // Rounded corners: outside the radius stays transparent.
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < r; ++x)
            if (std::hypot(r - x - 0.5, r - y - 0.5) > r) {
                p.Set(x, y, magenta);
                p.Set(w - 1 - x, y, magenta);
                p.Set(x, h - 1 - y, magenta);
                p.Set(w - 1 - x, h - 1 - y, magenta);
            }
    return p;
}

// Two 16 x 16 marks side by side on magenta (transparent): a cabinet file
// that is not held on this computer (a grey sheet), then one held here (the
// same sheet with a green tick).
ArtCanvas CabinetFileMarks()
{
    const Rgba magenta{255, 0, 255, 255};
    const Rgba edge{96, 96, 96, 255};
    const Rgba paper{250, 250, 250, 255};
    const Rgba lines{150, 170, 200, 255};
    ArtCanvas p(32, 16, magenta);
    for (int mark = 0; mark < 2; ++mark) {
        const int x0 = mark * 16;
        p.Fill(x0 + 3, 1, 10, 14, paper);
        p.Frame(x0 + 3, 1, 10, 14, edge);
        for (int y = 4; y <= 10; y += 3)
            p.Fill(x0 + 5, y, 6, 1, lines);
    }
    const Rgba tick{40, 160, 60, 255};
    for (int i = 0; i < 3; ++i)
        p.Fill(16 + 7 + i, 10 + i, 2, 2, tick);
    for (int i = 0; i < 5; ++i)
        p.Fill(16 + 10 + i, 11 - i, 2, 2, tick);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shellart <Languages folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = SaveBmp(LoginTitle(), dir + "/login_title.bmp");
    ok = SaveIco({Logo(32), Logo(16)}, dir + "/logo.ico") && ok;
    ok = SaveBmp(NoticeBackground(), dir + "/information_background.bmp") && ok;
    ok = SaveBmp(CabinetFileMarks(), dir + "/userfile.bmp") && ok;
    if (!ok) {
        std::fprintf(stderr, "shellart: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
