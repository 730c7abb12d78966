// Two users on one board: two wbpeer programs side by side under a window
// manager, each board joined to the stand-in relay of the test's process by
// its own session client, driven with xdotool as a user would. A stroke, a
// filled rectangle and a text drawn on A show on B's canvas as on A's and
// leave the same page streams on both; a page B adds shows in A's page bar;
// A's lock disables every bar of B.
#include <gtest/gtest.h>

#include <string>

#include "WBPeerProcess.h"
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

CRect OnScreen(const WBPeerRect& r)
{
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

class TwoBoards : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
        relayPort = relay.OpenEndpoint(1, 1001);
        ASSERT_NE(relayPort, 0);
        ASSERT_TRUE(a.Start(relayPort, kBoardId, "wbpeer A", 0));
        ASSERT_TRUE(a.Ready()) << "A did not join the relay";
        ASSERT_TRUE(b.Start(relayPort, kBoardId, "wbpeer B", 640));
        ASSERT_TRUE(b.Ready()) << "B did not join the relay";
        // Both frames shown where they were asked to be, side by side.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const WBPeerRect ca = a.Where("canvas"), cb = b.Where("canvas");
                return !ca.Empty() && !cb.Empty() && ca.x + ca.width <= cb.x;
            },
            10000));
        ASSERT_TRUE(a.WaitPlaced()) << "A's frame did not settle";
        ASSERT_TRUE(b.WaitPlaced()) << "B's frame did not settle";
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
    CWBPeer a, b;
};

TEST_F(TwoBoards, WhatADrawsShowsOnBsCanvasAndBothHoldTheSameStreams)
{
    const CRect canvasB = OnScreen(b.Where("canvas"));
    const wxImage blank = GrabScreen(canvasB);
    ASSERT_TRUE(blank.IsOk());

    // A stroke with the pen.
    ASSERT_TRUE(a.PickTool("1617"));
    const std::string s0 = a.Canvas(40, 40), s1 = a.Canvas(90, 80), s2 = a.Canvas(140, 50);
    ASSERT_TRUE(Xdotool("mousemove --sync " + s0 + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync " + s1 +
                        " sleep 0.1 mousemove --sync " + s2 + " sleep 0.1 mouseup 1 sleep 0.1"));
    // A filled rectangle.
    ASSERT_TRUE(a.PickTool("215"));
    const std::string r0 = a.Canvas(60, 120), r1 = a.Canvas(160, 190);
    ASSERT_TRUE(Xdotool("mousemove --sync " + r0 + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync " +
                        a.Canvas(110, 150) + " sleep 0.1 mousemove --sync " + r1 + " sleep 0.1 mouseup 1 sleep 0.1"));
    // A text, committed by going back to the pen.
    ASSERT_TRUE(a.PickTool("1619"));
    ASSERT_TRUE(Xdotool("mousemove --sync " + a.Canvas(220, 60) + " sleep 0.1 click 1"));
    ASSERT_TRUE(WaitUntil([&] { return !a.Where("1005").Empty(); }, 5000)) << "no text box on A";
    ASSERT_TRUE(Xdotool("type --delay 60 board"));
    ASSERT_TRUE(a.PickTool("1617"));

    ASSERT_TRUE(WaitUntil([&] { return a.StateOf("shapes") == "3"; }, 10000)) << a.State();
    ASSERT_TRUE(WaitUntil([&] { return b.StateOf("shapes") == "3"; }, 10000)) << b.State();
    EXPECT_TRUE(SameStreams()) << a.Streams() << "\n" << b.Streams();
    EXPECT_NE(b.Streams().find("626f617264"), std::string::npos) << "B's text record holds \"board\"";

    // B's canvas shows what A's does: the same pixels, and not the blank
    // board; the filled rectangle's inside in the pen's colour on both.
    const CRect canvasA = OnScreen(a.Where("canvas"));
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
    ASSERT_TRUE(b.Click("1616"));
    ASSERT_TRUE(WaitUntil([&] { return b.StateOf("pages") == "2"; }, 10000)) << b.State();
    // A's page bar counts two pages, one entry each, and shows the page A's
    // board is on.
    EXPECT_TRUE(WaitUntil([&] { return a.StateOf("bar", 3) == "2 " + a.StateOf("current") + " 2"; }, 10000))
        << a.State();
    EXPECT_EQ(a.StateOf("pages"), "2");
    EXPECT_TRUE(SameStreams());

    ASSERT_EQ(b.StateOf("enabled", 5), "1 1 1 1 1");
    ASSERT_TRUE(a.Click("232"));
    EXPECT_TRUE(WaitUntil([&] { return b.StateOf("enabled", 5) == "0 0 0 0 0"; }, 10000)) << b.State();
    EXPECT_EQ(b.StateOf("locked"), "1");
    EXPECT_EQ(a.StateOf("enabled", 5), "1 1 1 1 1") << "the lock holds the others' boards only";
}

}  // namespace
