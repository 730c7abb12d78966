// The control panel's decisions without a window: the hot button, what a
// press reports and which release ends it wherever the mouse goes, the
// speed bar's drag and what the bar shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YTPanelModel.h"
#include "yt/KVYT.h"

namespace {

class CNotify : public IDlgYTNotify {
public:
    void OnYTCommand(int code) override { events.push_back("c" + std::to_string(code)); }
    void OnYTSpeed(int speed) override { events.push_back("s" + std::to_string(speed)); }
    std::vector<std::string> events;
};

constexpr int kWidth = 285;  // 190 dialog units
constexpr int kHeight = 17;
// Inside the bar's frame: 145 to 283.
constexpr int kBarLeft = 145;
constexpr int kBarWidth = 139;

class PanelModel : public ::testing::Test {
protected:
    PanelModel() { model.Resize(kWidth, kHeight); }
    CNotify notify;
    CYTPanelModel model{&notify};
};

TEST_F(PanelModel, EachButtonReportsItsPressAndReleaseCodes)
{
    const int codes[9] = {103, 104, 102, 101, 111, 107, 108, 105, 106};
    for (int b = 0; b < 9; ++b) {
        notify.events.clear();
        const int x = b * 16 + 8;
        model.OnMouseMove(x, 8);
        EXPECT_EQ(model.GetHot(), b);
        model.OnLeftDown(x, 8);
        EXPECT_TRUE(model.IsPressing());
        model.OnLeftUp(x, 8);
        EXPECT_FALSE(model.IsPressing());
        EXPECT_EQ(notify.events,
                  (std::vector<std::string>{"c" + std::to_string(codes[b]), "c" + std::to_string(codes[b] + 100)}));
    }
}

TEST_F(PanelModel, APressEndsWithItsOwnReleaseWhereverTheMouseGoes)
{
    const struct {
        const char* name;
        int upX, upY;
    } rows[] = {
        {"over another button", 5 * 16 + 3, 8},
        {"over the speed bar", 200, 8},
        {"outside the panel, right", 400, 8},
        {"outside the panel, above", 3 * 16 + 3, -30},
        {"outside the panel, left", -20, 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        notify.events.clear();
        model.OnLeftDown(3 * 16 + 2, 4);
        model.OnMouseMove(r.upX, r.upY);
        model.OnLeftUp(r.upX, r.upY);
        EXPECT_EQ(notify.events, (std::vector<std::string>{"c101", "c201"}));
        EXPECT_EQ(model.GetSpeed(), 50);
    }
    // The mouse taken away by another window ends the press as well.
    notify.events.clear();
    model.OnLeftDown(8, 8);
    model.OnCaptureLost();
    EXPECT_FALSE(model.IsPressing());
    model.OnLeftUp(8, 8);
    EXPECT_EQ(notify.events, (std::vector<std::string>{"c103", "c203"}));
}

TEST_F(PanelModel, ADragThatBeganOnTheBarSetsTheSpeedAndReportsItOnRelease)
{
    model.OnLeftDown(kBarLeft + 35, 8);
    EXPECT_EQ(model.GetSpeed(), 25);
    model.OnMouseMove(kBarLeft + 70, 8);
    EXPECT_EQ(model.GetSpeed(), 50);
    // Past the ends the speed stops at 0 and 100, over the buttons too.
    model.OnMouseMove(kWidth + 60, 40);
    EXPECT_EQ(model.GetSpeed(), 100);
    model.OnMouseMove(3 * 16, 8);
    EXPECT_EQ(model.GetSpeed(), 0);
    EXPECT_TRUE(notify.events.empty());
    model.OnLeftUp(kWidth + 5, 8);
    EXPECT_EQ(notify.events, (std::vector<std::string>{"s100"}));

    // Released over a button: still the speed, never a command.
    notify.events.clear();
    model.OnLeftDown(kBarLeft + 10, 8);
    model.OnLeftUp(2 * 16 + 1, 8);
    EXPECT_EQ(notify.events, (std::vector<std::string>{"s0"}));

    // A button press does not drag the bar.
    notify.events.clear();
    model.OnLeftDown(8, 8);
    model.OnMouseMove(kBarLeft + 20, 8);
    model.OnLeftUp(kBarLeft + 20, 8);
    EXPECT_EQ(model.GetSpeed(), 0);
    EXPECT_EQ(notify.events, (std::vector<std::string>{"c103", "c203"}));
}

TEST_F(PanelModel, HotButtonFollowsThePointerAndASecondPressStartsNothing)
{
    const struct {
        int x, y, hot;
    } rows[] = {{0, 0, 0}, {15, 16, 0}, {16, 0, 1}, {143, 8, 8}, {144, 8, -1}, {-1, 8, -1}, {8, 17, -1}, {8, -1, -1}};
    for (const auto& r : rows) {
        model.OnMouseMove(r.x, r.y);
        EXPECT_EQ(model.GetHot(), r.hot) << r.x << "," << r.y;
    }
    model.OnMouseMove(40, 8);
    model.OnMouseLeave();
    EXPECT_EQ(model.GetHot(), -1);

    // A double click's second press while the first is held.
    model.OnLeftDown(40, 8);
    model.OnLeftDown(40, 8);
    model.OnMouseLeave();
    EXPECT_EQ(model.GetHot(), 2);
    model.OnLeftUp(40, 8);
    EXPECT_EQ(notify.events, (std::vector<std::string>{"c102", "c202"}));
    // Nowhere to press: nothing.
    notify.events.clear();
    model.OnLeftDown(kWidth + 10, 8);
    model.OnLeftUp(kWidth + 10, 8);
    EXPECT_TRUE(notify.events.empty());
}

TEST_F(PanelModel, TheBarIsFilledOverSpeedHundredthsOfItsWidth)
{
    EXPECT_EQ(model.FrameRect(), CRect(144, 1, kWidth, 15));
    EXPECT_EQ(model.BarRect(), CRect(kBarLeft, 2, kBarLeft + kBarWidth, 14));
    for (const int speed : {0, 30, 50, 100}) {
        model.SetSpeed(speed);
        EXPECT_EQ(model.FillRect(), CRect(kBarLeft, 2, kBarLeft + kBarWidth * speed / 100, 14)) << speed;
    }
    model.SetSpeed(250);
    EXPECT_EQ(model.GetSpeed(), 100);
    model.SetSpeed(-3);
    EXPECT_EQ(model.GetSpeed(), 0);
    // A panel too narrow for a bar shows none and drags nothing.
    model.Resize(140, 17);
    EXPECT_TRUE(model.FillRect().IsRectEmpty());
    model.OnLeftDown(139, 8);
    model.OnLeftUp(139, 8);
    EXPECT_EQ(notify.events, (std::vector<std::string>{"c106", "c206"}));
}

}  // namespace
