// Draws the main program's own default pictures into its folder: in
// "Languages" the title picture of the login panel and the about box, the
// program icon, the background of the task-bar notices (magenta is its
// transparent colour, which rounds its corners), the 16- and 32-pixel
// image lists of the main window (magenta squares around each picture), the
// pictures of the history window's contact tree and
// the two marks of the office file cabinet's files, the presence pictures
// of the friends tree (white is their transparent colour); in "VUVIVIMT" the
// picture an empty video cell shows; in "pics" the pictures the picture
// page offers as the user's own.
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

const Rgba kMagenta{255, 0, 255, 255};

// A person of the lists: head and shoulders in the colour of a presence,
// filling an s by s square from (x, y).
void Person(ArtCanvas& p, int x, int y, int s, Rgba colour, Rgba face)
{
    const double u = s / 16.0;
    p.Disc(x + 8 * u, y + 14.5 * u, 6.5 * u, colour);
    p.Fill(x, y + static_cast<int>(15 * u), s, s - static_cast<int>(15 * u), kMagenta);
    p.Disc(x + 8 * u, y + 5.5 * u, 3.6 * u, face);
}

// One square of an image list: the picture kind k (0..9) at size s.
//   0 on line, 1 off line, 2 busy, 3 away, 4 invisible (persons),
//   5 work group, 6 department, 7 vodozad room, 8 closed and 9 open folder.
void ListPicture(ArtCanvas& p, int x, int y, int s, int k, Rgba tint)
{
    const double u = s / 16.0;
    const auto at = [&](double v) { return static_cast<int>(v * u); };
    const Rgba face{250, 214, 170, 255};
    switch (k) {
    case 0:
        Person(p, x, y, s, tint, face);
        break;
    case 1:
        Person(p, x, y, s, {150, 150, 150, 255}, {205, 205, 205, 255});
        break;
    case 2:
        Person(p, x, y, s, tint, face);
        p.Disc(x + 12.5 * u, y + 12.5 * u, 3 * u, {210, 40, 40, 255});
        break;
    case 3:
        Person(p, x, y, s, tint, face);
        p.Disc(x + 12.5 * u, y + 12.5 * u, 3 * u, {240, 190, 30, 255});
        break;
    case 4:
        Person(p, x, y, s, {205, 215, 230, 255}, {235, 240, 248, 255});
        break;
    case 5:
        Person(p, x + at(4), y + at(1), at(12), {120, 160, 210, 255}, face);
        Person(p, x, y + at(3), at(12), tint, face);
        break;
    case 6:
        p.Fill(x + at(3), y + at(2), at(10), at(13), {150, 120, 90, 255});
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                p.Fill(x + at(5 + 4 * c), y + at(4 + 3.5 * r), at(2), at(2), {250, 240, 180, 255});
        break;
    case 7:
        p.Disc(x + 8 * u, y + 9 * u, 6 * u, {170, 110, 60, 255});
        p.Disc(x + 8 * u, y + 9 * u, 3.5 * u, tint);
        break;
    case 8:
        p.Fill(x + at(1), y + at(4), at(6), at(2), {220, 170, 60, 255});
        p.Fill(x + at(1), y + at(5), at(14), at(9), {240, 200, 80, 255});
        break;
    default:
        p.Fill(x + at(1), y + at(4), at(6), at(2), {220, 170, 60, 255});
        p.Fill(x + at(1), y + at(5), at(13), at(9), {220, 170, 60, 255});
        p.Fill(x + at(3), y + at(8), at(12), at(6), {250, 215, 110, 255});
        break;
    }
}

