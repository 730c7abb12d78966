// The controls' rules that need no display: the notifier's motion, the
// picture fit of the preview, tool-tip wrapping, the folder dialog's start
// folder and the bitmap helper's loading.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <wx/image.h>

#include "base/Paths.h"
#include "uibase/MyBitMap.h"
#include "uibase/NotifierMotion.h"
#include "uibase/PathDialog.h"
#include "uibase/PicStatic.h"
#include "uibase/ToolTipButton.h"

namespace fs = std::filesystem;

namespace {

// The main window's timing for short notices: 0, 500, 5000, 500, 1.
const CNotifierTiming kNotice{0, 500, 5000, 500, true};

// A notice takes 500 ms to come in, stays 5000 ms and takes 500 ms to leave, so it is gone at 6000
// ms. Sliding is linear and the height is cut down to whole pixels: at 499 ms, 120 * 499 / 500 is
// 119.76 and 119 is expected.
TEST(NotifierMotion, NoticeSlidesInStaysAndSlidesOut)
{
    // The rows must stay in rising time, because one motion object is advanced through them all. A
    // boundary belongs to the phase that begins there: 5500 already counts as disappearing, though
    // still at full height.
    struct Row {
        std::int64_t t;
        NotifierPhase phase;
        int visible;
    } rows[] = {
        {0, NotifierPhase::Appearing, 0},
        {250, NotifierPhase::Appearing, 60},
        {499, NotifierPhase::Appearing, 119},
        {500, NotifierPhase::Staying, 120},
        {5499, NotifierPhase::Staying, 120},
        {5500, NotifierPhase::Disappearing, 120},
        {5750, NotifierPhase::Disappearing, 60},
        {6000, NotifierPhase::Hidden, 0},
        {9000, NotifierPhase::Hidden, 0},
    };
    CNotifierMotion m;
    // Start takes the present time and the full height. The times in the rows equal the elapsed
    // time only because the start is 0.
    m.Start(kNotice, 0, 120);
    for (const Row& r : rows) {
        m.Advance(r.t);
        EXPECT_EQ(m.Phase(), r.phase) << "t=" << r.t;
        EXPECT_EQ(m.VisibleHeight(), r.visible) << "t=" << r.t;
    }
}

TEST(NotifierMotion, LateTickLandsWhereTheMotionWouldBe)
{
    CNotifierMotion m;
    m.Start(kNotice, 1000, 100);
    // One call jumps over the whole slide in and the stay. It lands 250 ms into the 500 ms slide
    // out, where half of the 100 pixels is left, so the position must follow from the time and not
    // from the number of ticks.
    m.Advance(1000 + 5750);
    EXPECT_EQ(m.Phase(), NotifierPhase::Disappearing);
    EXPECT_EQ(m.VisibleHeight(), 50);
}

TEST(NotifierMotion, StayMinusOneWaitsForTheClick)
{
    CNotifierMotion m;
    // A stay of -1 has no end of its own: after ten minutes the notice is still out at full
    // height.
    m.Start({0, 500, -1, 500, true}, 0, 80);
    m.Advance(10 * 60 * 1000);
    EXPECT_EQ(m.Phase(), NotifierPhase::Staying);
    EXPECT_EQ(m.VisibleHeight(), 80);
    // The slide out counts from the time given to Dismiss, so it is over at 600001 + 500.
    m.Dismiss(600001);
    EXPECT_EQ(m.Phase(), NotifierPhase::Disappearing);
    m.Advance(600001 + 500);
    EXPECT_FALSE(m.IsActive());
}

TEST(NotifierMotion, HoverHoldsItOutAndRestartsTheStay)
{
    CNotifierMotion m;
    m.Start(kNotice, 0, 100);
    // The pointer arrives 500 ms into the stay. Without it the notice would have been hidden from
    // 6000 on.
    m.SetHover(true, 1000);
    m.Advance(20000);
    EXPECT_EQ(m.Phase(), NotifierPhase::Staying);
    // Leaving grants a whole new stay of 5000 ms and not the rest of the old one, so 24999 still
    // stays and 25000 begins the slide out.
    m.SetHover(false, 20000);
    m.Advance(24999);
    EXPECT_EQ(m.Phase(), NotifierPhase::Staying);
    m.Advance(25000);
    EXPECT_EQ(m.Phase(), NotifierPhase::Disappearing);
    // Coming back over it while it goes brings it out again.
    m.Advance(25250);
    // This is halfway through the slide out. The test allows the full 500 ms for the way back and
    // leaves the height in between open.
    m.SetHover(true, 25250);
    EXPECT_EQ(m.Phase(), NotifierPhase::Appearing);
    m.Advance(25250 + 500);
    EXPECT_EQ(m.Phase(), NotifierPhase::Staying);
    EXPECT_EQ(m.VisibleHeight(), 100);
}

TEST(NotifierMotion, WithoutSlidingItShowsAndHidesAtOnce)
{
    CNotifierMotion m;
    // The last field switches sliding off, so the two 500 ms values have no effect. Start alone
    // brings the full height, before any Advance, and the stay of 1000 ms counts from the start.
    m.Start({0, 500, 1000, 500, false}, 0, 90);
    EXPECT_EQ(m.Phase(), NotifierPhase::Staying);
    EXPECT_EQ(m.VisibleHeight(), 90);
    m.Advance(1000);
    EXPECT_FALSE(m.IsActive());
}

TEST(NotifierMotion, DelayAndANewNoticeWhileOut)
{
    CNotifierMotion m;
    // The notice waits until 200, slides in until 300 and would stay until 1300. At 250 it is 50
    // ms into a 100 ms slide, which gives 25 of 50 pixels.
    m.Start({200, 100, 1000, 100, true}, 0, 50);
    m.Advance(150);
    EXPECT_EQ(m.Phase(), NotifierPhase::Waiting);
    EXPECT_EQ(m.VisibleHeight(), 0);
    m.Advance(250);
    EXPECT_EQ(m.VisibleHeight(), 25);
    m.Advance(800);
    ASSERT_EQ(m.Phase(), NotifierPhase::Staying);
    // A second notice while the first is out stays its full time from now,
    // without sliding back first.
    m.Start({200, 100, 1000, 100, true}, 800, 50);
    // Checked without an Advance in between: neither the delay nor the slide in applies to a
    // notice that is already out.
    EXPECT_EQ(m.VisibleHeight(), 50);
    // The new stay runs from 800 to 1800. The first notice alone would have begun to leave at
    // 1300.
    m.Advance(1799);
    EXPECT_EQ(m.Phase(), NotifierPhase::Staying);
    // A click while it only waits takes it away without motion.
    CNotifierMotion w;
    w.Start({200, 100, 1000, 100, true}, 0, 50);
    w.Dismiss(10);
    EXPECT_FALSE(w.IsActive());
}

TEST(PicStatic, FitRectKeepsProportionsAndCentres)
{
    // The expected values are left, top, right and bottom. 192 x 96 is halved to 96 x 48 and
    // centred from 24 to 72; 1000 x 1 would become less than a tenth of a pixel high and is raised
    // to one. A picture or box with a zero side gives the empty rectangle.
    struct Row {
        CSize pic, box;
        CRect expected;
    } rows[] = {
        {{48, 48}, {96, 96}, {24, 24, 72, 72}},       // smaller: kept
        {{192, 96}, {96, 96}, {0, 24, 96, 72}},       // wide: width fits
        {{50, 200}, {96, 96}, {36, 0, 60, 96}},       // tall: height fits
        {{96, 96}, {96, 96}, {0, 0, 96, 96}},
        {{1000, 1}, {96, 96}, {0, 47, 96, 48}},       // never below one pixel
        {{0, 10}, {96, 96}, {}},
        {{10, 10}, {0, 96}, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CPicStatic::FitRect(r.pic, r.box), r.expected) << r.pic.cx << "x" << r.pic.cy;
}

TEST(ToolTipButton, TipTextWrapsAtBlanksWithinTheWidth)
{
    // Ten pixels a character.
    auto measure = [](const std::wstring& s, void*) { return static_cast<int>(s.size()) * 10; };
    // At 100 pixels ten characters fit: "go back one" has eleven, so the break replaces the blank
    // before "one". A word that is too long stays whole, a width of 0 turns wrapping off, and line
    // breaks already in the text are kept.
    struct Row {
        const wchar_t* text;
        int width;
        const wchar_t* expected;
    } rows[] = {
        {L"back", 100, L"back"},
        {L"go back one page", 100, L"go back\none page"},
        {L"averyveryverylongword x", 100, L"averyveryverylongword\nx"},
        {L"a b", 0, L"a b"},
        {L"one\ntwo", 100, L"one\ntwo"},
        {L"", 100, L""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WrapToolTipText(r.text, r.width, measure, nullptr), r.expected) << r.text;
}

// Gives each test a fresh folder with a/b in it. The process number in the name keeps test
// programs that run at the same time apart.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kv-uibase-" + std::to_string(::getpid()));
        // A run that was cut short never reaches TearDown, so leftovers under the same number are
        // cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "a" / "b");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(ScratchDir, PathDialogStartFolder)
{
    const std::wstring r = root.wstring();
    // Results come back in plain form, without a trailing slash or dot parts. A start folder that
    // cannot be used gives the root and not an error.
    struct Row {
        std::wstring start;
        std::wstring expected;
    } rows[] = {
        {r + L"/a/b", r + L"/a/b"},
        {r + L"/a/b/", r + L"/a/b"},
        {r + L"/a/b/gone/deeper", r + L"/a/b"},   // nearest existing folder
        {r + L"/a/./b/../b", r + L"/a/b"},
        {L"", r},                                 // nothing given: the root
        {L"relative/path", r},
        {L"/etc", r},                             // outside the root
    };
    for (const Row& row : rows)
        EXPECT_EQ(CPathDialog::StartFolderFor(row.start, r), row.expected) << std::string(row.start.begin(), row.start.end());
    // Windows-style text goes through the one mapping of settings paths.
    EXPECT_EQ(CPathDialog::StartFolderFor(L"\\no\\such\\folder", L"/"), L"/");
}

TEST_F(ScratchDir, MyBitMapLoadsFilesAndDropsBadOnes)
{
    // The two sides differ, so a swapped width and height would show.
    wxImage img(7, 5);
    img.SetRGB(wxRect(0, 0, 7, 5), 10, 200, 30);
    // The bitmap helper loads BMP files without the GUI (which would
    // register the BMP decoder).
    CMyBitMap warm;
    // The load fails, but the attempt is what matters. It has to come before SaveFile, which looks
    // for its writer among the registered image handlers.
    warm.SetBitmap(L"/nonexistent.bmp");
    ASSERT_TRUE(img.SaveFile((root / "pic.bmp").string(), wxBITMAP_TYPE_BMP));
    // The unnamed stream closes at the end of the statement, so the text is on disk before it is
    // loaded.
    std::ofstream(root / "text.bmp") << "not a picture";

    CMyBitMap bmp;
    EXPECT_FALSE(bmp.IsLoaded());
    EXPECT_EQ(bmp.Size(), CSize(0, 0));
    ASSERT_TRUE(bmp.SetBitmap(nullptr, (root / "pic.bmp").wstring()));
    EXPECT_EQ(bmp.Size(), CSize(7, 5));
    EXPECT_EQ(bmp.GetPath(), (root / "pic.bmp").wstring());
    // A failed load leaves no stale picture behind.
    EXPECT_FALSE(bmp.SetBitmap(nullptr, (root / "text.bmp").wstring()));
    EXPECT_FALSE(bmp.IsLoaded());
    // A good picture is loaded again so that the missing file, like the text file before it, has
    // something to drop.
    ASSERT_TRUE(bmp.SetBitmap((root / "pic.bmp").wstring()));
    EXPECT_FALSE(bmp.SetBitmap((root / "missing.bmp").wstring()));
    EXPECT_FALSE(bmp.IsLoaded());
}

TEST(MyBitMap, RelativePathsAreBelowTheProgramFolder)
{
    // Both saving and loading the PNG need its handler.
    wxInitAllImageHandlers();
    const fs::path dir = fs::path(GetAplicationPath()) / "kv-uibase-test-pics";
    fs::create_directories(dir);
    wxImage img(3, 4);
    ASSERT_TRUE(img.SaveFile((dir / "p.png").string(), wxBITMAP_TYPE_PNG));
    CMyBitMap bmp;
    // The callers write the Windows way.
    EXPECT_TRUE(bmp.SetBitmap(nullptr, L"kv-uibase-test-pics\\p.png"));
    EXPECT_EQ(bmp.Size(), CSize(3, 4));
    // The stored path is the full one with the separators converted, not the text that was passed
    // in.
    EXPECT_EQ(bmp.GetPath(), (dir / "p.png").wstring());
    fs::remove_all(dir);
}

}  // namespace
