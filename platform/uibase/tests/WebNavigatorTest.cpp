/*
 * Checks two parts that work together: a navigator that decides from its rule, the current address
 * and the loading state whether a request navigates, and a schedule that shows the mini page 20
 * seconds after the last navigation. The schedule's tests share a fixture with a test clock and a
 * headless loop, so time passes only when Tick advances the clock and then runs what is due.
 */
#include <gtest/gtest.h>

#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "uibase/WebNavigator.h"

namespace {

TEST(WebNavigator, PageStillLoadingIsNotRestarted)
{
    CWebNavigator nav(CWebNavigator::RULE::UNLESS_LOADING);
    EXPECT_TRUE(nav.Request(L"http://a/"));
    EXPECT_FALSE(nav.Request(L"http://a/"));
    EXPECT_EQ(nav.CurrentUrl(), L"http://a/");
    nav.Completed();
    // Completed: the same address loads again, and counts as loading.
    EXPECT_TRUE(nav.Request(L"http://a/"));
    EXPECT_FALSE(nav.IsCompleted());
    EXPECT_FALSE(nav.Request(L"http://a/"));
    // Another address always navigates; comparison is exact.
    EXPECT_TRUE(nav.Request(L"http://A/"));
    // Going back to the first address navigates too, since only the latest address is compared.
    EXPECT_TRUE(nav.Request(L"http://a/"));
}

TEST(WebNavigator, OfficePaneNeverReloads)
{
    CWebNavigator nav(CWebNavigator::RULE::ONLY_NEW);
    EXPECT_TRUE(nav.Request(L"file:///office.htm"));
    nav.Completed();
    // Completion changes nothing under this rule; under UNLESS_LOADING the same request would load
    // again.
    EXPECT_FALSE(nav.Request(L"file:///office.htm"));
    EXPECT_TRUE(nav.Request(L"file:///other.htm"));
}

TEST(WebNavigator, EmptyAddressAtFirstIsNoNavigation)
{
    CWebNavigator nav(CWebNavigator::RULE::UNLESS_LOADING);
    EXPECT_FALSE(nav.Request(L""));
}

class MiniPage : public ::testing::Test {
protected:
    void Tick(std::uint32_t ms)
    {
        clock.Advance(ms);
        loop.RunPending();
    }
    CTestClock clock;
    CHeadlessLoop loop;
    int shown = 0;
};

TEST_F(MiniPage, ShownTwentySecondsAfterTheLastNavigation)
{
    CMiniPageSchedule schedule(loop, [&] { ++shown; });
    schedule.Navigated();
    Tick(19999);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(schedule.IsPending());
    Tick(1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(schedule.IsPending());
    Tick(60000);
    EXPECT_EQ(shown, 1);
}

TEST_F(MiniPage, NewNavigationRestartsTheTimer)
{
    CMiniPageSchedule schedule(loop, [&] { ++shown; });
    schedule.Navigated();
    Tick(15000);
    schedule.Navigated();
    // 30000 is past the first timer's end at 20000 but short of the second's at 35000, so a first
    // timer left running would show up here.
    Tick(15000);
    EXPECT_EQ(shown, 0);
    Tick(5000);
    EXPECT_EQ(shown, 1);
}

TEST_F(MiniPage, SameAddressWhileLoadingStartsOneTimer)
{
    CWebNavigator nav(CWebNavigator::RULE::UNLESS_LOADING);
    CMiniPageSchedule schedule(loop, [&] { ++shown; });
    int navigations = 0;
    for (int i = 0; i < 2; ++i)
        if (nav.Request(L"http://mini/")) {
            ++navigations;
            schedule.Navigated();
        }
    EXPECT_EQ(navigations, 1);
    Tick(20000);
    EXPECT_EQ(shown, 1);
}

TEST_F(MiniPage, DestroyedScheduleShowsNothing)
{
    {
        CMiniPageSchedule schedule(loop, [&] { ++shown; });
        schedule.Navigated();
    }
    // Well past the 20000 at which a timer left in the loop would have fired.
    Tick(30000);
    EXPECT_EQ(shown, 0);
}

}  // namespace
