// Paperwell against poppler's own tools and LibreOffice: the page files of
// a PDF the test draws, as the board's picture loader reads them, equal
// pdftocairo's render at the same resolution, and LibreOffice reads them as
// the same picture. The progress block is read here, in another process
// than the converter's, while it writes.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "EmfPlayer.h"
#include "TestDocuments.h"
#include "base/TextConv.h"
#include "nettest/ChildProcess.h"
#include "printblock/SharedMemory.h"
#include "whiteboard/EmfFile.h"

using namespace kvprint;
namespace fs = std::filesystem;

namespace {

const std::string kPaperwell = std::string(KV_BIN_DIR) + "/Paperwell";

// A data folder of the test's own: the page folder lies inside it.
class PaperwellTest : public ::testing::Test {
protected:
    // Points the data folder into tmp, so that the Windows page folder the converter maps comes
    // out as pages. The progress words are set to 0 to give each test the same start.
    PaperwellTest() : pages(tmp.File("data/kvsuite/kVTemp") + "/")
    {
        ::setenv("XDG_DATA_HOME", tmp.File("data").c_str(), 1);
        EXPECT_TRUE(block.Open());
        for (ProgressWord w : {kFirstIndex, kTotalPages, kCurrentPage, kState})
            block.Write(w, 0);
    }
    // Waits for the converter to end and gives its exit code.
    int Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{kPaperwell};
        argv.insert(argv.end(), args.begin(), args.end());
        return nettest::RunToEnd(argv, tmp.File("paperwell.log"));
    }
    std::int32_t Word(ProgressWord w)
    {
        // No expectation here accepts -99, so a word that Read does not fill fails its check and
        // cannot pass as 0.
        std::int32_t v = -99;
        block.Read(w, v);
        return v;
    }
    // Must follow the converter's own naming: page file 3 is temp_003.emf.
    std::string Page(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "temp_%03d.emf", n);
        return pages + name;
    }

    // Stays declared before pages: members are initialised in this order, and pages is built from
    // tmp.
    nettest::CTempDir tmp;
    std::string pages;
    CSharedMemory block;
};

// Null when the file does not load; otherwise the caller destroys the surface. The white ground
// makes parts the metafile leaves undrawn show as paper.
cairo_surface_t* DrawnEmf(const std::string& path, int w, int h)
{
    CEmfPlayer player;
    if (!player.Load(FSPath2WCS(path), false))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    player.Draw(cr, 0, 0, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// Drops the top byte, which is unused in RGB24 and may be alpha in a surface read from a PNG.
// Coordinates are not checked, so callers verify the picture's size first.
std::uint32_t Pixel(cairo_surface_t* s, int x, int y)
{
    const unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x;
    std::uint32_t v;
    std::memcpy(&v, d, 4);
    return v & 0xFFFFFF;
}

// The largest difference of the three channels, not their sum: 0x102030 against 0x122830 differs
// by 2, 8 and 0, which gives 8.
int ChannelDiff(std::uint32_t a, std::uint32_t b)
{
    int m = 0;
    for (int sh : {0, 8, 16})
        m = std::max(m, std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)));
    return m;
}

