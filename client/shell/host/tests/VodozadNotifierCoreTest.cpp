// The invitation pop-up on a driven clock: where it comes out, how it moves,
// its hot zones, and what happens to invitations the user answers, declines
// or ignores.
#include <gtest/gtest.h>

#include <memory>

#include "NotifierFakes.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"

namespace {

// Drives a notifier core by hand: the test clock supplies the time, the fake view supplies the
// work area and records placements, and the fake owner records answers as text. Show displays a
// plain text with given times, while OfferInvitation also queues and ends in an accept or a reject
// to the owner. Tests call one of these, move time on with Run or send mouse events, then compare
// state, position and answers.
struct FakeOwner : INotifierOwner {
    // Kept in order and compared whole in several tests, so a doubled or extra answer fails them
    // too. An ignored OfferInvitation(5, 9, ...) gives "reject 0 5 9": kind, room id, inviter.
    std::vector<std::string> answers;
    void AcceptInvitation(int kind, std::uint32_t id, std::uint32_t inviter) override
    {
        answers.push_back("accept " + std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(inviter));
    }
    void RejectInvitation(int kind, std::uint32_t id, std::uint32_t inviter) override
    {
        answers.push_back("reject " + std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(inviter));
    }
};

struct NotifierFixture : ::testing::Test {
    CTestClock clock;
    CHeadlessLoop loop;
    FakeOwner owner;
    FakeNotifierView view;
    // Declared last, so it is destroyed before the loop, owner and view it was given.
    std::unique_ptr<CVodozadNotifierCore> core;

    NotifierFixture()
    {
        core = std::make_unique<CVodozadNotifierCore>(loop, owner, view);
        core->SetSkinSize(200, 100);
    }

    // Moves the clock in steps of 1 ms, running what falls due.
    void Run(std::uint32_t ms)
    {
        // Single steps let a timer that is set again while running fall due again within the same
        // call; the slide depends on this.
        for (std::uint32_t i = 0; i < ms; ++i) {
            clock.Advance(1);
            loop.RunPending();
        }
    }
};

}  // namespace

TEST_F(NotifierFixture, BottomTaskBarRisesTwoPixelsEveryTenMilliseconds)
{
    core->Show(L"text", 500, 10000, 500, 1);
    EXPECT_EQ(core->GetPlacement(), CVodozadNotifierCore::PLACE_BOTTOM);
    EXPECT_EQ(core->GetShowInterval(), 10);  // 500 / (100 / 2)
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_APPEARING);
    // The start is flush right, 1280 - 200 = 1080, with the top edge on the work area's bottom at
    // 984, so that the whole window is still below it.
    EXPECT_EQ(core->GetX(), 1080);
    EXPECT_EQ(core->GetY(), 984);
    Run(10);
    EXPECT_EQ(core->GetY(), 982);
    // With the first 10 ms this makes 50 steps of 2 pixels: 984 - 100 = 884.
    Run(490);
    EXPECT_EQ(core->GetY(), 884);  // top 100 px above the work area's bottom
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_WAITING);
    Run(100);
    EXPECT_EQ(core->GetY(), 884);
    EXPECT_EQ(view.placed.back().w, 200);
    EXPECT_EQ(view.placed.back().h, 100);
}

TEST_F(NotifierFixture, PlacementFollowsTheTaskBar)
{
    struct Row {
        NotifierRect work;
        CVodozadNotifierCore::Placement placement;
        int startX, startY, interval;
    };
    // The window starts just outside the edge where the task bar is: 40 - 100 = -60 at the top, 60
    // - 200 = -140 at the left. Sideways it travels its width instead of its height, so the
    // interval is 500 / (200 / 2) = 5.
    const Row rows[] = {
        {{0, 0, 1280, 984}, CVodozadNotifierCore::PLACE_BOTTOM, 1080, 984, 10},
        {{0, 40, 1280, 1024}, CVodozadNotifierCore::PLACE_TOP, 1080, -60, 10},
        {{0, 0, 1220, 1024}, CVodozadNotifierCore::PLACE_RIGHT, 1220, 924, 5},
        {{60, 0, 1280, 1024}, CVodozadNotifierCore::PLACE_LEFT, -140, 924, 5},
    };
    for (const auto& row : rows) {
        FakeNotifierView v;
        v.work = row.work;
        CVodozadNotifierCore c(loop, owner, v);
        c.SetSkinSize(200, 100);
        c.Show(L"t", 500, 10000, 500, 1);
        EXPECT_EQ(c.GetPlacement(), row.placement);
        EXPECT_EQ(c.GetX(), row.startX);
        EXPECT_EQ(c.GetY(), row.startY);
        EXPECT_EQ(c.GetShowInterval(), row.interval);
    }
}

TEST_F(NotifierFixture, StaysItsTimeThenSlidesBackAndIgnoredInvitationIsDeclined)
{
    ASSERT_TRUE(core->OfferInvitation(5, 9, L"first"));
    Run(500);
    ASSERT_EQ(core->GetState(), CVodozadNotifierCore::STATE_WAITING);
    // This ends 10 ms before the stay is over, and the next 20 ms step past it.
    Run(9990);
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_WAITING);
    Run(20);
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_DISAPPEARING);
    // Sliding back is not yet an answer; the refusal goes out once the window is hidden.
    EXPECT_TRUE(owner.answers.empty());
    Run(600);
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_HIDDEN);
    EXPECT_EQ(owner.answers, (std::vector<std::string>{"reject 0 5 9"}));
    EXPECT_TRUE(core->IsIdle());
    // The next invitation is shown, not refused.
    ASSERT_TRUE(core->OfferInvitation(6, 10, L"second"));
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_APPEARING);
    EXPECT_EQ(core->GetVodozadId(), 6u);
}