// The command pictures of the history window: 32 x 32 export (a sheet with
// an arrow leaving it), delete (a red cross) and refresh (a ring with its
// arrow head); 16 x 16 first, previous, next and last page (triangles, the
// outer two against a bar).
void CommandPicture(ArtCanvas& p, int x, int y, int s, int k)
{
    const double u = s / 32.0;
    const auto at = [&](double v) { return static_cast<int>(v * u); };
    const Rgba blue{40, 110, 200, 255};
    switch (k) {
    case 25:
        p.Fill(x + at(6), y + at(4), at(16), at(24), {250, 250, 250, 255});
        p.Frame(x + at(6), y + at(4), at(16), at(24), {96, 96, 96, 255});
        for (int l = 0; l < 4; ++l)
            p.Fill(x + at(9), y + at(9 + 4 * l), at(10), at(1.5), {150, 170, 200, 255});
        p.Fill(x + at(16), y + at(17), at(10), at(4), {40, 150, 70, 255});
        p.Polygon({{x + 26 * u, y + 13 * u}, {x + 31 * u, y + 19 * u}, {x + 26 * u, y + 25 * u}}, {40, 150, 70, 255});
        break;
    case 26:
        for (int i = 0; i < at(20); ++i) {
            p.Fill(x + at(6) + i, y + at(6) + i, at(4), at(4), {210, 50, 40, 255});
            p.Fill(x + at(22) - i, y + at(6) + i, at(4), at(4), {210, 50, 40, 255});
        }
        break;
    case 27:
        p.Ring(x + 16 * u, y + 16 * u, 10 * u, 4 * u, blue);
        p.Fill(x + at(17), y + at(2), at(8), at(10), kMagenta);
        p.Polygon({{x + 15 * u, y + 1 * u}, {x + 23 * u, y + 6 * u}, {x + 15 * u, y + 11 * u}}, blue);
        break;
    default: {
        // 19 to 22 at 16 pixels.
        const Rgba c{40, 110, 200, 255};
        const bool left = k == 19 || k == 20;
        if (left)
            p.Polygon(
                {{x + 12 * u * 2, y + 3 * u * 2}, {x + 12 * u * 2, y + 13 * u * 2}, {x + 5 * u * 2, y + 8 * u * 2}}, c);
        else
            p.Polygon(
                {{x + 4 * u * 2, y + 3 * u * 2}, {x + 4 * u * 2, y + 13 * u * 2}, {x + 11 * u * 2, y + 8 * u * 2}}, c);
        if (k == 19)
            p.Fill(x + at(6), y + at(6), at(4), at(20), c);
        if (k == 22)
            p.Fill(x + at(22), y + at(6), at(4), at(20), c);
        break;
    }
    }
}

// count squares of size s side by side: the ten kinds, then the ten again
// in a second colour, with the history window's command pictures at their
// places (19 to 22 of the small list, 25 to 27 of the large one).
ArtCanvas ImageList(int s, int count)
{
    ArtCanvas p(s * count, s, kMagenta);
    for (int i = 0; i < count; ++i) {
        const bool command = s == 16 ? (i >= 19 && i <= 22) : (i >= 25 && i <= 27);
        if (command)
            CommandPicture(p, i * s, 0, s, i);
        else
            ListPicture(p, i * s, 0, s, i % 10, i < 10 ? Rgba{40, 150, 70, 255} : Rgba{40, 110, 200, 255});
    }
    return p;
}

// The history window's tree: a closed and an open folder and a person, 20
// x 18 on magenta.
ArtCanvas HistoryPicture(int kind)
{
    ArtCanvas p(20, 18, kMagenta);
    if (kind == 2) {
        p.Disc(10, 5.5, 3.6, {250, 214, 170, 255});
        p.Disc(10, 16, 6.5, {40, 110, 200, 255});
        p.Fill(0, 17, 20, 1, kMagenta);
        return p;
    }
    p.Fill(1, 3, 8, 3, {220, 170, 60, 255});
    p.Fill(1, 5, 18, 11, {240, 200, 80, 255});
    if (kind == 1)
        p.Polygon({{4, 9}, {19, 9}, {16, 16}, {1, 16}}, {250, 220, 120, 255});
    p.Frame(1, 5, 18, 11, {180, 130, 40, 255});
    return p;
}

// The empty cell's picture: a person on a dark blue screen.
ArtCanvas UserPhoto()
{
    const int w = 176, h = 144;
    ArtCanvas p(w, h, {0, 0, 0, 255});
    p.Gradient(0, 0, w, h, {34, 52, 88, 255}, {12, 20, 40, 255});
    p.Disc(w / 2.0, h * 1.02, h * 0.42, {70, 96, 140, 255});
    p.Disc(w / 2.0, h * 0.42, h * 0.2, {96, 126, 170, 255});
    return p;
}

// A picture to show to others: a face in one of a few colours.
ArtCanvas OwnPicture(Rgba back, Rgba shirt)
{
    const int s = 96;
    ArtCanvas p(s, s, back);
    p.Gradient(0, 0, s, s, back,
               {static_cast<std::uint8_t>(back.r / 2 + 60), static_cast<std::uint8_t>(back.g / 2 + 60),
                static_cast<std::uint8_t>(back.b / 2 + 60), 255});
    p.Disc(s / 2.0, s * 1.05, s * 0.42, shirt);
    p.Disc(s / 2.0, s * 0.4, s * 0.2, {250, 214, 170, 255});
    p.Disc(s * 0.43, s * 0.37, s * 0.025, {40, 40, 40, 255});
    p.Disc(s * 0.57, s * 0.37, s * 0.025, {40, 40, 40, 255});
    p.Fill(s * 45 / 100, s * 47 / 100, s / 10, s / 48 + 1, {170, 70, 60, 255});
    return p;
}

