// The level-meter slider on a real X server: the meter drawn where its
// geometry says, the pressed thumb, and the press and release events.
#include "avwizard/LevelSliderCtrl.h"
#include "ui/Gdi.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <vector>

using namespace kvtest;

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"avwizard_slider_display_tests", true, {}, {}}));

constexpr int kSliderId = 1041;

class LevelSlider : public FrameHost {
protected:
    LevelSlider() : FrameHost("level slider") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        // 106 pixels give a painted channel of 90.
        slider = new CLevelSliderCtrl(panel, kSliderId, wxPoint(20, 20), wxSize(106, 24));
        slider->SetRange(0, 100);
        slider->SetPos(50);
        // Each event is kept as its notify id and slider position, the pair that the click test
        // compares.
        panel->Bind(EVT_LEVEL_SLIDER_BUTTON, [this](wxCommandEvent& ev) {
            events.push_back({ev.GetInt(), ev.GetExtraLong()});
        });
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    // Grabs a one-pixel square at the point's screen position, so it reads what the X server shows
    // and not what the control believes. A failed grab gives CLR_NONE.
    COLORREF PixelOf(CPoint client) const
    {
        const wxPoint s = slider->ClientToScreen(wxPoint(client.x, client.y));
        const wxImage shot = GrabScreen(CRect(s.x, s.y, s.x + 1, s.y + 1));
        return shot.IsOk() ? RGB(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0)) : CLR_NONE;
    }
    // Compares channel by channel; by default a difference of 8 in each still counts as the same
    // colour.
    static bool Near(COLORREF a, COLORREF b, int tolerance = 8)
    {
        return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
               std::abs(GetGValue(a) - GetGValue(b)) <= tolerance && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
    }
    // Each segment's middle shows its colour when lit, the channel's fill
    // otherwise.
    void ExpectMeter(COLORREF fill)
    {
        const CLevelSegments m = slider->Segments();
        // The 90-pixel channel less the strip's 5 pixels of margin; 85 / 9 gives nine whole
        // segments for the loop.
        ASSERT_EQ(m.width, 85);
        const CRect thumb = slider->Geometry().Thumb(slider->GetPos());
        for (int i = 0; i < m.width / CLevelSegments::kSegment; ++i) {
            const CRect s = m.Segment(i);
            // Segments are 9 pixels wide, so left + 4 is the middle column.
            const CPoint middle(s.left + 4, (s.top + s.bottom) / 2);
            // The thumb is drawn over the meter, so a segment whose middle it covers says nothing
            // about the level.
            if (thumb.PtInRect(middle))
                continue;
            const COLORREF want = i < m.lit ? m.Colour(i) : fill;
            EXPECT_TRUE(Near(PixelOf(middle), want)) << "level " << slider->GetLevel() << " segment " << i << ": "
                                                     << std::hex << PixelOf(middle) << " want " << want;
        }
    }

    CLevelSliderCtrl* slider = nullptr;
    std::vector<std::pair<int, long>> events;
};

}  // namespace

TEST_F(LevelSlider, LevelsDrawnWhereTheGeometrySays)
{
    slider->SetPos(100);  // the thumb out of the way
    ASSERT_TRUE(WaitUntil(Settled()));
    // With nine segments, level 0 lights none, 5 the first five (four green, one yellow) and 9 all
    // of them.
    for (int level : {0, 5, 9}) {
        slider->SetLevel(level);
        ASSERT_TRUE(WaitUntil(Settled()));
        ExpectMeter(GetSysColour(SysColour::Window));
    }
    // A paint draws the same level again.
    slider->Refresh();
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMeter(GetSysColour(SysColour::Window));

    // Disabled, the unlit part is expected in the button-face colour instead of the window colour.
    slider->Disable();
    slider->SetLevel(5);
    ASSERT_TRUE(WaitUntil(Settled()));
    ExpectMeter(GetSysColour(SysColour::ButtonFace));
}

TEST_F(LevelSlider, PressedThumbDarkerThenRestoredAndTwoEventsPerClick)
{
    // With a notify id set, the events carry 7 and not the control's own id 1041.
    slider->SetNotifyId(7);
    const CRect thumb = slider->Geometry().Thumb(slider->GetPos());
    const CPoint face(thumb.left + 5, thumb.top + 2);
    const COLORREF normal = PixelOf(face);
    ASSERT_TRUE(Near(normal, GetSysColour(SysColour::ButtonFace)));

    // Pressing the thumb's centre and releasing without a move leaves the position at 50.
    const wxPoint at = slider->ClientToScreen(wxPoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at.x, at.y);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil([&] { return slider->IsThumbPressed(); }));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(Near(PixelOf(face), DarkenColour(GetSysColour(SysColour::ButtonFace), 51)));
    sim.MouseUp();
    // One event for the press and one for the release; both are waited for before the colour is
    // read again.
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_TRUE(Near(PixelOf(face), normal));
    for (const auto& [id, position] : events) {
        EXPECT_EQ(id, 7);
        EXPECT_EQ(position, 50);
    }
}
