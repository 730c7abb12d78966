// What the page draws: a fixture page against the same figures drawn with
// bare cairo, the exported BMP as ImageMagick reads it, and page metafiles'
// sizes and cropping.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "EmfPlayer.h"
#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "whiteboard/EmfFile.h"

namespace {
// Pixels that differ by more than a small step in any channel.
double DifferentShare(const CWBBitmap& x, const CWBBitmap& y, int step = 40)
{
    // Both loops run over x's size and the result is a share of x's area, so y must be at least as
    // large as x, and x must not be empty.
    int differ = 0;
    for (int j = 0; j < x.Height(); ++j)
        for (int i = 0; i < x.Width(); ++i) {
            const WBColor p = x.PixelAt(i, j), q = y.PixelAt(i, j);
            for (int s = 0; s < 24; s += 8)
                if (std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF)) > step) {
                    // A pixel counts once however many of its channels differ; without the break
                    // the share could exceed 1.
                    ++differ;
                    break;
                }
        }
    return static_cast<double>(differ) / (x.Width() * x.Height());
}

// A WBColor keeps red in its lowest byte and blue in its third, so 0x0000FF is pure red and
// 0xFF0000 pure blue. Cairo wants each channel as 0 to 1.
void Rgb(cairo_t* cr, WBColor c)
{
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

TEST(Drawing, AFixturePageMatchesBareCairo)
{
    CTempDir tmp;
    CBoard board(FSPath2WCS(tmp.File("kVTemp/")));
    CShapePage& p = *board.engine.CurrentPage();
    p.AddStroke(nullptr, kShapePen, {{10, 10}, {80, 60}, {150, 20}}, 3, 0x0000FF);
    p.AddFigure(nullptr, kShapeLine, {200, 150}, {20, 120}, 2, 0xFF0000);
    p.AddFigure(nullptr, kShapeRect, {20, 200}, {120, 260}, 4, 0x00AA00);
    p.AddFigure(nullptr, kShapeFilledEllipse, {150, 200}, {260, 280}, 1, 0x993366);
    // Only the left four columns are painted black. The page stretches the 8 x 8 picture four
    // times to 32 x 32, so black covers x 280 to 296 and the white remainder 296 to 312.
    CWBBitmap pic(8, 8);
    {
        cairo_t* cr = cairo_create(pic.Surface());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 0, 0, 4, 8);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    p.AddPicture(nullptr, {280, 20, 312, 52}, std::move(pic));

    CWBBitmap drawn(320, 300), bare(320, 300);
    cairo_t* cr = cairo_create(drawn.Surface());
    p.DrawAll(cr);
    cairo_destroy(cr);

    cr = cairo_create(bare.Surface());
    // Cap and join stay set in the cairo context for every later stroke. The pen stroke's ends and
    // its bend at (80, 60) depend on them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Rgb(cr, 0x0000FF);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 10, 10);
    cairo_line_to(cr, 80, 60);
    cairo_line_to(cr, 150, 20);
    cairo_stroke(cr);
    Rgb(cr, 0xFF0000);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 200, 150);
    cairo_line_to(cr, 20, 120);
    cairo_stroke(cr);
    Rgb(cr, 0x00AA00);
    cairo_set_line_width(cr, 4);
    // A rectangle's outline stays inside its corners: with width 4 the path moves in by 2 on each
    // side, so 20..120 by 200..260 becomes 96 x 56 at (22, 202).
    cairo_rectangle(cr, 22, 202, 96, 56);
    cairo_stroke(cr);
    Rgb(cr, 0x993366);
    cairo_save(cr);
    // The centre is the middle of 150..260 and 200..280. The radii 55 and 40 each lose half the
    // pen width of 1, which gives 54.5 and 39.5.
    cairo_translate(cr, 205, 240);
    cairo_scale(cr, 54.5, 39.5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its ellipse shape after the restore, while the stroke below uses an unscaled
    // pen. Stroking before it would multiply the line width by about 54 and 39.
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 280, 20, 16, 32);
    cairo_fill(cr);
    cairo_destroy(cr);

    // The share allows for edge smoothing: fewer than 480 of the 96000 pixels may differ.
    EXPECT_LT(DifferentShare(drawn, bare), 0.005);
    EXPECT_EQ(drawn.PixelAt(282, 30), 0u) << "the picture's black half, stretched";
    EXPECT_EQ(drawn.PixelAt(308, 30), 0xFFFFFFu);
    EXPECT_EQ(drawn.PixelAt(205, 240), 0x993366u);
}

