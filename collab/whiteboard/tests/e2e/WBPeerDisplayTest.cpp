// Two users on one board: two wbpeer programs side by side under a window
// manager, each board joined to the stand-in relay of the test's process by
// its own session client, driven with xdotool as a user would. A stroke, a
// filled rectangle and a text drawn on A show on B's canvas as on A's and
// leave the same page streams on both; a page B adds shows in A's page bar;
// A's lock disables every bar of B.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "PeerProcess.h"
#include "standin/StandinRelay.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::WaitUntil;

constexpr std::uint32_t kBoardId = 73;

kvtest::GuiOptions Gui()
{
    kvtest::GuiOptions options;
    options.programName = "wb_peer_display_tests";
    return options;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(Gui()));

// The display's own input tool; true when it ran.
bool Xdotool(const std::string& args)
{
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

std::string At(const wxPoint& p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// One wbpeer program and the questions the test asks it.
class CPeer {
public:
    bool Start(std::uint16_t relayPort, const std::string& title, int x)
    {
        return m_process.Start(
            {WBPEER_PATH, std::to_string(relayPort), std::to_string(kBoardId), title, std::to_string(x), "0"});
    }
    bool Ready() { return !m_process.WaitLine("ready", 0, 20000).empty(); }
    // The answer to one command: the first line with that word after it.
    std::string Ask(const std::string& command)
    {
        const std::size_t from = m_process.LineCount();
        if (!m_process.Send(command))
            return {};
        return m_process.WaitLine(command.substr(0, command.find(' ')) + " ", from);
    }
    // A window's place on the screen: the canvas or a control by its id.
    CRect Where(const std::string& what)
    {
        std::istringstream in(Ask("where " + what));
        std::string word, name;
        int x = 0, y = 0, w = 0, h = 0;
        if (!(in >> word >> name >> x >> y >> w >> h))
            return CRect();
        return CRect(x, y, x + w, y + h);
    }
    // A point of the canvas on the screen.
    wxPoint Canvas(int x, int y)
    {
        const CRect c = Where("canvas");
        return wxPoint(c.left + x, c.top + y);
    }
    void Click(const std::string& control)
    {
        const CRect r = Where(control);
        ASSERT_FALSE(r.IsRectEmpty()) << control;
        ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string((r.left + r.right) / 2) + " " +
                            std::to_string((r.top + r.bottom) / 2) + " sleep 0.1 click 1 sleep 0.1"));
    }
    std::string Streams() { return Ask("streams"); }
    std::string State() { return Ask("state"); }
    // One field of the state line: the words after key, count of them.
    std::string StateOf(const std::string& key, int words = 1)
    {
        std::istringstream in(State());
        std::string w, out;
        while (in >> w)
            if (w == key) {
                for (int i = 0; i < words && in >> w; ++i)
                    out += (i ? " " : "") + w;
                return out;
            }
        return {};
    }
    int Finish() { return m_process.Finish(10000); }

private:
    CPeerProcess m_process;
};

class TwoBoards : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
        relayPort = relay.OpenEndpoint(1, 1001);
        ASSERT_NE(relayPort, 0);
        ASSERT_TRUE(a.Start(relayPort, "wbpeer A", 0));
        ASSERT_TRUE(a.Ready()) << "A did not join the relay";
        ASSERT_TRUE(b.Start(relayPort, "wbpeer B", 640));
        ASSERT_TRUE(b.Ready()) << "B did not join the relay";
        // Both frames shown where they were asked to be, side by side.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const CRect ca = a.Where("canvas"), cb = b.Where("canvas");
                return !ca.IsRectEmpty() && !cb.IsRectEmpty() && ca.right <= cb.left;
            },
            10000));
    }
    void TearDown() override
    {
        EXPECT_EQ(a.Finish(), 0);
        EXPECT_EQ(b.Finish(), 0);
        relay.Stop();
    }
    // Waits until both programs print the same page streams.
    bool SameStreams()
    {
        return WaitUntil([&] { return a.Streams() == b.Streams(); }, 10000);
    }

    CStandinRelay relay;
    std::uint16_t relayPort = 0;
    CPeer a, b;
};

