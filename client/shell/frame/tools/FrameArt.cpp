// Draws the pictures of the main window's frame into the program's folder:
// the tab bar's and the home button's strips ("VUVIVITAB/"), the fallback
// user picture ("Languages/user_picture.bmp") and the watermarks of the
// title panel, the menu bar, the tool bars and the bottom strip
// ("Skins/BlueStreak/", named by Skins/BlueStreak.xml).
// Usage: frameart <program folder>
#include <cstdio>
#include <string>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;
using art::SaveBmp;

constexpr int kTabW = 37;
constexpr int kTabH = 38;
// The home button's frames are square.
constexpr int kHomeSide = 39;
constexpr int kFrames = 5;

// One tab strip: normal, selected, focused, disabled, hover; a glyph of the
// tab's colour in each.
ArtCanvas TabStrip(Rgba glyph, int shape, int w = kTabW, int h = kTabH)
{
    ArtCanvas p(w * kFrames, h, Rgba{215, 244, 254});
    const Rgba faces[kFrames][2] = {
        {{232, 246, 253}, {196, 228, 246}},  // normal
        {{255, 255, 255}, {158, 206, 240}},  // selected
        {{240, 250, 255}, {206, 234, 250}},  // focused
        {{228, 232, 236}, {206, 210, 214}},  // disabled
        {{250, 236, 190}, {246, 206, 120}},  // hover
    };
    for (int f = 0; f < kFrames; ++f) {
        const int x0 = f * w;
        p.Gradient(x0 + 1, 1, w - 2, h - 2, faces[f][0], faces[f][1]);
        p.Frame(x0, 0, w, h, f == 1 ? Rgba{40, 96, 170} : Rgba{128, 176, 214});
        const Rgba c = f == 3 ? Rgba{150, 150, 150} : glyph;
        const int cx = x0 + w / 2;
        const int cy = h / 2;
        switch (shape % 4) {
        case 0:  // head and shoulders
            p.PixelDisc(cx, cy - 5, 5, c);
            p.Fill(cx - 8, cy + 3, 17, 7, c);
            break;
        case 1:  // square
            p.Fill(cx - 8, cy - 8, 17, 17, c);
            p.Fill(cx - 5, cy - 5, 11, 11, Rgba{255, 255, 255});
            break;
        case 2:  // disc
            p.PixelDisc(cx, cy, 9, c);
            break;
        default:  // cross
            p.Fill(cx - 9, cy - 2, 19, 5, c);
            p.Fill(cx - 2, cy - 9, 5, 19, c);
            break;
        }
        // A row of dots tells the nine tabs apart at a glance.
        for (int k = 0; k <= shape / 4; ++k)
            p.Fill(x0 + 4 + 4 * k, h - 6, 2, 2, c);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: frameart <program folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    struct Tab {
        const char* file;
        Rgba colour;
    };
    const Tab tabs[] = {
        {"leftTab_user.bmp", {32, 120, 200}},      {"leftTab_group.bmp", {40, 150, 80}},
        {"leftTab_meetting.bmp", {200, 90, 30}},   {"leftTab_myHospital.bmp", {150, 60, 160}},
        {"leftTab_ask.bmp", {20, 140, 150}},       {"leftTab_services.bmp", {120, 120, 30}},
        {"leftTab_default.bmp", {200, 40, 60}},    {"leftTab_home.bmp", {60, 80, 180}},
        {"leftTab_reg.bmp", {100, 100, 100}},
    };
    bool ok = true;
    int shape = 0;
    for (const Tab& t : tabs)
        ok = SaveBmp(TabStrip(t.colour, shape++), out + "/VUVIVITAB/" + t.file) && ok;

    ArtCanvas user(50, 50, Rgba{236, 241, 250});
    user.Frame(0, 0, 50, 50, Rgba{128, 160, 200});
    user.PixelDisc(25, 18, 10, Rgba{110, 140, 190});
    user.Fill(10, 32, 31, 14, Rgba{110, 140, 190});
    ok = SaveBmp(user, out + "/Languages/user_picture.bmp") && ok;

    ArtCanvas title(8, 24, Rgba{0, 0, 0});
    title.Gradient(0, 0, 8, 24, Rgba{96, 150, 228}, Rgba{52, 104, 190});
    ok = SaveBmp(title, out + "/Skins/BlueStreak/TopTitle.bmp") && ok;
    ArtCanvas tool(8, 24, Rgba{0, 0, 0});
    tool.Gradient(0, 0, 8, 24, Rgba{228, 238, 252}, Rgba{198, 216, 242});
    ok = SaveBmp(tool, out + "/Skins/BlueStreak/TopTool.bmp") && ok;
    ArtCanvas top(16, 57, Rgba{0, 0, 0});
    top.Gradient(0, 0, 16, 57, Rgba{236, 242, 252}, Rgba{206, 222, 246});
    ok = SaveBmp(top, out + "/Skins/BlueStreak/TopBack.bmp") && ok;

    // The home button: a cross in the selected tab's blue.
    ok = SaveBmp(TabStrip(Rgba{40, 96, 170}, 3, kHomeSide, kHomeSide), out + "/VUVIVITAB/leftTab_HomePage.bmp") && ok;

    // Bars of the main window, each a column tiled along the bar: the menu
    // bar (25 high), the main tool bar and the two short bottom bars (24).
    struct Bar {
        const char* file;
        int height;
        Rgba top;
        Rgba bottom;
    };
    const Bar bars[] = {
        {"MenuBar.bmp", 25, {246, 249, 254}, {214, 227, 247}},
        {"MainTool.bmp", 24, {232, 240, 252}, {190, 210, 240}},
        {"Bottom2.bmp", 24, {226, 236, 250}, {196, 214, 242}},
        {"Bottom1.bmp", 24, {220, 232, 248}, {186, 206, 238}},
    };
    for (const Bar& b : bars) {
        ArtCanvas bar(8, b.height, Rgba{0, 0, 0});
        bar.Gradient(0, 0, 8, b.height, b.top, b.bottom);
        bar.Fill(0, b.height - 1, 8, 1, Rgba{150, 178, 220});
        ok = SaveBmp(bar, out + "/Skins/BlueStreak/" + b.file) && ok;
    }
    // The strip under the column (55 high): a light band with a rule on top.
    ArtCanvas strip(16, 55, Rgba{0, 0, 0});
    strip.Gradient(0, 0, 16, 55, Rgba{214, 227, 247}, Rgba{176, 200, 236});
    strip.Fill(0, 0, 16, 1, Rgba{128, 160, 210});
    ok = SaveBmp(strip, out + "/Skins/BlueStreak/BottomStrip.bmp") && ok;
    if (!ok)
        std::fprintf(stderr, "frameart: a picture could not be written below %s\n", out.c_str());
    return ok ? 0 : 1;
}