// The pixels of a picture file as ImageMagick reads them.
bool ReadWithImageMagick(const std::string& file, int& w, int& h, std::vector<std::uint8_t>& rgb)
{
    const std::string ppm = file + ".ppm";
    // The ppm: prefix fixes the output format, and a depth of 8 gives one byte per sample, as the
    // reader below assumes.
    if (std::system(("convert '" + file + "' -depth 8 'ppm:" + ppm + "'").c_str()) != 0)
        return false;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Extraction stops right after the maxval digits. The single whitespace byte that follows must
    // be skipped, or every sample would shift by one.
    in.get();
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // A short read sets the stream's fail state, so truncated pixel data makes the function return
    // false.
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return magic == "P6" && maxval == 255 && in;
}

TEST(Drawing, TheExportedBmpReadsBackWithTheSamePixels)
{
    CTempDir tmp;
    CBoard board(FSPath2WCS(tmp.File("kVTemp/")));
    CShapePage& p = *board.engine.CurrentPage();
    p.AddFigure(nullptr, kShapeFilledRect, {10, 10}, {60, 40}, 1, 0x0000FF);
    // The ellipse overlaps the rectangle, so drawing order affects the compared pixels too.
    p.AddFigure(nullptr, kShapeFilledEllipse, {30, 20}, {90, 70}, 1, 0xFF8000);
    const std::string path = tmp.File("page.bmp");
    ASSERT_TRUE(p.ExportPicture(FSPath2WCS(path), 0xE0E0E0, 100, 80));

    CWBBitmap expected(100, 80);
    cairo_t* cr = cairo_create(expected.Surface());
    Rgb(cr, 0xE0E0E0);
    cairo_paint(cr);
    p.DrawAll(cr);
    cairo_destroy(cr);

    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(ReadWithImageMagick(path, w, h, rgb));
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 80);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const WBColor c = expected.PixelAt(x, y);
            // PPM rows run from the top with three bytes per pixel in red, green, blue order. That
            // matches shifting the WBColor by 0, 8 and 16 bits.
            const std::uint8_t* px = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(static_cast<int>(px[ch]) - static_cast<int>((c >> (8 * ch)) & 0xFF)));
        }
    // Cutting an 8-bit channel to five bits can lose up to 7, so a difference of 8 still passes.
    EXPECT_LE(worst, 8) << "five bits per channel";
}

// A page metafile by hand: the header, one picture record (a red pixel then
// a blue one, stretched over the frame) and the end.
std::vector<std::uint8_t> HandMadeEmf(WBRect bounds)
{
    CWBWriter w;
    w.U32(1);
    w.U32(88);
    w.Rect(bounds);
    w.Rect({0, 0, 2990, 1990});  // 0.01 mm at 10 pixels per mm: 300 x 200 pixels
    w.U32(0x464D4520);
    w.U32(0x10000);
    // The total is the sum of the three records: 88 + 128 + 20 = 236 bytes. It must change
    // together with any record added or resized here.
    w.U32(88 + 128 + 20);
    w.U32(3);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    // The device is 1000 pixels and 100 mm each way, which gives the 10 pixels per mm used for the
    // frame.
    w.I32(1000);
    w.I32(1000);
    w.I32(100);
    w.I32(100);
    // EMR_STRETCHDIBITS
    w.U32(81);
    // The record is 80 fixed bytes, a 40-byte bitmap header and 8 bytes of pixels. The offsets 80
    // and 120 below count from the record's start.
    w.U32(128);
    w.Rect({0, 0, 299, 199});
    w.I32(0);
    w.I32(0);
    w.I32(0);
    w.I32(0);
    w.I32(2);
    w.I32(1);
    w.U32(80);
    w.U32(40);
    w.U32(120);
    w.U32(8);
    w.U32(0);
    w.U32(0x00CC0020);
    w.I32(300);
    w.I32(200);
    w.U32(40);
    w.I32(2);
    w.I32(1);
    w.U8(1);
    w.U8(0);
    w.U8(24);
    w.U8(0);
    // Six zero words fill the last 24 bytes of the 40-byte bitmap header, zero compression among
    // them.
    for (int i = 0; i < 6; ++i)
        w.U32(0);
    // Pixels are stored blue, green, red, so the first is red and the second blue. Two zero bytes
    // pad the 6-byte row to a multiple of four.
    const std::uint8_t row[] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0};
    w.Bytes(row, sizeof row);
    // EMR_EOF
    w.U32(14);
    w.U32(20);
    w.U32(0);
    w.U32(16);
    w.U32(20);
    return std::move(w.Data());
}

