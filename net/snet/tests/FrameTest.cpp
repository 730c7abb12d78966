/*
 * Checks the framing of CFrame without any socket: a frame on the wire is a 4-byte big-endian
 * length followed by the payload. CTestFrame stands in for the transport, collecting sent bytes in
 * wire and completed frames in frames, and its allowance list decides how much each SendData call
 * takes. The send tests cover partial writes, failures and a header sent ahead; the receive tests
 * feed split or joined arrivals and lengths around the cap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SNetTestUtil.h"
#include "snet/Frame.h"

namespace {

// A frame over a transport that takes only as many bytes per call as the
// test allows, and records the frames it is given.
class CTestFrame : public CFrame {
public:
    std::string wire;
    std::vector<int> allowance;  // per SendData call; -1: fail; empty: take all
    std::vector<std::string> frames;

protected:
    int SendData(const char* data, int len) override
    {
        int take = len;
        // Each call uses up one entry, and once the list is empty everything is taken. With {2, 0}
        // the first call takes two bytes, the second none and the third all it is offered.
        if (!allowance.empty()) {
            take = allowance.front();
            allowance.erase(allowance.begin());
            if (take < 0)
                return -1;
            take = std::min(take, len);
        }
        wire.append(data, static_cast<std::size_t>(take));
        return take;
    }
    void OnReceivedFrame(const char* data, int len) override
    {
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
};

TEST(FrameSend, WholeFrameOnAWillingSocket)
{
    CTestFrame f;
    EXPECT_EQ(f.SendFrame("ABC", 3), 1);
    // The length is given explicitly because the text starts with zero bytes, which would end a
    // plain C string. The literal is split so that "ABC" is not read as more hex digits of \x03.
    EXPECT_EQ(f.wire, std::string("\x00\x00\x00\x03" "ABC", 7));
    EXPECT_FALSE(f.HasSendFrameData());
}

TEST(FrameSend, SocketTakingTwoLengthBytesThenFlush)
{
    CTestFrame f;
    // Two of the four length bytes go out, then the 0 stops the sending. SendFrame returns 0 for a
    // frame it has accepted but not fully sent.
    f.allowance = {2, 0};
    EXPECT_EQ(f.SendFrame("ABC", 3), 0);
    EXPECT_TRUE(f.HasSendFrameData());
    EXPECT_EQ(f.wire, std::string("\x00\x00", 2));
    // Null data with length 0 adds no frame and only sends what was kept. The allowance is used up
    // by now, so the rest goes out and the result is 1.
    EXPECT_EQ(f.SendFrame(nullptr, 0), 1);
    EXPECT_EQ(f.wire, std::string("\x00\x00\x00\x03" "ABC", 7));
    EXPECT_FALSE(f.HasSendFrameData());
}

TEST(FrameSend, PartialPayloadIsKeptAndNewDataRefusedUntilFlushed)
{
    CTestFrame f;
    const std::string payload(5000, 'p');
    // The length takes the first entry, 1000 payload bytes the second, and the 0 ends the attempt:
    // 1004 bytes are on the wire and 4000 are kept.
    f.allowance = {4, 1000, 0};
    EXPECT_EQ(f.SendFrame(payload.data(), static_cast<int>(payload.size())), 0);
    EXPECT_TRUE(f.HasSendFrameData());
    // New data while the rest cannot go: nothing of it is taken.
    f.allowance = {0};
    // The result 0 alone does not tell whether the frame was kept or refused. Here it was refused,
    // so the caller has to offer "new" again, as is done after the flush.
    EXPECT_EQ(f.SendFrame("new", 3), 0);
    EXPECT_EQ(f.wire.size(), 1004u);
    EXPECT_EQ(f.SendFrame(nullptr, 0), 1);
    EXPECT_EQ(f.wire, FrameRecord(payload));
    EXPECT_EQ(f.SendFrame("new", 3), 1);
    EXPECT_EQ(f.wire, FrameRecord(payload) + FrameRecord("new"));
}

TEST(FrameSend, TransportFailureIsReported)
{
    CTestFrame f;
    // The length goes out and the payload fails. The result is -1 and nothing is kept for a later
    // flush.
    f.allowance = {4, -1};
    EXPECT_EQ(f.SendFrame("ABC", 3), -1);
    EXPECT_FALSE(f.HasSendFrameData());
    CTestFrame g;
    g.allowance = {-1};
    EXPECT_LT(g.SendFrame("ABC", 3), 0);
}

TEST(FrameSend, HeaderGoesFirstAndShortHeadersFit)
{
    struct Row {
        std::string header;
    };
    // The rows include headers shorter than a frame's own 4 length bytes, since a header of any
    // size must go out whole before the first frame.
    const Row rows[] = {{std::string("\x00\x00\x00\x07\x00\x00\x00\x00", 8)}, {"ab"}, {"x"}, {"abcd"}};
    for (const Row& r : rows) {
        CTestFrame f;
        ASSERT_TRUE(f.SendHeader(r.header.data(), static_cast<int>(r.header.size())));
        // The header is held back as pending data and leaves with the next SendFrame, raw and
        // without a length of its own.
        EXPECT_TRUE(f.HasSendFrameData());
        EXPECT_EQ(f.SendFrame("Z", 1), 1);
        EXPECT_EQ(f.wire, r.header + FrameRecord("Z")) << r.header.size();
        // A second frame shows that the header is sent once and not before each frame.
        EXPECT_EQ(f.SendFrame("Q", 1), 1);
        EXPECT_EQ(f.wire, r.header + FrameRecord("Z") + FrameRecord("Q"));
    }
    CTestFrame none;
    // A null pointer or a length of 0 counts as no header: the call succeeds and leaves nothing
    // pending.
    EXPECT_TRUE(none.SendHeader(nullptr, 5));
    EXPECT_TRUE(none.SendHeader("x", 0));
    EXPECT_FALSE(none.HasSendFrameData());
}

TEST(FrameReceive, ArrivalsTable)
{
    struct Row {
        const char* note;
        std::vector<std::string> arrivals;
        // Cumulative: each entry lists all frames received up to and including that arrival, not
        // just the new ones.
        std::vector<std::vector<std::string>> framesAfterEach;
    };
    // Only the length field of a frame of two bytes; the rows add the payload "A" and "B" in
    // separate arrivals.
    const std::string ab = std::string("\x00\x00\x00\x02", 4);
    const std::string empty = std::string("\x00\x00\x00\x00", 4);
    const Row rows[] = {
        {"split over two arrivals, then an empty frame",
         {ab + "A", "B" + empty},
         {{}, {"AB", ""}}},
        {"partial header", {std::string("\x00\x00", 2), std::string("\x00\x01", 2) + "Q"}, {{}, {"Q"}}},
        {"many frames in one arrival",
         {FrameRecord("one") + FrameRecord("two") + FrameRecord("") + FrameRecord("four") + "\x00"},
         {{"one", "two", "", "four"}}},
        {"one frame over many arrivals",
         {std::string("\x00", 1), std::string("\x00", 1), std::string("\x00", 1), "\x05", "h", "el", "lo"},
         {{}, {}, {}, {}, {}, {}, {"hello"}}},
    };
    for (const Row& r : rows) {
        CTestFrame f;
        for (std::size_t i = 0; i < r.arrivals.size(); ++i) {
            EXPECT_TRUE(f.OnReceivedData(r.arrivals[i].data(), static_cast<int>(r.arrivals[i].size())));
            EXPECT_EQ(f.frames, r.framesAfterEach[i]) << r.note << " after arrival " << i;
        }
    }
}

TEST(FrameReceive, LengthAboveTheCapIsRefusedNotAllocated)
{
    struct Row {
        std::uint32_t cap;
        std::uint32_t length;
        bool accepted;
    };
    // The cap itself is allowed: with a cap of 1000, a length of 1000 passes and 1001 is refused.
    // Lengths near the top of the 32-bit range must not turn negative or wrap and slip through.
    const Row rows[] = {
        {CFrame::kDefaultMaxFrameLength, 0xFFFFFFF0u, false},
        {CFrame::kDefaultMaxFrameLength, 0xFFFFFFFFu, false},
        {CFrame::kDefaultMaxFrameLength, CFrame::kDefaultMaxFrameLength + 1, false},
        {CFrame::kDefaultMaxFrameLength, CFrame::kDefaultMaxFrameLength, true},
        {1000, 1001, false},
        {1000, 1000, true},
    };
    for (const Row& r : rows) {
        CTestFrame f;
        f.SetMaxFrameLength(r.cap);
        // Two payload bytes are too few to complete any of the frames, so the result depends on
        // the length alone and frames stays empty in the accepted rows too.
        const std::string head = Be32(r.length) + "xy";
        EXPECT_EQ(f.OnReceivedData(head.data(), static_cast<int>(head.size())), r.accepted) << r.length;
        EXPECT_TRUE(f.frames.empty());
    }
}

TEST(FrameReceive, NothingForNullOrEmpty)
{
    CTestFrame f;
    EXPECT_TRUE(f.OnReceivedData(nullptr, 10));
    EXPECT_TRUE(f.OnReceivedData("x", 0));
    EXPECT_TRUE(f.frames.empty());
}

}  // namespace
