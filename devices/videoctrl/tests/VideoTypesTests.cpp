/*
 * Checks the video size, frame-rate and quality tables and the byte layout of a video frame's head
 * against expected values written out by hand. The table tests also feed numbers outside the
 * enums, to pin down what a refused or unknown choice does. The head tests check writing alone,
 * reading alone, then a write read back, and last the lost-frame count taken from two sequence
 * numbers. Each test builds its own buffers, so they can run in any order.
 */
#include "interfaces/VideoTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The type is a plain int so that rows can hold numbers the enum lacks, such as -1; the cast
// happens at the call. Width and height are not compared when ok is false.
struct SizeRow {
    int type;
    bool ok;
    std::uint16_t width;
    std::uint16_t height;
};

// Settings files store these numbers: 5 and 6 stay the same size.
const SizeRow kSizeRows[] = {
    {0, true, 160, 120}, {1, true, 176, 144}, {2, true, 240, 176}, {3, true, 320, 240},
    {4, true, 352, 288}, {5, true, 640, 480}, {6, true, 640, 480}, {7, false, 0, 0},
    {-1, false, 0, 0},   {1000, false, 0, 0},
};

struct RateRow {
    int type;
    bool ok;
    std::uint8_t fps;
};

// Types 2 to 5 share 15 frames a second, and 6 is the first number refused.
const RateRow kRateRows[] = {
    {0, true, 5}, {1, true, 10}, {2, true, 15}, {3, true, 15}, {4, true, 15},
    {5, true, 15}, {6, false, 0}, {-1, false, 0},
};

}  // namespace

TEST(VideoChoices, SizeTable)
{
    for (const SizeRow& row : kSizeRows) {
        SCOPED_TRACE(row.type);
        // Markers rather than zeros: a refused type must leave both outputs as they were, so type
        // 7 has to hand back 0xAAAA and 0xBBBB.
        std::uint16_t w = 0xAAAA, h = 0xBBBB;
        EXPECT_EQ(VideoSizeConvert(static_cast<KVVIDEO_SIZE_TYPE>(row.type), w, h), row.ok);
        EXPECT_EQ(w, row.ok ? row.width : 0xAAAA);
        EXPECT_EQ(h, row.ok ? row.height : 0xBBBB);
    }
}

TEST(VideoChoices, FrameRateTable)
{
    for (const RateRow& row : kRateRows) {
        SCOPED_TRACE(row.type);
        // 77 is no rate in the table, so an output left alone can be told from a written one.
        std::uint8_t fps = 77;
        EXPECT_EQ(VideoFrameRateConvert(static_cast<FRAME_RATE_TYPE>(row.type), fps), row.ok);
        EXPECT_EQ(fps, row.ok ? row.fps : 77);
    }
}

TEST(VideoChoices, QualityTables)
{
    // Indexed by quality number. The two scales run in opposite directions: from quality 0 to 5
    // the WMV9 setting climbs from 65 to 90 while the card's quantiser drops from 22 to 12.
    const int wmv9[] = {65, 70, 75, 80, 85, 90};
    const int card[] = {22, 20, 18, 16, 14, 12};
    for (int q = 0; q <= 5; ++q) {
        EXPECT_EQ(WMV9QualitySetting(static_cast<KVVIDEO_QUALITY_TYPE>(q)), wmv9[q]);
        EXPECT_EQ(CardQuantiser(static_cast<KVVIDEO_QUALITY_TYPE>(q)), card[q]);
    }
    // Numbers outside 0 to 5 get the values of quality 3, which are 80 and 16.
    for (int q : {-1, 6, 99}) {
        EXPECT_EQ(WMV9QualitySetting(static_cast<KVVIDEO_QUALITY_TYPE>(q)), 80);
        EXPECT_EQ(CardQuantiser(static_cast<KVVIDEO_QUALITY_TYPE>(q)), 16);
    }
}

