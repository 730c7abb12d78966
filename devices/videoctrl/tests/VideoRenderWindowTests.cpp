// The render window on a real X server (Xvfb under ./test.sh): pushed
// pictures, their placement and the overlay, read back from the screen.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <vector>

#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"
#include "videoctrl/VideoRenderGraph.h"
#include "videoctrl/VideoRenderWindow.h"

using namespace kvtest;
using videoctrl::CVideoPlayGraph;

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"videoctrl_display_tests", true, {}, {}}));

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 320, kH = 240;

// Four quadrants: white, black, and two greys, as limited-range luma.
Bytes Quadrants()
{
    Bytes p(kW * kH * 3 / 2, 128);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[y * kW + x] = (y < kH / 2) ? (x < kW / 2 ? 235 : 16) : (x < kW / 2 ? 80 : 170);
    return p;
}

int Luma(const wxImage& shot, int x, int y)
{
    return (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y)) / 3;
}

class RenderWindow : public FrameHost {
protected:
    RenderWindow() : FrameHost("render window") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        m_loop = std::make_unique<CWxThreadLoop>();
        panel->SetSize(kW, kH);
        frame->SetClientSize(kW + 40, kH + 40);
        Settle(200);
    }
    void TearDown() override
    {
        m_graph.reset();
        m_loop.reset();
        FrameHost::TearDown();
    }

    wxImage Shot(wxWindow* w) { return GrabScreen(ScreenRect(w)); }

    std::unique_ptr<CWxThreadLoop> m_loop;
    std::unique_ptr<CVideoPlayGraph> m_graph = std::make_unique<CVideoPlayGraph>(videoctrl::RenderWindowFactory());
};

}  // namespace

TEST_F(RenderWindow, PlayGraphShowsPushedPicturesWherePlaced)
{
    ASSERT_TRUE(m_graph->Build(panel, kW, kH, COLOR_SPACE_RGB24));
    const Bytes picture = Quadrants();
    ASSERT_TRUE(m_graph->Push(picture.data(), static_cast<std::uint32_t>(picture.size()), kW, kH));
    auto quadrantsShown = [&](int x0, int y0, int w, int h) {
        const wxImage shot = Shot(panel);
        if (!shot.IsOk())
            return false;
        const int q[4] = {Luma(shot, x0 + w / 4, y0 + h / 4), Luma(shot, x0 + 3 * w / 4, y0 + h / 4),
                          Luma(shot, x0 + w / 4, y0 + 3 * h / 4), Luma(shot, x0 + 3 * w / 4, y0 + 3 * h / 4)};
        return q[0] > 240 && q[1] < 15 && std::abs(q[2] - 75) < 15 && std::abs(q[3] - 180) < 15;
    };
    EXPECT_TRUE(WaitUntil([&] { return quadrantsShown(0, 0, kW, kH); }, 3000));

    // Placed in the lower right quarter of the window, at half size.
    EXPECT_EQ(m_graph->SetVideoPosition(kW / 2, kH / 2, kW / 2, kH / 2), 1);
    EXPECT_TRUE(WaitUntil([&] { return quadrantsShown(kW / 2, kH / 2, kW / 2, kH / 2); }, 3000));
}

TEST_F(RenderWindow, OverlayIsHalfTransparentRedAtFivePercent)
{
    ASSERT_TRUE(m_graph->Build(panel, kW, kH, COLOR_SPACE_RGB24));
    Bytes black(kW * kH * 3 / 2, 128);
    std::fill(black.begin(), black.begin() + kW * kH, 16);
    ASSERT_TRUE(m_graph->Push(black.data(), static_cast<std::uint32_t>(black.size()), kW, kH));
    m_graph->SetOSDText(panel, L"HHHH");
    struct Red {
        int count = 0;
        int minX = 1 << 20, minY = 1 << 20;
        int maxRed = 0;
        int maxOther = 0;
    };
    auto measure = [&] {
        Red r;
        const wxImage shot = Shot(panel);
        if (!shot.IsOk())
            return r;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                if (shot.GetRed(x, y) > 40 + std::max(shot.GetGreen(x, y), shot.GetBlue(x, y))) {
                    ++r.count;
                    r.minX = std::min(r.minX, x);
                    r.minY = std::min(r.minY, y);
                    r.maxRed = std::max(r.maxRed, static_cast<int>(shot.GetRed(x, y)));
                    r.maxOther = std::max({r.maxOther, static_cast<int>(shot.GetGreen(x, y)),
                                           static_cast<int>(shot.GetBlue(x, y))});
                }
        return r;
    };
    Red r;
    ASSERT_TRUE(WaitUntil([&] { return (r = measure()).count > 50; }, 3000));
    // Half of full red over black, nothing else in the letters.
    EXPECT_NEAR(r.maxRed, 128, 12);
    EXPECT_LT(r.maxOther, 12);
    // The letters start at 5 % of the picture (16, 12), a glyph's bearing on.
    EXPECT_GE(r.minX, kW * 5 / 100 - 1);
    EXPECT_LE(r.minX, kW * 5 / 100 + 6);
    EXPECT_GE(r.minY, kH * 5 / 100 - 1);
    EXPECT_LE(r.minY, kH * 5 / 100 + 12);

    m_graph->ClearOSDText();
    EXPECT_TRUE(WaitUntil([&] { return measure().count == 0; }, 3000));
}
