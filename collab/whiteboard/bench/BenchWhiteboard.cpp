// The board engine against what it is built on, in the same run:
// (1) DrawAll of a 1,000-shape page against bare cairo drawing the same
//     figures: at most 1.3 times;
// (2) a 1,000-shape board arriving as 1,000 object records against loading
//     its board file image: at most 2 times;
// (3) blocks per second from another thread through OnWBData until applied,
//     against posting each block to the loop and applying it there: at
//     least 0.8 times;
// (4) one drag-preview frame of a stroke on a 1,000-shape page at a
//     1280 x 1024 client, against a bare cairo copy of the same area plus
//     the same polyline: at most 1.5 times (p95 noted);
// (5) on a display: two wbpeer programs on one board through the stand-in
//     relay, 200 rectangles drawn on A with xdotool, from A's left release
//     (as A's program takes it) to B's canvas painted with the shape, against
//     the round trip of a NAT query to the same relay endpoint measured in
//     the same run: p95 at most the round trip + 30 ms.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchFigures.h"
#include "FakeCanvas.h"
#include "NatRoundTrip.h"
#include "WBPeerProcess.h"
#include "ShapeObj.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "interfaces/ILocalMcuMgr.h"
#include "standin/StandinRelay.h"
#include "whiteboard/WBImpl.h"
#include "whiteboard/WBInput.h"

namespace {
// kShapes must divide by 4: Fixture makes kShapes / 4 of each of its four kinds, and part (2)
// counts the received shapes against kShapes itself.
constexpr int kW = 1920, kH = 2784, kShapes = 1000;

std::wstring Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    return FSPath2WCS(std::string(tmp ? tmp : "/tmp") + "/kvwb-bench/");
}

// One set of shape data feeds both sides of the comparisons: Fill turns it into board shapes,
// DrawBare draws it straight to cairo. Positions come from fixed arithmetic, not random numbers,
// so each run draws the same page.
struct Fixture {
    std::vector<std::vector<WBPoint>> strokes;
    std::vector<std::pair<int, WBRect>> figures;
    std::vector<WBRect> texts;
    std::vector<WBRect> pictures;
    CWBBitmap picture{64, 64};

