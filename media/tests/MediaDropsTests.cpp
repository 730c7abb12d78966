// Refusals are counted per cause and logged at most once a minute per cause
// on the suite's clock.
#include <gtest/gtest.h>

#include <string>

#include "base/TestClock.h"
#include "media/MediaDrops.h"

namespace {

// Counts occurrences rather than line breaks, so it equals the number of log lines as long as each
// line names its cause once.
int Lines(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(MediaDrops, CountedEveryTimeLoggedOnceAMinute)
{
    CTestClock clock(5000);
    // The counts are read by cause alone and may already hold drops from other tests, so the
    // checks below compare against these starting values.
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::SessionVersion);
    const std::uint64_t otherBefore = GetMediaDropCount(EMediaDrop::TcpType);
    const std::string name = std::string("dropped ") + MediaDropName(EMediaDrop::SessionVersion);

    ::testing::internal::CaptureStderr();
    // Of these three drops at the same instant only the first is logged; all three are counted.
    for (int i = 0; i < 3; ++i)
        CountMediaDrop(EMediaDrop::SessionVersion);
    clock.Advance(59999);
    CountMediaDrop(EMediaDrop::SessionVersion);
    // Another cause has a minute of its own.
    CountMediaDrop(EMediaDrop::TcpType);
    // This completes 60000 ms since the first logged line, so the next drop is logged and the one
    // after it is not. Together 3 + 1 + 2 drops make the 6 counted, with 2 lines.
    clock.Advance(1);
    CountMediaDrop(EMediaDrop::SessionVersion);
    CountMediaDrop(EMediaDrop::SessionVersion);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(GetMediaDropCount(EMediaDrop::SessionVersion), before + 6);
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::TcpType), otherBefore + 1);
    EXPECT_EQ(Lines(log, name), 2) << log;
    EXPECT_EQ(Lines(log, std::string("dropped ") + MediaDropName(EMediaDrop::TcpType)), 1) << log;
}

}  // namespace