TEST_F(PaperwellTest, PagesEqualPopplersRenderAndTheBlockTellsInOrder)
{
    if (!nettest::HaveProgram("pdftocairo"))
        GTEST_SKIP() << "no pdftocairo (Debian poppler-utils)";
    const std::string pdf = tmp.File("colours.pdf");
    ASSERT_TRUE(kvtestdoc::WriteColourPdf(pdf, 3));
    fs::create_directories(pages);
    // Two earlier pages without a gap: this job numbers after them.
    std::ofstream(Page(1)) << "old";
    std::ofstream(Page(2)) << "old";

    // The reader: this process, polling while the converter writes.
    nettest::CChildProcess converter;
    ASSERT_TRUE(converter.Start({kPaperwell, "qov virtual printer*", pdf, "100"}, tmp.File("paperwell.log")));
    struct Snap {
        std::int32_t first, total, current, state;
        bool operator==(const Snap&) const = default;
    };
    // Holds only snapshots that differ from the one before. The polling ends at kDone, or after 60
    // seconds so that a stuck converter fails the test and does not hang it.
    std::vector<Snap> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        // State first, then the page, then the total, as the board reads.
        const Snap s{Word(kFirstIndex), 0, 0, Word(kState)};
        Snap full = s;
        full.current = Word(kCurrentPage);
        // The converter writes the total before kStarted, so a total read after a started state
        // must be there. Read the other way round, a total of 0 could be paired with a started
        // state.
        full.total = Word(kTotalPages);
        if (seen.empty() || !(seen.back() == full))
            seen.push_back(full);
        if (full.state == kDone)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(seen.empty());
    // Two older files, three pages, and the last page done is 3: the current page counts within
    // the job, not by file number.
    EXPECT_EQ(seen.back(), (Snap{2, 3, 3, kDone}));
    int lastState = 0, lastPage = 0;
    for (const Snap& s : seen) {
        EXPECT_GE(s.state, lastState) << "states only go forward";
        // The converter writes kPageWritten before the page number, so a snapshot between the two
        // still shows the previous page. Equal values are therefore fine.
        EXPECT_GE(s.current, lastPage);
        if (s.state >= kStarted) {
            EXPECT_EQ(s.total, 3) << "the total comes before state 1";
            EXPECT_EQ(s.first, 2);
        }
        lastState = s.state;
        lastPage = s.current;
    }

    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // The job's first page lands in temp_003.emf, after the two older files.
        const std::string emf = Page(2 + k);
        struct stat st {};
        ASSERT_EQ(::stat(emf.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // 612 x 792 points at 100 dpi: 850 x 1100 pixels, edges included.
        std::ifstream in(emf, std::ios::binary);
        std::vector<std::uint8_t> head(108);
        in.read(reinterpret_cast<char*>(head.data()), 108);
        CEmfHeader h;
        ASSERT_TRUE(ReadEmfHeader(head.data(), head.size(), h));
        // Bounds include their last pixel, so 850 pixels end at 849.
        EXPECT_EQ(h.bounds, (WBRect{0, 0, 849, 1099}));
        // The frame goes through hundredths of a millimetre and back. 849 pixels at 100 dpi are
        // 21564.6 units, stored as 21565, which gives 849.02 and rounds down to 849. Stored as
        // 21564 it would come back as 848.
        EXPECT_EQ(EmfFramePixels(h), (WBRect{0, 0, 849, 1099}));

        // With -singlefile pdftocairo adds just ".png" to this name, without a page number.
        const std::string ref = tmp.File("ref" + std::to_string(k));
        ASSERT_EQ(nettest::RunToEnd({"pdftocairo", "-png", "-r", "100", "-f", std::to_string(k), "-l",
                                     std::to_string(k), "-singlefile", pdf, ref},
                                    tmp.File("pdftocairo.log")),
                  0);
        cairo_surface_t* expected = cairo_image_surface_create_from_png((ref + ".png").c_str());
        ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(expected), 850);
        ASSERT_EQ(cairo_image_surface_get_height(expected), 1100);
        cairo_surface_t* drawn = DrawnEmf(emf, 850, 1100);
        ASSERT_NE(drawn, nullptr);
        int worst = 0;
        for (int y = 0; y < 1100; ++y)
            for (int x = 0; x < 850; ++x)
                worst = std::max(worst, ChannelDiff(Pixel(drawn, x, y), Pixel(expected, x, y)));
        // Allows two steps a channel for rounding between the two ways of drawing.
        EXPECT_LE(worst, 2);
        // Ties the file to page k without relying on pdftocairo, so pages stored in the wrong
        // order would show.
        EXPECT_EQ(Pixel(drawn, 20, 20), kvtestdoc::PageColour(k));
        cairo_surface_destroy(drawn);
        cairo_surface_destroy(expected);
    }

    // LibreOffice reads a page file as the same picture: placed on a page
    // of its own, scaled, with margins.
    if (!nettest::HaveProgram("soffice"))
        GTEST_SKIP() << "no LibreOffice here";
    // A profile inside tmp keeps this run apart from the user's own LibreOffice settings and any
    // open instance. Page(4) is the job's second page.
    ASSERT_EQ(nettest::RunToEnd({"soffice", "-env:UserInstallation=file://" + tmp.File("lo"), "--headless",
                                 "--norestore", "--convert-to", "png", "--outdir", tmp.File("lo-out"), Page(4)},
                                tmp.File("soffice.log")),
              0);
    cairo_surface_t* lo = cairo_image_surface_create_from_png(tmp.File("lo-out/temp_004.png").c_str());
    ASSERT_EQ(cairo_surface_status(lo), CAIRO_STATUS_SUCCESS);
    const int lw = cairo_image_surface_get_width(lo), lh = cairo_image_surface_get_height(lo);
    // The box starts inside out, so the first coloured pixel sets all four sides. If the picture
    // is blank, right stays -1 and the check after the loop stops the test.
    int left = lw, top = lh, right = -1, bottom = -1;
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < lw; ++x)
            if (ChannelDiff(Pixel(lo, x, y), 0xFFFFFF) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    // Both edges belong to the box, hence the + 1.
    const double bw = right - left + 1, bh = bottom - top + 1;
    // LibreOffice may scale the picture but must keep its shape, about 0.773 wide to high.
    EXPECT_NEAR(bw / bh, 850.0 / 1100.0, 0.01);
    cairo_surface_t* ours = DrawnEmf(Page(4), 850, 1100);
    ASSERT_NE(ours, nullptr);
    // Sampled on a grid away from the scaled edges of the glyph: the same
    // colours at the same places.
    int off = 0, samples = 0;
    for (int gy = 1; gy < 40; ++gy)
        for (int gx = 1; gx < 30; ++gx) {
            // Grid points in our picture: gx runs from 1 to 29, so x goes from 28 to 821 and stays
            // off the border.
            const int ox = gx * 850 / 30, oy = gy * 1100 / 40;
            // The same relative place in LibreOffice's box: with a box 425 wide, ox 425 lands 212
            // pixels right of left.
            const int x = left + static_cast<int>(ox * bw / 850), y = top + static_cast<int>(oy * bh / 1100);
            ++samples;
            if (ChannelDiff(Pixel(ours, ox, oy), Pixel(lo, x, y)) > 24)
                ++off;
        }
    // The grid has 39 x 29 = 1131 samples, so up to 56 may differ, which leaves room for points
    // that fall on edges blurred by the scaling.
    EXPECT_LE(off, samples / 20) << off << " of " << samples << " samples differ";
    cairo_surface_destroy(ours);
    cairo_surface_destroy(lo);
}

