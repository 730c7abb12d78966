// The stream parser and the send queue, on bytes given by the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BufferPool.h"
#include "Frame.h"
#include "nettest/WireRecords.h"

using kvnet::internal::CBufferPool;
using kvnet::internal::CDataBuffer;
using kvnet::internal::CFrame;
using nettest::Be32;
using nettest::FrameRecord;
using nettest::HandshakeRecord;

namespace {

// Records what the parser delivers as text: "V<type>:<data>" and "F:<data>".
class CRecordingFrame : public CFrame {
public:
    // The default cap of 64u << 20 is 67108864 bytes, far above the payloads used here, so just
    // the cap test passes its own.
    explicit CRecordingFrame(std::uint32_t cap = 64u << 20) : CFrame(cap) {}
    bool OnValidate(std::uint32_t type, const void* data, int len) override
    {
        events.push_back("V" + std::to_string(type) + ":" +
                         std::string(static_cast<const char*>(data), static_cast<std::size_t>(len)));
        return acceptValidation;
    }
    bool OnReceivedFrame(const char* data, int len) override
    {
        events.push_back("F:" + std::string(data, static_cast<std::size_t>(len)));
        // Frames are numbered from 1, so the default refuseFrameNumber of 0 refuses none. The
        // event is recorded before the answer, which is why a refused frame still shows up in
        // events.
        return ++frames != refuseFrameNumber;
    }
    bool Feed(const std::string& bytes) { return OnReceivedData(bytes.data(), static_cast<int>(bytes.size())); }

    std::vector<std::string> events;
    bool acceptValidation = true;
    int frames = 0;
    int refuseFrameNumber = 0;
};

using Events = std::vector<std::string>;

// reads and after need the same length, since the test uses one index for both.
struct SplitCase {
    const char* name;
    std::vector<std::string> reads;  // each element one OnReceivedData call
    std::vector<Events> after;       // events after each read, cumulative
};

std::vector<SplitCase> SplitCases()
{
    const std::string v = HandshakeRecord(7, "hello");
    const std::string f1 = FrameRecord("abc");
    const std::string f2 = FrameRecord("defgh");
    const std::string big = FrameRecord(std::string(3000, 'x'));
    // FrameRecord("abc") is a 4-byte length and 3 data bytes. In the three-read case the first
    // read ends after two length bytes, the second brings the other two and 'a', and the third
    // brings "bc" and three bytes of the next length. In the byte case the 8-byte validation
    // header is complete after the third read (1 + 6 + 1), but the record is delivered once
    // "hello" has arrived.
    return {
        {"validation and two frames in one read", {v + f1 + f2}, {{"V7:hello", "F:abc", "F:defgh"}}},
        {"frame split over three reads",
         {v + f1.substr(0, 2), f1.substr(2, 3), f1.substr(5) + f2.substr(0, 3)},
         {{"V7:hello"}, {"V7:hello"}, {"V7:hello", "F:abc"}}},
        {"header split byte by byte",
         {v.substr(0, 1), v.substr(1, 6), v.substr(7, 1), v.substr(8)},
         {{}, {}, {}, {"V7:hello"}}},
        {"empty frame delivered with length 0", {v + Be32(0)}, {{"V7:hello", "F:"}}},
        {"empty validation record", {HandshakeRecord(0, "") + f1}, {{"V0:", "F:abc"}}},
        {"frame larger than the first buffer",
         {v + big.substr(0, 100), big.substr(100)},
         {{"V7:hello"}, {"V7:hello", "F:" + std::string(3000, 'x')}}},
    };
}

TEST(FrameTest, DeliversRecordsAsTheirLastByteArrives)
{
    for (const auto& c : SplitCases()) {
        SCOPED_TRACE(c.name);
        CRecordingFrame frame;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            ASSERT_TRUE(frame.Feed(c.reads[i]));
            // Comparing the whole list after each read catches a record that comes too early as
            // well as one that comes late or twice.
            EXPECT_EQ(frame.events, c.after[i]) << "after read " << i;
        }
    }
}

TEST(FrameTest, AnyChunkingGivesTheSameRecords)
{
    std::string stream = HandshakeRecord(0x01020304u, "id");
    // 0x01020304 is 16909060 in decimal. Its four different bytes make a wrong byte order visible.
    Events expected = {"V16909060:id"};
    for (int i = 0; i < 50; ++i) {
        // Lengths run 0, 37, 74 and so on and wrap at 700: i = 18 gives 666 and i = 19 gives 3.
        // The mix has an empty frame, frames of a few bytes and frames of several hundred.
        std::string payload(static_cast<std::size_t>(i * 37 % 700), static_cast<char>('a' + i % 26));
        stream += FrameRecord(payload);
        expected.push_back("F:" + payload);
    }
    // A chunk of 1 cuts at every possible place, while 100000 exceeds the whole stream and so
    // feeds it in one read. The odd sizes make cuts fall at changing places in headers and data.
    for (std::size_t chunk : {1u, 3u, 8u, 100u, 1023u, 100000u}) {
        SCOPED_TRACE(chunk);
        CRecordingFrame frame;
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk)
            ASSERT_TRUE(frame.Feed(stream.substr(pos, chunk)));
        EXPECT_EQ(frame.events, expected);
    }
}

TEST(FrameTest, RefusedValidationDeliversNoFrameEvenIfBuffered)
{
    CRecordingFrame frame;
    frame.acceptValidation = false;
    // Both records come in one read, so the frame is already in memory when validation is refused
    // and the parser has to stop by itself.
    EXPECT_FALSE(frame.Feed(HandshakeRecord(1, "x") + FrameRecord("never")));
    EXPECT_EQ(frame.events, (Events{"V1:x"}));
}

