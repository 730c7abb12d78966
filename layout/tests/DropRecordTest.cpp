// The "DropVideoData" record and what a cell does with a dropped one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TMCellRegistry.h"
#include "TMFakes.h"
#include "VideoDropRecord.h"

namespace {
using Names = std::vector<std::string>;

TEST(VideoDropRecord, FiveBytesLeastSignificantFirst)
{
    // All four bytes of the number differ, so any mix-up in their order shows.
    const CVideoDropRecord rec{DROP_VIDEO_FRIEND, 0x12345678u};
    const auto bytes = rec.Encode();
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 5>{2, 0x78, 0x56, 0x34, 0x12}));
    const auto back = CVideoDropRecord::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, 2);
    EXPECT_EQ(back->value, 0x12345678u);
    // Four bytes is the longest length still refused; the null case passes a valid size so that
    // only the pointer can cause the refusal.
    EXPECT_FALSE(CVideoDropRecord::Decode(bytes.data(), 4));
    EXPECT_FALSE(CVideoDropRecord::Decode(nullptr, 5));
}

// Each test starts with video, board and player alone in cells 1, 2 and 3 of one manager. The
// fourth child, video2, starts in no cell.
class DropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mgr = std::make_unique<TestManager>(host, TM_GRID_3X3);
        mgr->MoveWindow(0, 0, 300, 300);
        mgr->AttachWnd(&video, 1);
        mgr->AttachWnd(&board, 2);
        mgr->AttachWnd(&player, 3);
    }
    // Runs while every member is still alive. Members are then destroyed in reverse order: the
    // children first, then the manager, then the host.
    void TearDown() override
    {
        for (FakeChild* c : {&video, &board, &player, &video2})
            c->ReleaseConnections();
    }
    static std::array<std::uint8_t, 5> Record(std::uint8_t kind, std::uint32_t value)
    {
        return CVideoDropRecord{kind, value}.Encode();
    }
    // Takes the bytes straight to the target cell's handler, so no real drag is needed.
    DropResult Drop(std::uint32_t target, const std::array<std::uint8_t, 5>& rec)
    {
        return mgr->Cell(target)->OnDropRecord(rec.data(), rec.size());
    }

    RecordingHost host;
    std::unique_ptr<TestManager> mgr;
    FakeChild video{"video", TM_WND_VIDEO_REMOTE};
    FakeChild board{"board", TM_WND_WHITEBOARD};
    FakeChild player{"player", TM_WND_LIVE_PLAYER};
    FakeChild video2{"video2", TM_WND_VIDEO};
};

TEST_F(DropTest, DragRecordNamesTheSourceCellById)
{
    CTMCell* cell = mgr->Cell(1);
    const CVideoDropRecord rec = cell->MakeDragRecord();
    EXPECT_EQ(rec.kind, DROP_VIDEO_CELL);
    // The id must lead back to the same live cell through the registry, and the neighbouring cell
    // must have a different one.
    EXPECT_EQ(CTMCellRegistry::Find(rec.value), cell);
    EXPECT_NE(mgr->Cell(2)->GetCellId(), rec.value);
}

TEST_F(DropTest, DropSwapsVideoWindowsAndPlayers)
{
    // Cells 1 and 3 trade their children, so the second drop below finds video in cell 3, not
    // player.
    EXPECT_EQ(Drop(3, mgr->Cell(1)->MakeDragRecord().Encode()), DropResult::Swapped);
    EXPECT_EQ(mgr->Names(3), Names{"video"});
    EXPECT_EQ(mgr->Names(1), Names{"player"});
    // A whiteboard's cell dropped on a video window's: only the video window
    // moves, into the source cell.
    EXPECT_EQ(Drop(3, mgr->Cell(2)->MakeDragRecord().Encode()), DropResult::Swapped);
    EXPECT_EQ(mgr->Names(2), (Names{"board", "video"}));
    EXPECT_TRUE(mgr->Names(3).empty());
}

TEST_F(DropTest, RecordsThatNameNothingHereAreIgnored)
{
    // The manager is local to the lambda and is gone when it returns, so the id outlives the cell
    // it named.
    const std::uint32_t closed = [] {
        RecordingHost h;
        TestManager m(h, TM_GRID_1X1);
        m.MoveWindow(0, 0, 10, 10);
        return m.Cell(0)->GetCellId();
    }();
    // A second live manager in the same process: its cell ids belong to living cells, yet a drop
    // must not move children between managers.
    RecordingHost otherHost;
    TestManager other(otherHost, TM_GRID_2X2);
    other.MoveWindow(0, 0, 100, 100);
    other.AttachWnd(&video2, 0);

    struct Row {
        std::array<std::uint8_t, 5> rec;
        DropResult result;
        const char* note;
    };
    // The rows with kinds 7 and 0 carry the id of cell 1, which would be a good source, so the
    // kind alone makes them ignored. The friend row is accepted but, as the checks at the end
    // show, moves no window.
    const Row rows[] = {
        {Record(DROP_VIDEO_CELL, closed), DropResult::Ignored, "a cell that has closed"},
        {Record(DROP_VIDEO_CELL, 0xDEADBEEFu), DropResult::Ignored, "an id from another process"},
        {Record(DROP_VIDEO_CELL, other.Cell(0)->GetCellId()), DropResult::Ignored, "a cell of another manager"},
        {mgr->Cell(3)->MakeDragRecord().Encode(), DropResult::Ignored, "the target cell itself"},
        {Record(7, mgr->Cell(1)->GetCellId()), DropResult::Ignored, "an unknown kind"},
        {Record(0, mgr->Cell(1)->GetCellId()), DropResult::Ignored, "kind 0"},
        {Record(DROP_VIDEO_FRIEND, 10001), DropResult::FriendAccepted, "a friend from the friends tree"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Drop(3, r.rec), r.result) << r.note;
    // This record would cause a swap at its full five bytes; only the length of 4 passed below
    // makes it ignored.
    const auto rec = mgr->Cell(1)->MakeDragRecord().Encode();
    EXPECT_EQ(mgr->Cell(3)->OnDropRecord(rec.data(), 4), DropResult::Ignored) << "a short record";

    // No drop above, accepted or ignored, may have changed either layout.
    EXPECT_EQ(mgr->Names(1), Names{"video"});
    EXPECT_EQ(mgr->Names(3), Names{"player"});
    EXPECT_EQ(other.Names(0), Names{"video2"});
    // The second manager and its host end with this test body, before TearDown runs, while video2
    // belongs to the fixture and lives longer. It therefore lets go here, and TearDown makes the
    // same call on it again.
    video2.ReleaseConnections();
}

}  // namespace