TEST_F(NotifierFixture, IgnoredInvitationHandsOverToTheQueuedOne)
{
    core->OfferInvitation(5, 9, L"first");
    core->OfferInvitation(6, 10, L"second");
    // The first invitation uses up 11000 ms, so the second has been out for about 100 ms and is
    // still rising, with no answer of its own.
    Run(500 + 10000 + 600);
    EXPECT_EQ(owner.answers, (std::vector<std::string>{"reject 0 5 9"}));
    EXPECT_EQ(core->GetText(), L"second");
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_APPEARING);
    EXPECT_FALSE(core->IsIdle());
}

TEST_F(NotifierFixture, RepeatedInvitationIsNotQueuedTwice)
{
    core->OfferInvitation(5, 9, L"first");
    // A repeat of the invitation on show adds nothing to the queue. A repeat of a queued one keeps
    // its single place but replaces the text, as the last check shows.
    core->OfferInvitation(5, 9, L"again");
    core->OfferInvitation(6, 10, L"second");
    core->OfferInvitation(6, 10, L"second, newer");
    EXPECT_EQ(core->QueuedCount(), 1u);
    core->OnLeftButtonUp(190, 10);
    EXPECT_EQ(core->GetText(), L"second, newer");
}

TEST_F(NotifierFixture, HotZonesAreInclusive)
{
    struct Row {
        int x, y;
        CVodozadNotifierCore::Zone zone;
    };
    // Each zone is tested on its corner pixels and one pixel outside. Close covers x 183 to 193
    // and y 5 to 15; text covers x 2 to 178 and y 25 to 90.
    const Row rows[] = {
        {183, 5, CVodozadNotifierCore::ZONE_CLOSE},  {193, 15, CVodozadNotifierCore::ZONE_CLOSE},
        {182, 5, CVodozadNotifierCore::ZONE_NONE},   {194, 15, CVodozadNotifierCore::ZONE_NONE},
        {183, 16, CVodozadNotifierCore::ZONE_NONE},  {2, 25, CVodozadNotifierCore::ZONE_TEXT},
        {178, 90, CVodozadNotifierCore::ZONE_TEXT},  {1, 50, CVodozadNotifierCore::ZONE_NONE},
        {179, 50, CVodozadNotifierCore::ZONE_NONE},  {100, 91, CVodozadNotifierCore::ZONE_NONE},
        {100, 24, CVodozadNotifierCore::ZONE_NONE},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CVodozadNotifierCore::ZoneAt(row.x, row.y), row.zone) << row.x << "," << row.y;
}

TEST_F(NotifierFixture, ClicksAnswerAndHideFromAnyState)
{
    core->OfferInvitation(5, 9, L"x");
    // The slide takes 500 ms, so these clicks come while the window is still moving; the later
    // click at 600 ms comes while it waits.
    Run(100);
    core->OnLeftButtonUp(182, 5);  // outside both zones
    EXPECT_TRUE(owner.answers.empty());
    core->OnLeftButtonUp(183, 5);
    EXPECT_EQ(owner.answers, (std::vector<std::string>{"reject 0 5 9"}));
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_HIDDEN);
    // Hiding places the window with no width.
    EXPECT_EQ(view.placed.back().w, 0);
    EXPECT_TRUE(core->IsIdle());
    Run(1000);  // no timer survives the click
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_HIDDEN);

    core->OfferInvitation(7, 11, L"y");
    Run(600);
    core->OnLeftButtonUp(100, 60);
    EXPECT_EQ(owner.answers.back(), "accept 0 7 11");
}

TEST_F(NotifierFixture, HoverOverAZoneSwitchesTheTextLook)
{
    core->Show(L"x", 500, 10000, 500, 1);
    // Inside the window but in neither zone, which does not count as hovering.
    core->OnMouseMove(150, 2);
    EXPECT_FALSE(core->IsHovering());
    core->OnMouseMove(185, 8);
    EXPECT_TRUE(core->IsHovering());
    EXPECT_EQ(core->GetHotZone(), CVodozadNotifierCore::ZONE_CLOSE);
    core->OnMouseLeave();
    EXPECT_FALSE(core->IsHovering());
}

TEST_F(NotifierFixture, ShowWhileSlidingBackComesOutAgain)
{
    core->Show(L"one", 500, 1000, 500, 1);
    // 100 ms into the slide back, so the window is partly lowered when the second text arrives.
    Run(500 + 1000 + 100);
    ASSERT_EQ(core->GetState(), CVodozadNotifierCore::STATE_DISAPPEARING);
    core->Show(L"two", 500, 1000, 500, 1);
    // The window goes straight to its full height and waits, without a new slide from the edge.
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_WAITING);
    EXPECT_EQ(core->GetY(), 884);
    EXPECT_EQ(core->GetText(), L"two");
}

TEST_F(NotifierFixture, WithoutASkinNothingShowsAndInvitationsAreDeclined)
{
    // A 1 x 1 skin counts as none. Show still stores the text but stays hidden.
    core->SetSkinSize(1, 1);
    core->Show(L"x", 500, 1000, 500, 1);
    EXPECT_EQ(core->GetState(), CVodozadNotifierCore::STATE_HIDDEN);
    EXPECT_EQ(core->GetText(), L"x");
    // The offer returns true although the refusal goes out at once, so the result does not tell
    // whether anything was shown. The core ends idle, so that the unseen invitation does not hold
    // up later ones.
    EXPECT_TRUE(core->OfferInvitation(5, 9, L"y"));
    EXPECT_EQ(owner.answers, (std::vector<std::string>{"reject 0 5 9"}));
    EXPECT_TRUE(core->IsIdle());
}