TEST(FrameTest, RefusedFrameStopsTheRead)
{
    CRecordingFrame frame;
    frame.refuseFrameNumber = 1;
    EXPECT_FALSE(frame.Feed(HandshakeRecord(1, "") + FrameRecord("a") + FrameRecord("b")));
    EXPECT_EQ(frame.events, (Events{"V1:", "F:a"}));
}

TEST(FrameTest, LengthsAboveTheCapCloseBeforeAllocating)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const std::string v = HandshakeRecord(1, "");
    // A length of 1024 equals the cap and is accepted although just three data bytes follow. 1025
    // is refused from the length alone, with no data sent. The values near 2^32 guard against
    // wrap-around: 0xFFFFFFFC plus an 8-byte header is 4 in 32-bit arithmetic, which a check on
    // the sum would let through.
    const std::vector<Case> cases = {
        {"frame at the cap waits", v + Be32(1024) + "abc", true},
        {"frame one above the cap", v + Be32(1025), false},
        {"frame length near 2^32", v + Be32(0xFFFFFFF0u), false},
        {"frame length 2^32-1", v + Be32(0xFFFFFFFFu), false},
        {"validation length above the cap", Be32(1) + Be32(5000), false},
        {"validation length near 2^32", Be32(1) + Be32(0xFFFFFFFCu) + "abcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingFrame frame(1024);
        EXPECT_EQ(frame.Feed(c.bytes), c.ok);
    }
}

TEST(FrameTest, EmptyOrNullReadIsRefused)
{
    CRecordingFrame frame;
    EXPECT_FALSE(frame.OnReceivedData(nullptr, 5));
    EXPECT_FALSE(frame.OnReceivedData("x", 0));
}

TEST(FrameTest, ResetAwaitsAValidationRecordAgain)
{
    CRecordingFrame frame;
    ASSERT_TRUE(frame.Feed(HandshakeRecord(1, "a") + "\0\0"));
    // Without the reset the second record would be read as a frame, and its type 2 would be taken
    // for a frame length.
    frame.Reset();
    ASSERT_TRUE(frame.Feed(HandshakeRecord(2, "b")));
    EXPECT_EQ(frame.events, (Events{"V1:a", "V2:b"}));
}

// Shows what is still to be sent, which shrinks as Consume moves the cursor.
std::string Pending(const CDataBuffer& block)
{
    return std::string(block.GetData(), static_cast<std::size_t>(block.GetLen()));
}

TEST(SendQueueTest, RawBlocksAreUnchangedAndFramesGetALengthPrefix)
{
    CDataBuffer raw;
    ASSERT_TRUE(raw.StoreData("0123456789AB", 12));
    EXPECT_EQ(Pending(raw), "0123456789AB");
    CDataBuffer frame;
    ASSERT_TRUE(frame.StoreFrame("0123456789AB", 12));
    // The size of 16 (4 + 12) is given because the literal begins with zero bytes and would
    // otherwise make an empty string. It is split after \x0C so that the digits that follow do not
    // become part of the hex escape.
    EXPECT_EQ(Pending(frame), std::string("\0\0\0\x0C"
                                          "0123456789AB",
                                          16));
}

TEST(SendQueueTest, ConsumeAdvancesTheCursorOfAShortWrite)
{
    CDataBuffer block;
    ASSERT_TRUE(block.StoreData("abcdef", 6));
    EXPECT_TRUE(block.Consume(2));
    EXPECT_EQ(Pending(block), "cdef");
    // Four bytes are left, so consuming five is refused and the cursor stays where it was.
    EXPECT_FALSE(block.Consume(5));
    EXPECT_EQ(Pending(block), "cdef");
    EXPECT_TRUE(block.Consume(4));
    EXPECT_EQ(block.GetLen(), 0);
    // Storing again starts from the beginning of the reused block.
    ASSERT_TRUE(block.StoreData("xy", 2));
    EXPECT_EQ(Pending(block), "xy");
}

TEST(SendQueueTest, NothingIsStoredForNullOrEmptyData)
{
    CDataBuffer block;
    EXPECT_FALSE(block.StoreData(nullptr, 3));
    EXPECT_FALSE(block.StoreData("a", 0));
    EXPECT_FALSE(block.StoreFrame(nullptr, 3));
    EXPECT_FALSE(block.StoreFrame("a", -1));
    CBufferPool pool;
    EXPECT_FALSE(pool.PutData(nullptr, 4, true));
    EXPECT_FALSE(pool.PutData("a", 0, false));
    EXPECT_EQ(pool.GetCount(), 0);
}

TEST(SendQueueTest, BlocksLeaveInTheOrderTheyCame)
{
    CBufferPool pool;
    EXPECT_EQ(pool.GetDataBuffer(), nullptr);
    ASSERT_TRUE(pool.PutData("one", 3, true));
    ASSERT_TRUE(pool.PutData("two", 3, false));
    ASSERT_TRUE(pool.PutData("three", 5, true));
    EXPECT_EQ(pool.GetCount(), 3);
    // "two" was queued with raw false and comes out with its length prefix, while the raw blocks
    // on either side come out unchanged.
    for (const std::string& expected : {std::string("one"), FrameRecord("two"), std::string("three")}) {
        // The caller owns a block taken from the pool, hence the unique_ptr.
        std::unique_ptr<CDataBuffer> block(pool.GetDataBuffer());
        ASSERT_TRUE(block);
        EXPECT_EQ(Pending(*block), expected);
    }
    ASSERT_TRUE(pool.PutData("x", 1, true));
    pool.Flush();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetDataBuffer(), nullptr);
}

}  // namespace