TEST_F(TwoBoards, WhatADrawsShowsOnBsCanvasAndBothHoldTheSameStreams)
{
    const CRect canvasB = b.Where("canvas");
    const wxImage blank = GrabScreen(canvasB);
    ASSERT_TRUE(blank.IsOk());

    // A stroke with the pen.
    a.Click("1617");
    const wxPoint s0 = a.Canvas(40, 40), s1 = a.Canvas(90, 80), s2 = a.Canvas(140, 50);
    ASSERT_TRUE(Xdotool("mousemove --sync " + At(s0) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync " + At(s1) +
                        " sleep 0.1 mousemove --sync " + At(s2) + " sleep 0.1 mouseup 1 sleep 0.1"));
    // A filled rectangle.
    a.Click("215");
    const wxPoint r0 = a.Canvas(60, 120), r1 = a.Canvas(160, 190);
    ASSERT_TRUE(Xdotool("mousemove --sync " + At(r0) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync " +
                        At(a.Canvas(110, 150)) + " sleep 0.1 mousemove --sync " + At(r1) +
                        " sleep 0.1 mouseup 1 sleep 0.1"));
    // A text, committed by going back to the pen.
    a.Click("1619");
    ASSERT_TRUE(Xdotool("mousemove --sync " + At(a.Canvas(220, 60)) + " sleep 0.1 click 1"));
    ASSERT_TRUE(WaitUntil([&] { return !a.Where("1005").IsRectEmpty(); }, 5000)) << "no text box on A";
    ASSERT_TRUE(Xdotool("type --delay 60 board"));
    a.Click("1617");

    ASSERT_TRUE(WaitUntil([&] { return a.StateOf("shapes") == "3"; }, 10000)) << a.State();
    ASSERT_TRUE(WaitUntil([&] { return b.StateOf("shapes") == "3"; }, 10000)) << b.State();
    EXPECT_TRUE(SameStreams()) << a.Streams() << "\n" << b.Streams();

    // B's canvas shows what A's does: the same pixels, and not the blank
    // board; the filled rectangle's inside in the pen's colour on both.
    const CRect canvasA = a.Where("canvas");
    ASSERT_EQ(canvasA.Width(), canvasB.Width());
    ASSERT_EQ(canvasA.Height(), canvasB.Height());
    wxImage shotA, shotB;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shotA = GrabScreen(canvasA);
            shotB = GrabScreen(canvasB);
            return CompareImages(shotA, shotB, 16).badFraction < 0.002;
        },
        5000))
        << "mean " << CompareImages(shotA, shotB, 16).meanDelta << " bad "
        << CompareImages(shotA, shotB, 16).badFraction;
    EXPECT_GT(CompareImages(blank, shotB, 16).badFraction, 0.01) << "B's canvas shows nothing new";
    const wxPoint inside(110, 160);
    EXPECT_EQ(shotB.GetRed(inside.x, inside.y), shotA.GetRed(inside.x, inside.y));
    EXPECT_NE(wxColour(shotB.GetRed(inside.x, inside.y), shotB.GetGreen(inside.x, inside.y),
                       shotB.GetBlue(inside.x, inside.y)),
              wxColour(blank.GetRed(inside.x, inside.y), blank.GetGreen(inside.x, inside.y),
                       blank.GetBlue(inside.x, inside.y)));
    if (HasFailure()) {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        shotA.SaveFile("wbpeer-A.png", wxBITMAP_TYPE_PNG);
        shotB.SaveFile("wbpeer-B.png", wxBITMAP_TYPE_PNG);
    }
}

TEST_F(TwoBoards, APageBAddsShowsInAsBarAndAsLockDisablesBsBars)
{
    ASSERT_EQ(a.StateOf("bar", 3), "1 1 1");
    b.Click("1616");
    ASSERT_TRUE(WaitUntil([&] { return b.StateOf("pages") == "2"; }, 10000)) << b.State();
    // A's page bar counts two pages, one entry each, and shows the page A's
    // board is on.
    EXPECT_TRUE(WaitUntil([&] { return a.StateOf("bar", 3) == "2 " + a.StateOf("current") + " 2"; }, 10000))
        << a.State();
    EXPECT_EQ(a.StateOf("pages"), "2");
    EXPECT_TRUE(SameStreams());

    ASSERT_EQ(b.StateOf("enabled", 5), "1 1 1 1 1");
    a.Click("232");
    EXPECT_TRUE(WaitUntil([&] { return b.StateOf("enabled", 5) == "0 0 0 0 0"; }, 10000)) << b.State();
    EXPECT_EQ(b.StateOf("locked"), "1");
    EXPECT_EQ(a.StateOf("enabled", 5), "1 1 1 1 1") << "the lock holds the others' boards only";
}

}  // namespace
