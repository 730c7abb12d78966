// A capture-card channel end to end on a real X server: its preview in one
// window, its stream through a play manager in another, both showing the
// pattern's counter; a channel reopened at another size; releases while
// the card's callbacks run; the card uninitialised with channels open.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CardTestSupport.h"
#include "ScreenPattern.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoPlayMgr.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace kvtest;
using videotest::PatternNumberOnScreen;

namespace {

constexpr int kW = 352, kH = 288;
// The encoders' statistics would bury a failure's own output.
[[maybe_unused]] const bool g_quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();

using videotest::Forwarder;

class PlayNotify final : public IVideoPlayMgrNotify {
public:
    void OnVideoPlayState(bool playing) override { states.push_back(playing); }
    std::vector<bool> states;
};

class CardWindows : public FrameHost {
protected:
    CardWindows() : FrameHost("card windows") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        m_loop = std::make_unique<CWxThreadLoop>();
        frame->SetClientSize(2 * kW + 20, kH);
        panel->SetSize(2 * kW + 20, kH);
        preview = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(kW, kH));
        play = new wxPanel(panel, wxID_ANY, wxPoint(kW + 20, 0), wxSize(kW, kH));
        EXPECT_TRUE(WaitUntil(Settled()));
        m_card = std::make_unique<videotest::ScopedCard>(2);
    }
    void TearDown() override
    {
        m_card.reset();
        m_loop.reset();
        FrameHost::TearDown();
    }

    // The counters both windows show in one screenshot (-1 where none can
    // be read; the window's own background reads as all blocks white).
    std::pair<int, int> Counters()
    {
        const wxImage shot = GrabScreen(ScreenRect(panel));
        auto read = [&](int x0) {
            const int n = PatternNumberOnScreen(shot, x0, 0, kW, kH);
            return n >= 0 && n < 60000 ? n : -1;
        };
        return {read(0), read(kW + 20)};
    }

    wxPanel* preview = nullptr;
    wxPanel* play = nullptr;
    std::unique_ptr<CWxThreadLoop> m_loop;
    std::unique_ptr<videotest::ScopedCard> m_card;
};

}  // namespace

TEST_F(CardWindows, PreviewAndPlayerShowOneCounter)
{
    PlayNotify played;
    IVideoPlayMgr* player = CreateVideoPlayMgr(played, play);
    ASSERT_TRUE(player);
    Forwarder forward;
    forward.Set(player);
    IVideoCap* cap = CreateVideoCaptureMgr(preview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_352X288, FRAME_RATE_25,
                                           VIDEO_QUALITY_3, false, false, forward);
    ASSERT_TRUE(cap);
    std::pair<int, int> first{-1, -1}, seen{-1, -1};
    const bool both = WaitUntil([&] { return (first = Counters()).first >= 0 && first.second >= 0; }, 8000);
    if (!both)
        GrabScreen(ScreenRect(panel)).SaveFile("card.actual.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(both) << first.first << " / " << first.second;
    // One counter: the player a few pictures behind the preview (its
    // decoder gives a picture once the next one begins), both moving on.
    EXPECT_TRUE(WaitUntil(
        [&] {
            seen = Counters();
            return seen.first > first.first && seen.second > first.second && seen.second <= seen.first &&
                   seen.first - seen.second <= 8;
        },
        8000))
        << seen.first << " / " << seen.second;
    EXPECT_EQ(played.states, std::vector<bool>{true});
    EXPECT_EQ(player->GetVideoWidth(), kW);

    // Reopened at 4CIF: the player is set up again for the new size.
    cap->Release();
    cap = CreateVideoCaptureMgr(preview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_4CIF, FRAME_RATE_25, VIDEO_QUALITY_3, false,
                                false, forward);
    ASSERT_TRUE(cap);
    EXPECT_TRUE(WaitUntil([&] { return played.states.size() == 2; }, 8000));
    EXPECT_EQ(played.states, (std::vector<bool>{true, true}));
    EXPECT_EQ(player->GetVideoWidth(), 704);
    EXPECT_EQ(player->GetVideoHeight(), 576);
    EXPECT_TRUE(WaitUntil([&] { return Counters().second >= 0; }, 8000));
    cap->Release();
    forward.Set(nullptr);
    player->Release();
    EXPECT_EQ(played.states.back(), false);
}

TEST_F(CardWindows, ReleasesWhileTheCardsCallbacksRun)
{
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        PlayNotify played;
        IVideoPlayMgr* player = CreateVideoPlayMgr(played, play);
        ASSERT_TRUE(player);
        Forwarder forward;
        forward.Set(player);
        IVideoCap* cap = CreateVideoCaptureMgr(preview, round % 2, VIDEO_CODEC_H264,
                                               round % 3 ? VIDEO_SIZE_352X288 : VIDEO_SIZE_4CIF, FRAME_RATE_25,
                                               VIDEO_QUALITY_3, false, false, forward);
        ASSERT_TRUE(cap);
        ASSERT_TRUE(WaitUntil([&] { return forward.frames >= 1 + round % 3; }, 8000));
        // Half the rounds take the player away first, the others the
        // channel; frames keep coming meanwhile.
        if (round % 2) {
            forward.Set(nullptr);
            player->Release();
            cap->Release();
        } else {
            cap->Release();
            forward.Set(nullptr);
            player->Release();
        }
    }
}

TEST_F(CardWindows, UninitWithChannelsOpenThenTheirRelease)
{
    Forwarder a, b;
    IVideoCap* first = CreateVideoCaptureMgr(preview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_352X288, FRAME_RATE_25,
                                             VIDEO_QUALITY_3, false, false, a);
    IVideoCap* second = CreateVideoCaptureMgr(play, 1, VIDEO_CODEC_H264, VIDEO_SIZE_4CIF, FRAME_RATE_25,
                                              VIDEO_QUALITY_3, false, false, b);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitUntil([&] { return a.frames >= 2 && b.frames >= 2; }, 8000));
    VideoCaptureDeviceUninit();
    const int after = a.frames;
    // No picture arrives once the card is shut, however long one waits.
    EXPECT_FALSE(WaitUntil([&] { return a.frames != after; }, 200));
    first->Release();
    second->Release();
}