// Two 16 x 16 marks side by side on magenta (transparent): a cabinet file
// that is not held on this computer (a grey sheet), then one held here (the
// same sheet with a green tick).
ArtCanvas CabinetFileMarks()
{
    const Rgba edge{96, 96, 96, 255};
    const Rgba paper{250, 250, 250, 255};
    const Rgba lines{150, 170, 200, 255};
    ArtCanvas p(32, 16, kMagenta);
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

// A person: head and shoulders in one colour, on white.
void Person(ArtCanvas& p, int x0, Rgba body)
{
    p.Disc(x0 + 8, 5, 3.2, body);
    p.Disc(x0 + 8, 14, 5.5, body);
    p.Fill(x0 + 1, 15, 14, 1, {255, 255, 255, 255});
}

// Five 16 x 16 pictures: 0 online, 1 offline, 2 group, 3 unused, 4
// department; the chooser and the organisation tree use them too.
ArtCanvas UserImages()
{
    const Rgba white{255, 255, 255, 255};
    ArtCanvas p(80, 16, white);
    Person(p, 0, {40, 150, 60, 255});
    Person(p, 16, {150, 150, 150, 255});
    // Two people side by side.
    p.Disc(32 + 5, 5, 2.6, {40, 110, 200, 255});
    p.Disc(32 + 5, 12, 4.0, {40, 110, 200, 255});
    p.Disc(32 + 11, 5, 2.6, {60, 150, 220, 255});
    p.Disc(32 + 11, 12, 4.0, {60, 150, 220, 255});
    Person(p, 48, {40, 150, 60, 255});
    // A building.
    p.Fill(64 + 3, 3, 10, 12, {160, 110, 60, 255});
    for (int y = 5; y <= 11; y += 3)
        for (int x = 5; x <= 9; x += 4)
            p.Fill(64 + x, y, 2, 2, {250, 230, 160, 255});
    return p;
}

// A present friend with a mark at the bottom right.
ArtCanvas MarkedUser(Rgba mark)
{
    ArtCanvas p(16, 16, {255, 255, 255, 255});
    Person(p, 0, {40, 150, 60, 255});
    p.Disc(12, 12, 3.5, mark);
    return p;
}

// A receiver of the session window's list, 22 x 18 on white (its
// transparent colour): head and shoulders, green on line and grey off line.
ArtCanvas ReceiverPicture(bool online)
{
    const Rgba white{255, 255, 255, 255};
    ArtCanvas p(22, 18, white);
    p.Disc(11, 16.5, 6.5, online ? Rgba{40, 150, 60, 255} : Rgba{150, 150, 150, 255});
    p.Fill(0, 17, 22, 1, white);
    p.Disc(11, 6.5, 3.6, online ? Rgba{250, 214, 170, 255} : Rgba{210, 210, 210, 255});
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shellart <program folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string dir = root + "/Languages";
    bool ok = SaveBmp(LoginTitle(), dir + "/login_title.bmp");
    ok = SaveIco({Logo(32), Logo(16)}, dir + "/logo.ico") && ok;
    ok = SaveBmp(NoticeBackground(), dir + "/information_background.bmp") && ok;
    // Room for the pictures the windows take from the lists.
    ok = SaveBmp(ImageList(16, 23), dir + "/qov_imglist.bmp") && ok;
    ok = SaveBmp(ImageList(32, 28), dir + "/qov_32x32.bmp") && ok;
    ok = SaveBmp(HistoryPicture(0), dir + "/history_folderIco.bmp") && ok;
    ok = SaveBmp(HistoryPicture(1), dir + "/history_folderOpenIco.bmp") && ok;
    ok = SaveBmp(HistoryPicture(2), dir + "/history_userIco.bmp") && ok;
    ok = SaveBmp(ReceiverPicture(true), dir + "/user_online.bmp") && ok;
    ok = SaveBmp(ReceiverPicture(false), dir + "/user_offline.bmp") && ok;
    ok = SaveBmp(UserPhoto(), root + "/VUVIVIMT/user_photo.bmp") && ok;
    ok = SaveBmp(OwnPicture({70, 130, 210, 255}, {40, 90, 160, 255}), root + "/pics/blue.bmp") && ok;
    ok = SaveBmp(OwnPicture({90, 170, 90, 255}, {50, 120, 60, 255}), root + "/pics/green.bmp") && ok;
    ok = SaveBmp(OwnPicture({220, 140, 60, 255}, {170, 80, 40, 255}), root + "/pics/orange.bmp") && ok;
    ok = SaveBmp(OwnPicture({150, 100, 190, 255}, {100, 60, 140, 255}), root + "/pics/purple.bmp") && ok;
    ok = SaveBmp(CabinetFileMarks(), dir + "/userfile.bmp") && ok;
    ok = SaveBmp(UserImages(), dir + "/user.bmp") && ok;
    ok = SaveBmp(MarkedUser({210, 50, 40, 255}), dir + "/user_busy.bmp") && ok;
    ok = SaveBmp(MarkedUser({230, 170, 30, 255}), dir + "/user_leave.bmp") && ok;
    if (!ok) {
        std::fprintf(stderr, "shellart: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
