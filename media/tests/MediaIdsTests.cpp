// The id source: never 0 or 1, never an id a live object of its table holds,
// free again once released; the system source behind it.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "media/MediaIds.h"

namespace {

CMediaIdTable::Draw Sequence(std::deque<std::uint32_t> values)
{
    return [values]() mutable {
        const std::uint32_t v = values.front();
        values.pop_front();
        return v;
    };
}

TEST(MediaIds, ReservedAndLiveValuesAreDrawnAgain)
{
    CMediaIdTable table(Sequence({0, 1, 7, 7, 1, 0, 9, 7}));
    EXPECT_EQ(table.Acquire(), 7u);
    // 7 is live: the next draws of 7, 1 and 0 are all drawn again.
    EXPECT_EQ(table.Acquire(), 9u);
    EXPECT_TRUE(table.IsLive(7));
    table.Release(7);
    EXPECT_FALSE(table.IsLive(7));
    EXPECT_EQ(table.Acquire(), 7u);
}

TEST(MediaIds, TablesOfDifferentKindsAreIndependent)
{
    CMediaIdTable& sinks = CMediaIdTable::Of(EMediaIdKind::VideoSink);
    EXPECT_NE(&sinks, &CMediaIdTable::Of(EMediaIdKind::VideoReceiver));
    EXPECT_EQ(&sinks, &CMediaIdTable::Of(EMediaIdKind::VideoSink));
}

TEST(MediaIds, HeldIdsFromTheSystemSourceAreDistinctAndNeverReserved)
{
    std::set<std::uint32_t> seen;
    {
        std::deque<CMediaId> ids;
        for (int i = 0; i < 2000; ++i)
            ids.emplace_back(EMediaIdKind::WBSession);
        for (const CMediaId& id : ids) {
            EXPECT_GT(id.Get(), 1u);
            EXPECT_TRUE(seen.insert(id.Get()).second);
            EXPECT_TRUE(CMediaIdTable::Of(EMediaIdKind::WBSession).IsLive(id.Get()));
        }
    }
    for (std::uint32_t id : seen)
        EXPECT_FALSE(CMediaIdTable::Of(EMediaIdKind::WBSession).IsLive(id));
    // Random, not counted: neighbouring draws are not neighbouring numbers.
    int adjacent = 0;
    std::uint32_t previous = 0;
    for (std::uint32_t id : seen) {
        if (id - previous == 1)
            ++adjacent;
        previous = id;
    }
    EXPECT_LT(adjacent, 5);
}

}  // namespace