TEST_F(PaperwellTest, BadInputFailsTheJobAndForeignCommandLinesDoNothing)
{
    // No '*': a command line of no job of ours.
    const std::string pdf = tmp.File("one.pdf");
    ASSERT_TRUE(kvtestdoc::WriteColourPdf(pdf, 1));
    // A value of the test's own: if the converter touched the state at all, the 7 would be gone.
    block.Write(kState, 7);
    EXPECT_EQ(Run({"qov virtual printer", pdf}), 0);
    EXPECT_EQ(Word(kState), 7);
    EXPECT_FALSE(fs::exists(Page(1)));

    // Each input has to fail while the document is opened, before any page is drawn.
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"not a PDF", "PK\x03\x04 a damaged office file"},
                          Case{"a PDF cut short", "%PDF-1.5\n1 0 obj\n<< /Type /Catalog"}, Case{"empty", ""}}) {
        SCOPED_TRACE(c.what);
        // Clears the kFailed of the previous case, which would otherwise satisfy the check below.
        block.Write(kState, 0);
        const std::string bad = tmp.File("bad.pdf");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the converter starts.
        std::ofstream(bad, std::ios::binary) << c.bytes;
        EXPECT_NE(Run({"qov virtual printer*", bad}), 0);
        EXPECT_EQ(Word(kState), kFailed);
        // The page folder is made before the PDF is opened, but a failed job leaves no page file
        // in it.
        EXPECT_FALSE(fs::exists(Page(1)));
    }
}

}  // namespace
