// Draws the whiteboard's pictures: the icon strips "qov_wb_16x16.bmp" (page
// bar and panel buttons) and "qov_wb_28x28.bmp" (tool bars) on the mask
// colour RGB(255, 0, 255), the colour bar's "more" button
// "qov_wb_color.bmp", and the pictures compiled into the library (the tool
// cursors, the pointer, the selector's info box and the page-tree images).
#include <cstdio>
#include <string>

#include "art/ArtCanvas.h"

namespace {

using art::ArtCanvas;
using art::Rgba;

constexpr Rgba kMask{255, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kInk{50, 50, 60, 255};
constexpr Rgba kBlue{40, 100, 200, 255};
constexpr Rgba kRed{210, 40, 40, 255};
constexpr Rgba kGreen{40, 150, 60, 255};
constexpr Rgba kYellow{250, 220, 40, 255};
constexpr Rgba kGrey{150, 150, 160, 255};

// The 16 x 16 strip: 0 tools, 1 documents, 2 add page, 3 first, 4 previous,
// 5 next, 6 last.
ArtCanvas Strip16()
{
    constexpr int s = 16;
    ArtCanvas c(s * 7, s, kMask);
    c.Frame(0 * s + 2, 2, 12, 12, kInk);
    c.Line(0 * s + 4, 11, 0 * s + 11, 4, kBlue);
    c.Fill(1 * s + 3, 2, 10, 12, kWhite);
    c.Frame(1 * s + 3, 2, 10, 12, kInk);
    for (int y = 5; y < 12; y += 2)
        c.Line(1 * s + 5, y, 1 * s + 10, y, kGrey);
    c.Fill(2 * s + 7, 3, 2, 10, kGreen);
    c.Fill(2 * s + 3, 7, 10, 2, kGreen);
    c.Fill(3 * s + 3, 3, 2, 10, kBlue);
    c.Polygon({{3 * s + 13.0, 3}, {3 * s + 6.0, 8}, {3 * s + 13.0, 13}}, kBlue);
    c.Polygon({{4 * s + 11.0, 3}, {4 * s + 4.0, 8}, {4 * s + 11.0, 13}}, kBlue);
    c.Polygon({{5 * s + 5.0, 3}, {5 * s + 12.0, 8}, {5 * s + 5.0, 13}}, kBlue);
    c.Polygon({{6 * s + 3.0, 3}, {6 * s + 10.0, 8}, {6 * s + 3.0, 13}}, kBlue);
    c.Fill(6 * s + 11, 3, 2, 10, kBlue);
    return c;
}

// The 28 x 28 strip, by index: 0 select, 1 pen, 2 eraser, 3 marker, 4 line,
// 5 ellipse, 6 rectangle, 7 filled rectangle, 8 filled ellipse, 9 text,
// 10 pointer, 11 clear page, 12 capture, 13 font, 14 lock, 15 locked,
// 16 line width, 17 zoom, 18 save, 19 open, 20 full screen.
ArtCanvas Strip28()
{
    constexpr int s = 28;
    ArtCanvas c(s * 21, s, kMask);
    auto X = [](int i, double d) { return i * s + d; };
    c.Polygon(
        {{X(0, 8), 5}, {X(0, 8), 22}, {X(0, 12), 18}, {X(0, 16), 24}, {X(0, 18), 22}, {X(0, 14), 17}, {X(0, 19), 16}},
        kInk);
    c.Line(1 * s + 6, 21, 1 * s + 21, 6, kInk);
    c.Line(1 * s + 7, 21, 1 * s + 21, 7, kInk);
    c.Fill(2 * s + 6, 10, 16, 9, kRed);
    c.Fill(2 * s + 6, 15, 16, 4, kWhite);
    c.Frame(2 * s + 6, 10, 16, 9, kInk);
    c.Fill(3 * s + 6, 12, 16, 5, kYellow);
    c.Line(4 * s + 5, 22, 4 * s + 22, 5, kBlue);
    c.Ring(X(5, 14), 14, 9, 1.5, kBlue);
    c.Frame(6 * s + 5, 7, 18, 14, kBlue);
    c.Fill(7 * s + 5, 7, 18, 14, kBlue);
    c.Disc(X(8, 14), 14, 9, kBlue);
    c.Fill(9 * s + 7, 6, 14, 3, kInk);
    c.Fill(9 * s + 13, 6, 3, 16, kInk);
    c.Polygon({{X(10, 6), 4},
               {X(10, 6), 20},
               {X(10, 10), 16},
               {X(10, 14), 23},
               {X(10, 17), 21},
               {X(10, 13), 15},
               {X(10, 19), 15}},
              kRed);
    c.Line(11 * s + 7, 7, 11 * s + 20, 20, kRed);
    c.Line(11 * s + 20, 7, 11 * s + 7, 20, kRed);
    c.Frame(12 * s + 4, 6, 20, 16, kInk);
    c.Frame(12 * s + 9, 10, 10, 8, kRed);
    c.Polygon({{X(13, 5), 22},
               {X(13, 12), 5},
               {X(13, 14), 5},
               {X(13, 21), 22},
               {X(13, 18), 22},
               {X(13, 13), 10},
               {X(13, 8), 22}},
              kInk);
    for (int locked = 0; locked < 2; ++locked) {
        const int i = 14 + locked;
        c.Fill(i * s + 7, 13, 14, 10, locked ? kRed : kGreen);
        c.Ring(X(i, 14), 12, 5, 1.5, kInk);
        if (!locked)
            c.Fill(i * s + 14, 8, 6, 5, kMask);
    }
    for (int k = 0; k < 4; ++k)
        c.Fill(16 * s + 5, 6 + k * 5, 18, k + 1, kInk);
    c.Ring(X(17, 12), 12, 7, 2, kInk);
    c.Line(17 * s + 17, 17, 17 * s + 23, 23, kInk);
    c.Fill(18 * s + 5, 5, 18, 18, kBlue);
    c.Fill(18 * s + 9, 5, 10, 7, kWhite);
    c.Fill(19 * s + 4, 9, 20, 13, kYellow);
    c.Frame(19 * s + 4, 9, 20, 13, kInk);
    c.Frame(20 * s + 4, 4, 20, 20, kInk);
    c.Fill(20 * s + 8, 8, 12, 12, kBlue);
    return c;
}

// 32 x 32 cursors on the mask colour; the hot spot is given by the library.
ArtCanvas Cursor(int id)
{
    ArtCanvas c(32, 32, kMask);
    switch (id) {
    case 9001:  // select: an arrow, hot spot (0, 0)
        c.Polygon({{0, 0}, {0, 17}, {4, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}}, kBlack);
        c.Polygon({{1, 2}, {1, 14}, {4, 11}, {8, 18}, {9, 17}, {6, 11}, {10, 11}}, kWhite);
        break;
    case 9003:  // pen: hot spot (0, 31)
        for (int k = 0; k < 3; ++k)
            c.Line(0, 31 - k, 20, 11 - k, kBlack);
        c.Fill(20, 5, 6, 6, kBlue);
        break;
    case 9005:  // eraser: hot spot (4, 27)
        c.Fill(4, 17, 20, 11, kBlack);
        c.Fill(5, 18, 18, 9, kWhite);
        c.Fill(5, 18, 9, 9, kRed);
        break;
    case 9009:  // text: an I-beam, hot spot (15, 15)
        c.Fill(11, 4, 9, 2, kBlack);
        c.Fill(11, 26, 9, 2, kBlack);
        c.Fill(15, 4, 2, 24, kBlack);
        break;
    default:  // 9012, figures: a cross, hot spot (15, 15)
        c.Fill(15, 2, 2, 28, kBlack);
        c.Fill(2, 15, 28, 2, kBlack);
        break;
    }
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wbart <Languages folder> <pictures source>\n");
        return 2;
    }
    const std::string dir = argv[1];
    ArtCanvas more(11, 29, kWhite);
    more.Frame(0, 0, 11, 29, kGrey);
    more.Polygon({{2, 12}, {9, 12}, {5.5, 17}}, kInk);

    // The pointer shown to the members: white is transparent.
    ArtCanvas pointer(24, 24, kWhite);
    pointer.Polygon({{0, 0}, {0, 20}, {5, 15}, {10, 23}, {13, 21}, {8, 14}, {15, 14}}, kRed);
    // The selector's info box background.
    ArtCanvas info(235, 147, kWhite);
    info.Gradient(0, 0, 235, 30, Rgba{235, 242, 252, 255}, Rgba{200, 220, 245, 255});
    info.Frame(0, 0, 235, 147, Rgba{71, 141, 226, 255});
    info.Fill(10, 6, 22, 18, Rgba{71, 141, 226, 255});
    // Page-tree images (white is transparent): 9024 blank-page root, 9025
    // document, 9026 document page, 9027 blank page.
    ArtCanvas root(16, 16, kWhite), doc(16, 16, kWhite), docPage(16, 16, kWhite), blank(16, 16, kWhite);
    root.Fill(1, 4, 14, 10, kYellow);
    root.Frame(1, 4, 14, 10, kInk);
    doc.Fill(3, 1, 10, 14, kBlue);
    doc.Fill(5, 4, 6, 1, kWhite);
    doc.Fill(5, 7, 6, 1, kWhite);
    docPage.Frame(3, 1, 10, 14, kBlue);
    docPage.Fill(5, 5, 6, 1, kBlue);
    blank.Frame(3, 1, 10, 14, kInk);
    std::vector<ArtCanvas> cursors;
    for (int id : {9001, 9003, 9005, 9009, 9012})
        cursors.push_back(Cursor(id));
    const bool ok = art::SaveBmp(Strip16(), dir + "/qov_wb_16x16.bmp") &&
                    art::SaveBmp(Strip28(), dir + "/qov_wb_28x28.bmp") &&
                    art::SaveBmp(more, dir + "/qov_wb_color.bmp") &&
                    art::SaveRgbSource({{"kWBCursor9001", &cursors[0]},
                                        {"kWBCursor9003", &cursors[1]},
                                        {"kWBCursor9005", &cursors[2]},
                                        {"kWBCursor9009", &cursors[3]},
                                        {"kWBCursor9012", &cursors[4]},
                                        {"kWBBitmap9010", &pointer},
                                        {"kWBBitmap9023", &info},
                                        {"kWBBitmap9024", &root},
                                        {"kWBBitmap9025", &doc},
                                        {"kWBBitmap9026", &docPage},
                                        {"kWBBitmap9027", &blank}},
                                       "WBArt.h", argv[2]);
    return ok ? 0 : 1;
}