TEST(VideoFrameHead, WrittenBytes)
{
    struct Row {
        const char* what;
        VIDEO_FRAME_HEAD head;
        Bytes bytes;
    };
    // Numbers of two bytes go high byte first: sequence 258 is 0x0102 and becomes 01 02, width 352
    // is 0x0160 and becomes 01 60. A key frame's head takes 8 bytes, any other 3.
    const Row rows[] = {
        {"key frame of a 352 x 288 H.264 stream", {true, 258, VIDEO_CODEC_H264, 352, 288},
         {0x01, 0x01, 0x02, 0x03, 0x01, 0x60, 0x01, 0x20}},
        {"the next frame carries only flag and sequence", {false, 259, VIDEO_CODEC_H264, 352, 288},
         {0x00, 0x01, 0x03}},
        {"sequence and size at their limits", {true, 65535, VIDEO_CODEC_WMV9, 65535, 1},
         {0x01, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x01}},
        {"capture card frames carry sequence 0", {true, 0, VIDEO_CODEC_CARD, 704, 576},
         {0x01, 0x00, 0x00, 0x04, 0x02, 0xC0, 0x02, 0x40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Longer than the longest head, so that out[n] exists and still holds 0xEE unless the
        // writer ran past its end.
        Bytes out(16, 0xEE);
        const std::size_t n = WriteVideoFrameHead(row.head, out.data(), out.size());
        ASSERT_EQ(n, row.bytes.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), row.bytes);
        EXPECT_EQ(out[n], 0xEE);

        // A buffer one byte short gets nothing.
        Bytes small(row.bytes.size() - 1, 0xEE);
        EXPECT_EQ(WriteVideoFrameHead(row.head, small.data(), small.size()), 0u);
        // The size has to be checked before the first byte is stored; a partly written head would
        // show up here.
        EXPECT_EQ(small, Bytes(row.bytes.size() - 1, 0xEE));
    }
}

TEST(VideoFrameHead, ReadFrames)
{
    struct Row {
        const char* what;
        Bytes frame;
        bool accepted;
        bool key;
        bool hasFormat;
        std::uint16_t sequence;
        std::uint8_t codec;
        std::uint16_t width;
        std::uint16_t height;
        // Zero can stand for no picture because a picture starts at 3 or 8, behind the head.
        std::size_t pictureOffset;  // 0: no picture
    };
    const Row rows[] = {
        {"key frame, picture at 8", {0x01, 0x01, 0x02, 0x03, 0x01, 0x60, 0x01, 0x20, 0xAB, 0xCD}, true, true, true,
         258, 3, 352, 288, 8},
        {"non-key frame, picture at 3", {0x00, 0x01, 0x03, 0x11, 0x22}, true, false, false, 259, 0, 0, 0, 3},
        {"flag 2 is a key frame", {0x02, 0x00, 0x07, 0x01, 0x00, 0xB0, 0x00, 0x90, 0x55}, true, true, true, 7, 1,
         176, 144, 8},
        {"an 8-byte key frame carries no picture", {0x01, 0x00, 0x01, 0x03, 0x01, 0x60, 0x01, 0x20}, true, true,
         true, 1, 3, 352, 288, 0},
        {"a key frame cut inside its header has no format", {0x01, 0x00, 0x01, 0x03, 0x01}, true, true, false, 1, 0,
         0, 0, 0},
        {"4 bytes: one picture byte", {0x00, 0x12, 0x34, 0x99}, true, false, false, 0x1234, 0, 0, 0, 3},
        {"3 bytes are ignored", {0x00, 0x01, 0x03}, false, false, false, 0, 0, 0, 0, 0},
        {"so is 1 byte", {0x01}, false, false, false, 0, 0, 0, 0, 0},
        {"and nothing", {}, false, false, false, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VideoFrameView view;
        // A value found in no row, so that a refused frame can be seen to leave the caller's
        // sequence alone.
        view.head.sequence = 4242;
        const bool ok = ReadVideoFrame(row.frame.data(), row.frame.size(), view);
        ASSERT_EQ(ok, row.accepted);
        if (!ok) {
            EXPECT_EQ(view.head.sequence, 4242);
            continue;
        }
        EXPECT_EQ(view.head.keyFrame, row.key);
        EXPECT_EQ(view.hasFormat, row.hasFormat);
        EXPECT_EQ(view.head.sequence, row.sequence);
        EXPECT_EQ(view.head.codec, row.codec);
        EXPECT_EQ(view.head.width, row.width);
        EXPECT_EQ(view.head.height, row.height);
        if (row.pictureOffset) {
            // The view points into the frame instead of holding a copy, so the frame's bytes must
            // outlive it.
            EXPECT_EQ(view.picture, row.frame.data() + row.pictureOffset);
            EXPECT_EQ(view.pictureLength, row.frame.size() - row.pictureOffset);
        } else {
            // When the head uses up the whole frame the pointer is null, not one past the end.
            EXPECT_EQ(view.picture, nullptr);
            EXPECT_EQ(view.pictureLength, 0u);
        }
    }
    VideoFrameView view;
    // A null frame is refused even when the length given would be long enough.
    EXPECT_FALSE(ReadVideoFrame(nullptr, 20, view));
}

TEST(VideoFrameHead, WrittenHeadReadsBack)
{
    for (bool key : {false, true}) {
        const VIDEO_FRAME_HEAD head{key, 0xBEEF, VIDEO_CODEC_XVID, 640, 480};
        // The 12 bytes leave a picture of 4 behind a key frame's head and of 9 behind the short
        // one.
        Bytes frame(12, 0x5A);
        ASSERT_EQ(WriteVideoFrameHead(head, frame.data(), frame.size()), VideoFrameHeadSize(key));
        VideoFrameView view;
        ASSERT_TRUE(ReadVideoFrame(frame.data(), frame.size(), view));
        EXPECT_EQ(view.head.keyFrame, key);
        EXPECT_EQ(view.head.sequence, 0xBEEF);
        EXPECT_EQ(view.pictureLength, frame.size() - VideoFrameHeadSize(key));
        // Codec and size travel in key frames only, so there is nothing to compare for the others.
        if (key) {
            EXPECT_EQ(view.head.codec, VIDEO_CODEC_XVID);
            EXPECT_EQ(view.head.width, 640);
            EXPECT_EQ(view.head.height, 480);
        }
    }
}

TEST(VideoFrameHead, LostFrameCount)
{
    struct Row {
        std::uint16_t previous;
        std::uint16_t current;
        std::uint32_t lost;
    };
    // The count is current - previous - 1 if current is the larger and previous is not 0: 10 to 14
    // gives 3. The comparison is plain, without wrap-around, so 1 to 65535 counts 65533 lost.
    const Row rows[] = {
        {0, 5, 0},        // no earlier frame to count from
        {10, 14, 3},      //
        {14, 2, 0},       // restarted or reordered: nothing counted
        {10, 11, 0},      // consecutive
        {7, 7, 0},        // repeated
        {65535, 0, 0},    // wrap
        {1, 65535, 65533},
        {0, 0, 0},        // capture cards send 0 throughout
    };
    for (const Row& row : rows)
        EXPECT_EQ(VideoLostFrames(row.previous, row.current), row.lost) << row.previous << " -> " << row.current;
}