    Fixture()
    {
        cairo_t* cr = cairo_create(picture.Surface());
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
        cairo_arc(cr, 32, 32, 24, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_destroy(cr);
        for (int i = 0; i < kShapes / 4; ++i) {
            // The steps 97 and 131 scatter the groups, and the margin of 200 keeps them inside the
            // right and bottom edges: x is at most 1719, so a picture ends at 1913 of 1920, and y
            // is at most 2583, so a text ends at 2753 of 2784. For i = 18, 1746 wraps to x = 26.
            const int x = (i * 97) % (kW - 200), y = (i * 131) % (kH - 200);
            std::vector<WBPoint> pts;
            for (int k = 0; k < 50; ++k)
                pts.push_back({x + k * 3, y + static_cast<int>(40 * std::sin(k * 0.3))});
            strokes.push_back(pts);
            // The kinds run from 3 to 7, 50 figures of each. DrawBare takes 3 as a line, 4 and 5
            // as rectangles, 6 and 7 as ellipses, with 5 and 7 filled, so a change of range here
            // needs a matching branch there.
            figures.emplace_back(3 + i % 5, WBRect{x, y + 60, x + 120, y + 140});
            texts.push_back({x + 10, y + 150, x + 170, y + 170});
            pictures.push_back({x + 130, y, x + 194, y + 64});
        }
    }
};

void Fill(CShapePage& page, const Fixture& f)
{
    // Widths, colours and the order of the four lists have to match DrawBare, or the two sides no
    // longer do the same work. 0x0000FF here is pure red there, so red is the low byte; 0x008000
    // is the half green.
    for (const auto& s : f.strokes)
        page.AddStroke(nullptr, kShapePen, s, 2, 0x0000FF);
    for (const auto& [kind, r] : f.figures)
        page.AddFigure(nullptr, kind, {r.left, r.top}, {r.right, r.bottom}, 2, 0x008000);
    for (const auto& r : f.texts)
        page.AddText(nullptr, r, L"board text 白板", WBLogFont{}, 0);
    // Each shape gets its own copy of the picture, which leaves the fixture's bitmap intact for
    // DrawBare and for the later parts that fill another page.
    for (const auto& r : f.pictures)
        page.AddPicture(nullptr, r, f.picture.Clone());
}

// The same figures drawn with cairo and Pango directly.
void DrawBare(cairo_t* cr, const Fixture& f)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 1, 0, 0);
    for (const auto& s : f.strokes) {
        // Reading s[0] needs a stroke that is not empty; Fixture gives each one 50 points.
        cairo_move_to(cr, s[0].x, s[0].y);
        for (std::size_t i = 1; i < s.size(); ++i)
            cairo_line_to(cr, s[i].x, s[i].y);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    for (const auto& [kind, r] : f.figures) {
        if (kind == 3) {
            cairo_move_to(cr, r.left, r.top);
            cairo_line_to(cr, r.right, r.bottom);
        } else if (kind <= 5) {
            // The path lies 1 unit inside the rectangle, half the line width of 2, so the outline
            // stays within the bounds: with left at 0 the path runs at x = 1 and the line covers 0
            // to 2.
            cairo_rectangle(cr, r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
        } else {
            // The unit circle is scaled into an ellipse, with radii 59 and 39 for the 120 x 80
            // figures. The restore comes before the stroke because cairo applies the current scale
            // to the line width; the path already built keeps its shape.
            cairo_save(cr);
            cairo_translate(cr, r.left + r.Width() / 2.0, r.top + r.Height() / 2.0);
            cairo_scale(cr, r.Width() / 2.0 - 1, r.Height() / 2.0 - 1);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
        }
        // The fill must preserve the path, since a plain cairo_fill would clear it and leave
        // nothing for the stroke below.
        if (kind == 5 || kind == 7)
            cairo_fill_preserve(cr);
        cairo_stroke(cr);
    }
    const std::string text = WCS2UTF8(L"board text 白板");
    for (const auto& r : f.texts) {
        // A fresh layout for each text makes the bare side pay for laying out all 250 texts in
        // each pass. The layout keeps its own copy of the font description, so that can be freed
        // at once.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* d = pango_font_description_from_string("Tahoma");
        pango_font_description_set_absolute_size(d, 13 * PANGO_SCALE);
        pango_layout_set_font_description(layout, d);
        pango_font_description_free(d);
        // Pango measures in units of 1/PANGO_SCALE, so the width of 160 has to be scaled up, as
        // the font size of 13 is above.
        pango_layout_set_width(layout, r.Width() * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, text.c_str(), -1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, r.left, r.top);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    for (const auto& r : f.pictures) {
        // cairo clips only ever shrink until a restore. Without the save and restore around each
        // picture, the second clip would be intersected with the first and later pictures would
        // vanish.
        cairo_save(cr);
        cairo_rectangle(cr, r.left, r.top, 64, 64);
        cairo_clip(cr);
        cairo_set_source_surface(cr, f.picture.Surface(), r.left, r.top);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

// The microseconds of a "released <n> <us>" or "painted <n> <us>" line.
long long LineUs(const std::string& line)
{
    // Takes the last field, so "painted 12 345678" gives 345678. A line without a space gives -1
    // and a last field that is no number gives 0; the caller treats both as a failed wait.
    const auto space = line.rfind(' ');
    return space == std::string::npos ? -1 : std::atoll(line.c_str() + space + 1);
}

// (5): what a user drawing on one board makes the other member see.
void DrawThroughTheRelay()
{
    // A skip records no failed check, so a run without a display can still end with success on the
    // other four parts.
    if (!std::getenv("DISPLAY") || !*WBPEER_PATH) {
        std::printf(
            "A's release to B's paint through the relay: skipped, no display or no wbpeer "
            "(run the program under scripts/on-display.sh in a build with the tests)\n");
        return;
    }
    ILocalMcuMgr* manager = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    // The relay is started only when the manager exists. If the relay fails, the manager still has
    // to be released before leaving, as on the normal path below.
    if (!manager || !relay.Start(CRelaySettings(), error)) {
        std::printf("A's release to B's paint: the relays do not start: %s\n", error.c_str());
        bench::Check(false, "the relays start");
        if (manager)
            manager->ReleaseConnections();
        return;
    }
    const std::uint16_t port = relay.OpenEndpoint(1, 1001);
    CWBPeer a, b;
    constexpr std::size_t kDrawn = 200;
    std::vector<double> latency;
    // Half of the queries run before the drawing and half after it, to the same endpoint the
    // boards use, so the round trip reflects the conditions at both ends of the run.
    std::vector<double> trips = bench::NatRoundTrips(port, 100);
    // The steps run strictly from left to right, and B starts only once A is ready. If one fails,
    // the rest are not tried, latency stays empty and the count check at the end fails.
    if (a.Start(port, 91, "wbpeer A", 0) && a.Ready() && b.Start(port, 91, "wbpeer B", 640) && b.Ready() &&
        a.Click("1604")) {
        const WBPeerRect c = a.Where("canvas");
        a.Ask("timing 1");
        b.Ask("timing 1");
        for (int i = 0; i < static_cast<int>(kDrawn); ++i) {
            // Lays the shapes out in 20 columns and 10 rows. Each is dragged 20 x 30 in a cell of
            // 24 x 40, so neighbours do not touch; the last, i = 199, starts at column 19 and row
            // 9, which is 466 right of and 370 below the canvas corner.
            const int x = c.x + 10 + (i % 20) * 24, y = c.y + 10 + (i / 20) % 10 * 40;
            // The line counts are taken before the mouse moves, so the waits below start from
            // output that belongs to this shape and cannot miss a line printed while xdotool is
            // still running.
            const std::size_t fromA = a.Process().LineCount(), fromB = b.Process().LineCount();
            Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                    " mousedown 1 sleep 0.02 mousemove --sync " + std::to_string(x + 10) + " " +
                    std::to_string(y + 15) + " sleep 0.02 mousemove --sync " + std::to_string(x + 20) + " " +
                    std::to_string(y + 30) + " sleep 0.02 mouseup 1");
            // Shapes are numbered from 1 in the programs' output. The trailing space keeps
            // "released 1 " from matching the line of shape 10 or 100.
            const std::string n = std::to_string(i + 1) + " ";
            const long long released = LineUs(a.Process().WaitLine("released " + n, fromA, 5000));
            const long long painted = LineUs(b.Process().WaitLine("painted " + n, fromB, 5000));
            // One lost shape ends the drawing, because the later numbers could no longer be relied
            // on to pair up; the short latency list then fails the count check.
            if (released <= 0 || painted <= 0) {
                std::printf("shape %d: released %lld, painted %lld\n", i + 1, released, painted);
                break;
            }
            // Subtracts stamps taken in two processes, which works only while both read the same
            // clock. Microseconds become milliseconds: a gap of 12500 is 12.5 ms.
            latency.push_back(static_cast<double>(painted - released) / 1000);
        }
    }
    a.Finish();
    b.Finish();
    // Has to come before relay.Stop(), since the queries need the endpoint to answer.
    const std::vector<double> after = bench::NatRoundTrips(port, 100);
    trips.insert(trips.end(), after.begin(), after.end());
    relay.Stop();
    manager->ReleaseConnections();
    const double trip = bench::Percentile(trips, 0.5);
    std::printf(
        "A's release to B's paint through the relay, %zu shapes: median %.2f ms, p95 %.2f ms; the relay's round "
        "trip: median %.3f ms, p95 %.3f ms (%zu queries)\n",
        latency.size(), bench::Percentile(latency, 0.5), bench::Percentile(latency, 0.95), trip,
        bench::Percentile(trips, 0.95), trips.size());
    // Without this check, a run cut short could pass on the latency of the few shapes that did
    // arrive.
    bench::Check(latency.size() == kDrawn, "all 200 shapes reached B's canvas");
    bench::Check(bench::Percentile(latency, 0.95) <= trip + 30, "p95 at most the round trip + 30 ms");
}

// Times each call of fn on its own and returns the middle value, so one slow pass does not shift
// the result. Whatever fn does inside, including its setup, is counted.
template <typename Fn>
double MedianMs(int runs, const Fn& fn)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = bench::Clock::now();
        fn();
        v.push_back(bench::Ms(bench::Clock::now() - t0));
    }
    return bench::Percentile(v, 0.5);
}
}  // namespace