TEST(Drawing, PageMetafileSizeAndSlideCropping)
{
    CTempDir tmp;
    const std::string path = tmp.File("temp_008.emf");
    const auto emf = HandMadeEmf({200, 0, 299, 199});
    // The temporary stream closes at the end of this statement, so the file is complete before
    // GetEmfSize opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(emf.data()), emf.size());
    int w = 0, h = 0;
    GetEmfSize(FSPath2WCS(path), w, h);
    // The size is right minus left, 299 - 200 = 99, not a count of pixels including both edges.
    EXPECT_EQ(w, 99);
    EXPECT_EQ(h, 199);
    GetEmfSize(FSPath2WCS(tmp.File("missing.emf")), w, h);
    // A missing file must overwrite the 99 left from the call before.
    EXPECT_EQ(w, 0);
    CEmfHeader header;
    EXPECT_FALSE(ReadEmfHeader(emf.data(), 87, header)) << "a header cut short";

    CBoard board(FSPath2WCS(tmp.File("kVTemp/")));
    CShapePage& p = *board.engine.CurrentPage();
    for (const wchar_t* name : {L"deck.PPT", L"deck.doc"}) {
        // Each pass starts with an empty page, so the previous picture cannot show through.
        p.DeleteAllShapes();
        CDocImageObj* d = p.AddDocumentPage({0, 0, 100, 100}, 1, name, FSPath2WCS(path));
        d->ShowPicture(true);
        ASSERT_TRUE(d->player.IsLoaded()) << name;
        CWBBitmap out(100, 100);
        cairo_t* cr = cairo_create(out.Surface());
        p.DrawAll(cr);
        cairo_destroy(cr);
        // The extension decides the cropping, and upper case must count as well. At x = 5 the
        // slide shows about source column 205, in the blue half that starts at 150; the uncropped
        // page shows about column 15, which is red.
        const bool slide = std::wstring(name) == L"deck.PPT";
        // The slide shows only its bounds, the right part: blue throughout.
        EXPECT_EQ(out.PixelAt(5, 50), slide ? 0xFF0000u : 0x0000FFu) << name;
        EXPECT_EQ(out.PixelAt(95, 50), 0xFF0000u) << name;
        d->ShowPicture(false);
        EXPECT_FALSE(d->player.IsLoaded());
    }
    // Other records go through the SVG rendering: a rectangle drawn with the
    // default black pen.
    {
        CWBWriter w;
        const auto head = HandMadeEmf({0, 0, 299, 199});
        w.Bytes(head.data(), 88);
        w.U32(43);  // EMR_RECTANGLE
        w.U32(24);
        w.Rect({20, 20, 280, 180});
        w.U32(14);
        w.U32(20);
        w.U32(0);
        w.U32(16);
        w.U32(20);
        std::vector<std::uint8_t>& f = w.Data();
        // The copied header still holds the other metafile's 236. The new total, 88 + 24 + 20 =
        // 132, fits in the low byte, and the upper bytes are already zero.
        f[48] = static_cast<std::uint8_t>(f.size());  // nBytes
        f[52] = 3;
        std::ofstream(tmp.File("rect.emf"), std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
        CEmfPlayer player;
        ASSERT_TRUE(player.Load(FSPath2WCS(tmp.File("rect.emf")), false));
        CWBBitmap out(300, 200);
        cairo_t* cr = cairo_create(out.Surface());
        player.Draw(cr, 0, 0, 300, 200);
        cairo_destroy(cr);
        int dark = 0;
        // Row 20 is where the top edge falls when 300 x 200 is drawn at its own size. The edge
        // spans about 260 columns, so 100 leaves room for rendering differences.
        for (int x = 0; x < 300; ++x)
            dark += (out.PixelAt(x, 20) & 0xFF) < 128;
        EXPECT_GT(dark, 100) << "the rectangle's top edge";
    }
    // A picture that does not decode leaves the player empty.
    std::ofstream(tmp.File("junk.emf")) << "not a picture";
    CEmfPlayer player;
    EXPECT_FALSE(player.Load(FSPath2WCS(tmp.File("junk.emf")), true));
}

TEST(Drawing, TransparentBlitLeavesTheTargetUnderWhite)
{
    CWBBitmap target(4, 1), source(4, 1);
    cairo_t* cr = cairo_create(target.Surface());
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cr = cairo_create(source.Surface());
    // Only the left two source pixels become red; the other two stay white, the key colour passed
    // to the blit.
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 2, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cr = cairo_create(target.Surface());
    EXPECT_EQ(TBTransparentBlt(cr, 0, 0, 4, 1, source.Surface(), 0, 0, 4, 1, 0xFFFFFF), 1);
    cairo_destroy(cr);
    EXPECT_EQ(target.PixelAt(0, 0), 0x0000FFu);
    EXPECT_EQ(target.PixelAt(3, 0), 0x00FF00u) << "white of the source is transparent";
    EXPECT_EQ(GetFileExtension(L"a.b.ppt"), L"ppt");
    // A name without a dot comes back whole, not as an empty string.
    EXPECT_EQ(GetFileExtension(L"noext"), L"noext");
    // 70 bytes are a 14-byte file header, a 40-byte info header and two rows of three 2-byte
    // pixels, each padded from 6 to 8 bytes.
    EXPECT_EQ(BitmapToDib(CWBBitmap(3, 2)).size(), 70u);
}
}  // namespace