// The loop is created before the engines of all parts and so outlives them, and the fixture is
// only read. Each part builds its own engine in its own block, so no board state carries over;
// failed checks add up and decide the exit code.
int main()
{
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    Fixture f;

    // (1) drawing
    {
        CFakeCanvas canvas;
        CWBImpl engine(canvas, WBEngineOptions{5000, Folder()});
        engine.Create(kW, kH);
        Fill(*engine.CurrentPage(), f);
        // Both sides draw into this one bitmap, and each pass creates and destroys its cairo
        // context inside the timing, so that cost falls on both alike.
        CWBBitmap target(kW, kH);
        const double page = MedianMs(9, [&] {
            cairo_t* cr = cairo_create(target.Surface());
            engine.CurrentPage()->DrawAll(cr);
            cairo_destroy(cr);
        });
        const double bare = MedianMs(9, [&] {
            cairo_t* cr = cairo_create(target.Surface());
            DrawBare(cr, f);
            cairo_destroy(cr);
        });
        std::printf("DrawAll of %d shapes on %d x %d: %.2f ms; bare cairo: %.2f ms; ratio %.2f\n", kShapes, kW, kH,
                    page, bare, page / bare);
        bench::Check(page <= 1.3 * bare, "DrawAll at most 1.3 times bare cairo");
    }

    // (2) a board arriving record by record against its file image
    {
        CFakeCanvas sc;
        CWBImpl source(sc, WBEngineOptions{5000, Folder()});
        source.Create(kW, kH);
        Fill(*source.CurrentPage(), f);
        std::vector<std::vector<std::uint8_t>> blocks;
        for (const auto& [id, s] : source.CurrentPage()->Shapes()) {
            // Emptying the canvas's sent list before each SendObject makes entry 0 the record of
            // this shape. at() throws if nothing was sent, rather than reading past the end.
            sc.sent.clear();
            source.SendObject(*s, 0);
            blocks.push_back(sc.sent.at(0));
        }
        const std::vector<std::uint8_t> blob = source.SaveBoardBytes();
        CFakeCanvas rc;
        CWBImpl receiver(rc, WBEngineOptions{5000, Folder()});
        receiver.Create(kW, kH);
        const double records = MedianMs(5, [&] {
            // Clearing inside the timed pass makes each of the five runs add 1,000 shapes to an
            // empty board; its cost counts towards the records' side.
            receiver.ClearBoard();
            for (const auto& b : blocks)
                receiver.OnWBData(b.data(), b.size());
            // Runs what the blocks left waiting on the loop before the clock stops, so the figure
            // covers applying the records and not just handing them over.
            loop.RunPending();
        });
        if (receiver.CurrentPage()->Count() != static_cast<std::size_t>(kShapes))
            bench::Check(false, "every record arrived");
        const double file = MedianMs(5, [&] { receiver.LoadBoardBlob(blob.data(), blob.size()); });
        std::printf("%d shapes as %d object records: %.2f ms; as a board file image: %.2f ms; ratio %.2f\n", kShapes,
                    kShapes, records, file, records / file);
        bench::Check(records <= 2 * file, "records at most 2 times the board file");
    }

    // (3) blocks from another thread
    {
        CFakeCanvas canvas;
        CWBImpl engine(canvas, WBEngineOptions{5000, Folder()});
        engine.Create(640, 480);
        engine.PageCommand(1, 2);
        engine.PageCommand(2, 1);
        // The pointer is kept so that the test can watch this one shape's rect while blocks
        // carrying its id change it; the shape must stay on the page for the whole part.
        CShapeObj* s = engine.PageAt(1)->AddFigure(nullptr, kShapeRect, {0, 0}, {10, 10}, 1, 0);
        const std::uint32_t id = s->id;
        constexpr int kBlocks = 100000;
        std::vector<std::vector<std::uint8_t>> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            std::vector<std::uint8_t> b(28);
            // Seven 32-bit words make the 28 bytes. The fourth, i, differs in each block and ends
            // up in the shape's rect.left, which is how the end of a run is recognised.
            const std::uint32_t v[] = {6, id, 1, static_cast<std::uint32_t>(i), 0, 10, 10};
            // Writes each word with its low byte first: for i = 99999, or 0x1869F, bytes 12 to 15
            // are 9F 86 01 00.
            for (int k = 0; k < 7; ++k)
                for (int j = 0; j < 4; ++j)
                    b[4 * k + j] = static_cast<std::uint8_t>(v[k] >> (8 * j));
            blocks.push_back(std::move(b));
        }
        // Only the last block carries 99999, so this turns true when that block has been applied.
        auto applied = [&] { return s->rect.left == kBlocks - 1; };
        auto run = [&](bool queued) {
            // Must be reset before the feeder starts: the previous run left 99999 here, and the
            // wait would otherwise end at once.
            s->rect.left = 0;
            const auto t0 = bench::Clock::now();
            // The feeder only hands blocks over; this thread runs the loop that applies them. The
            // posted closures refer to the blocks by reference, which holds because the vector is
            // not changed and outlives each run.
            std::thread feeder([&] {
                for (const auto& b : blocks) {
                    if (queued)
                        engine.OnWBData(b.data(), b.size());
                    else
                        loop.Post([&engine, &b] { engine.ApplyBlock(b.data(), b.size()); });
                }
            });
            loop.RunUntil(applied, 60000);
            // The feeder uses locals of this call, so it must end before the return. Draining the
            // loop afterwards keeps leftover blocks from spilling into the next run, and is part
            // of the measured time.
            feeder.join();
            loop.RunPending();
            // Milliseconds are turned into seconds first: 100,000 blocks in 250 ms are 400,000 per
            // second.
            return kBlocks / (bench::Ms(bench::Clock::now() - t0) / 1000);
        };
        std::vector<double> viaQueue, direct;
        // The two ways take turns, so a slow spell of the machine tends to touch both instead of
        // one.
        for (int r = 0; r < 5; ++r) {
            viaQueue.push_back(run(true));
            direct.push_back(run(false));
        }
        const double q = bench::Percentile(viaQueue, 0.5), d = bench::Percentile(direct, 0.5);
        std::printf("blocks per second through OnWBData: %.0f; posted one by one to the loop: %.0f; ratio %.2f\n", q, d,
                    q / d);
        // These are rates, so higher is better and the comparison points the other way from the
        // time checks.
        bench::Check(q >= 0.8 * d, "OnWBData at least 0.8 times the direct post");
    }
    // (4) drag previews
    {
        // A host that shows nothing and answers with fixed values, so the preview figures contain
        // no window work. It is declared before the input object that refers to it and therefore
        // outlives it.
        struct NoHost : IWBInputHost {
            void ConfineMouse(bool) override {}
            void SetToolCursor(int) override {}
            WBTextBox TextBox() override { return {}; }
            void ShowTextBox(const WBRect&, const std::wstring&, bool) override {}
            void HideTextBox() override {}
            void MoveTextBox(int, int) override {}
            void SetTextBoxStyle(const WBLogFont&, WBColor) override {}
            void ShowPreview(const CWBBitmap&) override {}
            int TrackMenu(const std::vector<WBMenuItem>&, WBPoint) override { return 0; }
            bool AskPath(WBPathDialog, std::wstring&) override { return false; }
            void ShowMessage(const std::wstring&, const std::wstring&) override {}
            void SetBusy(bool) override {}
            void StartCapture() override {}
            void HideCapture() override {}
            bool IsToolBarShown() override { return true; }
            void ToggleToolBar() override {}
        } host;
        CFakeCanvas canvas;
        canvas.clientW = 1280;
        canvas.clientH = 1024;
        CWBImpl engine(canvas, WBEngineOptions{5000, Folder()});
        engine.Create(kW, kH);
        Fill(*engine.CurrentPage(), f);
        // The page must be rendered before the timing, since the bare side copies the engine's
        // page bitmap as its background.
        engine.RenderPage();
        CWBInput input(engine, host);
        input.SetTool(kToolPen);
        std::vector<WBPoint> stroke;
        // The button goes down and is never released, so the pen drag is still open when the
        // previews are composed. The same 200 points, from x = 100 to 1095, are kept for the bare
        // polyline.
        input.LButtonDown({{100, 100}, true});
        for (int k = 0; k < 200; ++k) {
            stroke.push_back({100 + k * 5, 100 + static_cast<int>(200 * std::sin(k * 0.05))});
            input.MouseMove({stroke.back(), true});
        }
        std::vector<double> preview, bare;
        CWBBitmap target(1280, 1024);
        for (int r = 0; r < 60; ++r) {
            auto t0 = bench::Clock::now();
            input.ComposePreview();
            preview.push_back(bench::Ms(bench::Clock::now() - t0));
            t0 = bench::Clock::now();
            cairo_t* cr = cairo_create(target.Surface());
            // Copies the whole client area from the finished page bitmap, then draws the stroke
            // over it, which is the least work a preview frame could be built from.
            cairo_set_source_surface(cr, engine.PageBitmap().GetBitmap().Surface(), 0, 0);
            cairo_rectangle(cr, 0, 0, 1280, 1024);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            // The half-unit offset puts the points on pixel centres, so with antialiasing off the
            // line of width 1 falls on whole pixels. The first point only sets the start.
            for (std::size_t i = 0; i < stroke.size(); ++i)
                i == 0 ? cairo_move_to(cr, stroke[i].x + 0.5, stroke[i].y + 0.5)
                       : cairo_line_to(cr, stroke[i].x + 0.5, stroke[i].y + 0.5);
            cairo_stroke(cr);
            cairo_destroy(cr);
            // Completes any drawing cairo still has pending on the surface, so that it falls
            // inside the measured time.
            cairo_surface_flush(target.Surface());
            bare.push_back(bench::Ms(bench::Clock::now() - t0));
        }
        const double p = bench::Percentile(preview, 0.5), b = bench::Percentile(bare, 0.5);
        std::printf(
            "drag preview at 1280 x 1024 over %d shapes: %.2f ms (p95 %.2f); bare copy and polyline: %.2f ms "
            "(p95 %.2f); ratio %.2f\n",
            kShapes, p, bench::Percentile(preview, 0.95), b, bench::Percentile(bare, 0.95), p / b);
        bench::Check(p <= 1.5 * b, "a preview frame at most 1.5 times a bare copy and polyline");
    }
    // (5) two programs through the relay
    DrawThroughTheRelay();
    return bench::Failures() ? 1 : 0;
}
