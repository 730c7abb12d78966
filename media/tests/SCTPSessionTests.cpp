// The reliable session: frames across impaired links, the resend schedule on
// the test clock, the acknowledgements a receiver gives for each arrival, the
// sender's window, frame cutting, and a hostile peer against the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/TestClock.h"
#include "media/MediaDrops.h"
#include "media/SCTPPacket.h"
#include "SessionLink.h"

namespace {

// The reliable session is driven in two ways. CSessionLink joins two live ends across a seeded,
// lossy link and compares the frames that come out with those that went in. CRecordingEnd stands
// alone: it is fed packets built by DataPacket and Ack, and keeps what it transmits for
// inspection. Data leaves in DoSendData passes and resends follow the test clock, so while the
// clock stands still nothing is resent; acknowledgements leave from within the receiving call.
// Frame contents come from a seed, so a failure repeats with the same bytes.
std::string Frame(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A data packet as a peer would send it.
std::string DataPacket(std::uint16_t sequence, bool begin, bool end, const std::string& chunk)
{
    // The header starts as zeros, so the version, flag, key and window fields not set below stay
    // 0. The setters write through p into bytes, which is why the chunk is appended only after
    // them.
    std::string bytes(CSCTPPacket::kHeaderSize, '\0');
    CSCTPPacket p(bytes.data(), static_cast<int>(bytes.size()));
    p.SetSequence(sequence);
    p.SetCommand(CSCTPPacket::kCommandData);
    p.SetBegin(begin);
    p.SetEnd(end);
    return bytes + chunk;
}

// An acknowledgement as a peer would send it: a bare header without payload. With the flag set it
// covers everything up to sequence; without it, just that one packet.
std::string Ack(bool flag, std::uint16_t sequence, std::uint8_t window)
{
    std::string bytes(CSCTPPacket::kHeaderSize, '\0');
    CSCTPPacket p(bytes.data(), static_cast<int>(bytes.size()));
    p.SetSequence(sequence);
    p.SetCommand(CSCTPPacket::kCommandAck);
    p.SetFlag(flag);
    p.SetWindowSize(window);
    return bytes;
}

// One session whose packets the test reads instead of a peer.
class CRecordingEnd : public CLinkEnd {
public:
    // One transmitted packet and the time it left. View reads from bytes, so the entry has to stay
    // alive while the view is in use.
    struct Sent {
        std::uint32_t at;
        std::string bytes;
        CSCTPPacket View() const { return CSCTPPacket(bytes.data(), static_cast<int>(bytes.size())); }
    };
    std::vector<Sent> sent;

    // The handler captures this, so an end must not be copied or moved: the copy would record into
    // the original.
    CRecordingEnd()
    {
        // The stamp is the session's own time, which follows the test clock; the resend test can
        // therefore subtract clock.Now() from it.
        out = [this](const char* d, int n) { sent.push_back({GetTimestamp(), std::string(d, static_cast<std::size_t>(n))}); };
        Connect();
    }
    // Handled to the end before it returns: acknowledgements and completed frames can be checked
    // straight after, without a sending pass.
    void Feed(const std::string& packet) { OnReceivedPacket(packet.data(), static_cast<int>(packet.size())); }
    // Acknowledgements sent so far as "flag/sequence/window".
    std::vector<std::string> Acks() const
    {
        std::vector<std::string> acks;
        for (const Sent& s : sent) {
            const CSCTPPacket p = s.View();
            // Data packets share the list and are passed over. "0/2/31" reads as packet 2 held but
            // not yet deliverable, "1/2/31" as packet 2 delivered, both with a window of 31.
            if (p.GetCommand() == CSCTPPacket::kCommandAck)
                acks.push_back(std::to_string(p.GetFlag()) + "/" + std::to_string(p.GetSequence()) + "/" +
                               std::to_string(p.GetWindowSize()));
        }
        return acks;
    }
};

// --- frames across an impaired link ---------------------------------------

struct LinkProfile {
    const char* name;
    LinkImpairment impairment;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const LinkProfile& c, std::ostream* os) { *os << c.name; }

// The numbers are loss, duplicate, reorder, delay and jitter. "Everything" loses 10% of packets,
// doubles 10% of the rest and delays each copy 5 to 8 ms, with 1 to 8 ms more for one in five.
const LinkProfile kProfiles[] = {
    {"Clean", {}},
    {"Loss", {0.2, 0, 0, 1, 0}},
    {"Duplicates", {0, 0.3, 0, 1, 0}},
    {"Reordering", {0, 0, 0.4, 1, 2}},
    {"Delay", {0, 0, 0, 10, 5}},
    {"Everything", {0.1, 0.1, 0.2, 5, 3}},
};

class SessionOverLink : public ::testing::TestWithParam<LinkProfile> {
protected:
    CTestClock clock{1000};
};

TEST_P(SessionOverLink, EveryFrameArrivesOnceAndInOrderBothWays)
{
    CSessionLink link(clock, GetParam().impairment, 7);
    // The sizes sit on both sides of the 1040-byte chunk: 1040 fills one packet, 1041 needs two,
    // 2081 three. 100 KiB takes 99 packets, more than three full windows of 31.
    const std::vector<std::size_t> sizes = {1040, 1041, 2080, 1, 100 * 1024, 1039, 3000, 2081, 65536, 12};
    std::vector<std::string> toB, toA;
    // Thirty frames, 534690 bytes, are queued at each end before the first pass, and the queue
    // must take them all. The offset of 3 makes the two directions carry different sizes at the
    // same time.
    for (std::uint32_t i = 0; i < 3 * sizes.size(); ++i) {
        toB.push_back(Frame(sizes[i % sizes.size()], i));
        toA.push_back(Frame(sizes[(i + 3) % sizes.size()], 1000 + i));
        ASSERT_TRUE(link.a.SendFrameData(toB.back().data(), static_cast<int>(toB.back().size())));
        ASSERT_TRUE(link.b.SendFrameData(toA.back().data(), static_cast<int>(toA.back().size())));
    }
    // Frame counts alone would stop too early: the last acknowledgements may still be on the link.
    // CanSendFrameData turns true again once nothing is queued or in flight.
    ASSERT_TRUE(link.RunUntil(
        [&] { return link.b.frames.size() == toB.size() && link.a.frames.size() == toA.size() &&
                     link.a.CanSendFrameData() && link.b.CanSendFrameData(); },
        600000));
    // Comparing the whole vectors checks count, order and contents at once, so a duplicate or a
    // swapped pair fails here too.
    EXPECT_TRUE(link.b.frames == toB);
    EXPECT_TRUE(link.a.frames == toA);
    EXPECT_LE(link.maxInFlight, 31);
    // A packet is held only while an earlier one is missing, so none may remain after complete
    // delivery.
    EXPECT_EQ(link.a.GetHeldPacketCount(), 0);
    // The 100 KiB frame grew the reassembly buffer to twice what it needed,
    // no further.
    EXPECT_GE(link.b.GetReassemblyCapacity(), 100u * 1024u);
    EXPECT_LE(link.b.GetReassemblyCapacity(), 2u * 100u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SessionOverLink, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<LinkProfile>& info) { return info.param.name; });

TEST(SessionWrap, SequenceNumbersWrapWithoutABreakInDelivery)
{
    CTestClock clock(1000);
    CSessionLink link(clock, {0.02, 0.02, 0.1, 1, 1}, 3);
    // Numbers start at 0, so frame 65536 travels as number 0 again and 464 frames follow the wrap.
    // A 4-byte frame fits in one packet, which keeps frame and packet counts equal.
    constexpr std::uint32_t kFrames = 66000;  // one packet each: numbers pass 65535 -> 0
    std::uint32_t submitted = 0;
    auto submit = [&] {
        // Tops the queue up to 64 frames of 4 bytes. The pending bytes are the gate because
        // CanSendFrameData stays false while packets are in flight, which would leave the window
        // mostly idle.
        while (submitted < kFrames && link.a.GetPendingBytes() < 64 * 4) {
            const std::string f(reinterpret_cast<const char*>(&submitted), sizeof submitted);
            ASSERT_TRUE(link.a.SendFrameData(f.data(), static_cast<int>(f.size())));
            ++submitted;
        }
    };
    // The step limit turns a stalled session into a failed size check below instead of an endless
    // loop.
    for (int i = 0; i < 2000000 && link.b.frames.size() < kFrames; ++i) {
        submit();
        link.Step();
    }
    ASSERT_EQ(link.b.frames.size(), kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        std::uint32_t got = 0;
        // Each frame carries its own index, so the first lost, repeated or swapped one shows as a
        // mismatch at its position.
        std::memcpy(&got, link.b.frames[i].data(), sizeof got);
        ASSERT_EQ(got, i);
    }
}

// --- the sender ------------------------------------------------------------

TEST(SessionSender, UnansweredPacketIsResentAt0_200_600_1400_2400_3400)
{
    // The wait after each send doubles from 200 ms and stops growing at 1000 ms: 200, 400, 800,
    // 1000, 1000. Added up, these give the times in the test's name.
    CTestClock clock(50000);
    CRecordingEnd end;
    const std::uint32_t t0 = clock.Now();
    ASSERT_TRUE(end.SendFrameData("k", 1));
    end.DoSendData();
    // One pass per millisecond shows each resend at its exact time. The loop ends at 3500, before
    // the next resend would be due at 4400.
    for (int ms = 0; ms < 3500; ++ms) {
        clock.Advance(1);
        end.DoSendData();
    }
    std::vector<std::uint32_t> times;
    for (const auto& s : end.sent)
        times.push_back(s.at - t0);
    EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 200, 600, 1400, 2400, 3400}));
}

// A packet never sent goes out on its first pass, whatever the clock reads.
TEST(SessionSender, FirstTransmissionDoesNotWaitForTheClock)
{
    // At 0 and 50 the clock reads less than the first 200 ms wait, so a packet taken as last sent
    // at time 0 would be held back. 0xFFFFFFF0 is 16 ms before the 32-bit clock wraps, so there
    // the 200 ms wait ends at a reading of 184.
    for (std::uint32_t start : {0u, 50u, 0xFFFFFFF0u}) {
        CTestClock clock(start);
        CRecordingEnd end;
        ASSERT_TRUE(end.SendFrameData("k", 1));
        ASSERT_TRUE(end.DoSendData()) << start;
        ASSERT_EQ(end.sent.size(), 1u);
        clock.Advance(199);
        EXPECT_FALSE(end.DoSendData()) << start;
        clock.Advance(1);
        EXPECT_TRUE(end.DoSendData()) << start;
        EXPECT_EQ(end.sent.size(), 2u);
    }
}

// Lengths include the 12-byte header: 1052 is a full 1040-byte chunk, 13 a single byte.
struct CutCase {
    int size;
    std::vector<int> packetLengths;
    std::vector<const char*> flags;  // "B", "E", "BE" or ""
};

const CutCase kCuts[] = {
    {1, {13}, {"BE"}},
    {1040, {1052}, {"BE"}},
    {1041, {1052, 13}, {"B", "E"}},
    {2080, {1052, 1052}, {"B", "E"}},
    {2081, {1052, 1052, 13}, {"B", "", "E"}},
};

TEST(SessionSender, FramesAreCutIntoChunks)
{
    CTestClock clock;
    for (const CutCase& c : kCuts) {
        CRecordingEnd end;
        const std::string frame = Frame(static_cast<std::size_t>(c.size), 1);
        ASSERT_TRUE(end.SendFrameData(frame.data(), c.size));
        // The clock does not move, so no resend falls due and the loop ends once each chunk has
        // gone out once.
        while (end.DoSendData()) {
        }
        ASSERT_EQ(end.sent.size(), c.packetLengths.size()) << c.size;
        std::string joined;
        for (std::size_t i = 0; i < end.sent.size(); ++i) {
            const CSCTPPacket p = end.sent[i].View();
            EXPECT_EQ(p.GetPacketDataLen(), c.packetLengths[i]) << c.size;
            // A middle chunk carries neither mark, so its string is empty; a frame that fits in
            // one packet carries both.
            const std::string flags = std::string(p.GetBegin() ? "B" : "") + (p.GetEnd() ? "E" : "");
            EXPECT_EQ(flags, c.flags[i]) << c.size << " packet " << i;
            EXPECT_EQ(p.GetSequence(), i);
            EXPECT_EQ(p.GetCommand(), CSCTPPacket::kCommandData);
            EXPECT_FALSE(p.GetFlag());
            EXPECT_FALSE(p.GetKey());
            joined.append(p.GetPayload(), static_cast<std::size_t>(p.GetPayloadLen()));
        }
        // Lengths and marks could be right with the wrong bytes inside; the joined payloads must
        // give back the frame.
        EXPECT_EQ(joined, frame);
    }
}

TEST(SessionSender, NothingIsQueuedForANullOrEmptyFrame)
{
    CRecordingEnd end;
    EXPECT_FALSE(end.SendFrameData(nullptr, 10));
    EXPECT_FALSE(end.SendFrameData("x", 0));
    EXPECT_FALSE(end.SendFrameData("x", -1));
    // A refused frame leaves the session idle, as if the call had not been made.
    EXPECT_TRUE(end.CanSendFrameData());
    EXPECT_EQ(end.GetPendingBytes(), 0u);
}

TEST(SessionSender, AcknowledgementsRemoveOrMarkPacketsInFlight)
{
    CTestClock clock;
    CRecordingEnd end;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(end.SendFrameData("abc", 3));
    // Packets 0 to 5 leave once each; with the clock standing still the loop cannot pick up a
    // resend.
    while (end.DoSendData()) {
    }
    ASSERT_EQ(end.GetInFlightCount(), 6);
    EXPECT_FALSE(end.CanSendFrameData());

    // Flag 0 only marks 3; it stays in the list, and is never sent again.
    end.Feed(Ack(false, 3, 20));
    EXPECT_EQ(end.GetInFlightCount(), 6);
    // Flag 1 for 1 removes 0 and 1.
    end.Feed(Ack(true, 1, 20));
    // Left are 2, the marked 3, 4 and 5. The mark alone does not free 3, because 2 is still ahead
    // of it.
    EXPECT_EQ(end.GetInFlightCount(), 4);
    // 2 acknowledged: 3, marked, reaches the head and leaves with the next pass.
    end.Feed(Ack(true, 2, 20));
    EXPECT_EQ(end.GetInFlightCount(), 2);
    EXPECT_FALSE(end.CanSendFrameData());

    // Packet 3 was transmitted once before it was marked, so the check below may look only at what
    // is sent from here on.
    const std::size_t before = end.sent.size();
    // Longer than the longest wait of 1000 ms, so the unacknowledged 4 and 5 are due again.
    clock.Advance(5000);
    while (end.DoSendData()) {
    }
    for (std::size_t i = before; i < end.sent.size(); ++i)
        EXPECT_NE(end.sent[i].View().GetSequence(), 3);
    // An acknowledgement far beyond everything in flight removes it all.
    end.Feed(Ack(true, 300, 20));
    EXPECT_EQ(end.GetInFlightCount(), 0);
    EXPECT_TRUE(end.CanSendFrameData());
}

struct WindowCase {
    std::uint8_t advertised;  // the five bits on the wire
    std::uint32_t window;
};

TEST(SessionSender, ThePeersWindowIsClampedAndBoundsThePacketsInFlight)
{
    CTestClock clock;
    // Values under 16 are raised to 16, so a peer advertising 0 cannot stop the sender; 31 is the
    // most that five bits can carry.
    for (const WindowCase& c : {WindowCase{0, 16}, WindowCase{10, 16}, WindowCase{20, 20}, WindowCase{31, 31}}) {
        CRecordingEnd end;
        EXPECT_EQ(end.GetSendWindow(), 31u);
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(end.SendFrameData("abc", 3));
        // A pass puts at most one new packet in flight, so 200 passes are more than enough to fill
        // the window of 31, with 69 of the 100 frames left in the queue.
        for (int i = 0; i < 200; ++i)
            end.DoSendData();
        EXPECT_EQ(end.GetInFlightCount(), 31);
        // Held by the peer, 0 not yet: nothing leaves the window.
        end.Feed(Ack(false, 5, c.advertised));
        EXPECT_EQ(end.GetSendWindow(), c.window);
        // Covers 0 to 30, the whole first window. The refill from the 69 queued frames then stops
        // at the new window, which shows that the value from the acknowledgement is applied.
        end.Feed(Ack(true, 30, c.advertised));
        for (int i = 0; i < 200; ++i)
            end.DoSendData();
        // The cast makes a failure print a number; a std::uint8_t would print as a character.
        EXPECT_EQ(end.GetInFlightCount(), static_cast<int>(c.window)) << int{c.advertised};
    }
}

TEST(SessionSender, AFrameIsQueuedWholeOrNotAtAll)
{
    CRecordingEnd end;
    end.SetFrameSizeLimit(1000);
    const std::string big = Frame(1500, 1);
    // The queue is bounded by twice the limit, here 2000 bytes, so the sender accepts a frame that
    // is itself larger than 1000.
    ASSERT_TRUE(end.SendFrameData(big.data(), 1500));
    // 1500 + 600 would pass twice the limit: none of the 600 is queued.
    EXPECT_FALSE(end.SendFrameData(big.data(), 600));
    EXPECT_EQ(end.GetPendingBytes(), 1500u);
    // Exactly 2000 bytes is still allowed.
    EXPECT_TRUE(end.SendFrameData(big.data(), 500));
    EXPECT_EQ(end.GetPendingBytes(), 2000u);
    // Packets that enter the window leave the queue's count.
    end.DoSendData();
    // One pass moved the first chunk of the 1500-byte frame; headers are not counted, so 960 bytes
    // remain.
    EXPECT_EQ(end.GetPendingBytes(), 2000u - 1040u);
}

// --- the receiver ----------------------------------------------------------

struct ArrivalCase {
    const char* name;
    // The size handed to SetReceiverWindowSize, before clamping; the expected acknowledgements
    // show what goes on the wire.
    std::uint8_t window;
    std::vector<int> arrivals;  // one-chunk frames; -1: the frame is its sequence
    std::vector<std::string> acks;
    std::vector<int> delivered;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

// An arrival gets one acknowledgement, and held packets released by it get no second one: after 1,
// 2, 3 the arrival of 0 delivers four frames but answers "1/0/31" alone. Number 256 is held while
// 257 is refused in silence, so the peer will resend it. Once 0 to 2 are delivered, 65535 counts
// as older and is acknowledged again; before 0 has come nothing is older, so 65000 is refused.
const ArrivalCase kArrivals[] = {
    {"InOrder", 160, {0, 1, 2}, {"1/0/31", "1/1/31", "1/2/31"}, {0, 1, 2}},
    {"OneToThreeBeforeZero", 160, {1, 2, 3, 0}, {"0/1/31", "0/2/31", "0/3/31", "1/0/31"}, {0, 1, 2, 3}},
    {"DuplicateOfDelivered", 160, {0, 0, 1, 0}, {"1/0/31", "1/0/31", "1/1/31", "1/0/31"}, {0, 1}},
    {"DuplicateOfHeld", 160, {0, 2, 2, 1}, {"1/0/31", "0/2/31", "0/2/31", "1/1/31"}, {0, 1, 2}},
    {"DuplicateBeforeStart", 160, {2, 2, 0}, {"0/2/31", "0/2/31", "1/0/31"}, {0}},
    {"WindowTwenty", 20, {0, 2}, {"1/0/20", "0/2/20"}, {0}},
    {"WindowBelowSixteen", 3, {0}, {"1/0/16"}, {0}},
    {"FarAheadIsNotAcknowledged", 160, {0, 258, 257, 256}, {"1/0/31", "0/256/31"}, {0}},
    {"FarAheadOfZeroBeforeStart", 160, {257, 65000, 256, 0}, {"0/256/31", "1/0/31"}, {0}},
    {"OlderThanDeliveredIsAcknowledged", 160, {0, 1, 2, 65535}, {"1/0/31", "1/1/31", "1/2/31", "1/65535/31"},
     {0, 1, 2}},
};

class SessionReceiver : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(SessionReceiver, AcknowledgesEachArrivalAndDeliversInOrder)
{
    const ArrivalCase& c = GetParam();
    CRecordingEnd end;
    // Set before the first arrival, because each acknowledgement carries the window.
    end.SetReceiverWindowSize(c.window);
    // A packet is a whole frame whose text is its own number, so the delivered frames can be read
    // back as a sequence.
    for (int s : c.arrivals)
        end.Feed(DataPacket(static_cast<std::uint16_t>(s), true, true, std::to_string(s)));
    EXPECT_EQ(end.Acks(), c.acks);
    std::vector<int> delivered;
    for (const std::string& f : end.frames)
        delivered.push_back(std::stoi(f));
    EXPECT_EQ(delivered, c.delivered);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionReceiver, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

TEST(SessionReceiverWindow, StoredWithinSixteenToOneHundredSixty)
{
    CRecordingEnd end;
    EXPECT_EQ(end.GetReceiverWindowSize(), 160);
    end.SetReceiverWindowSize(10);
    EXPECT_EQ(end.GetReceiverWindowSize(), 16);
    end.SetReceiverWindowSize(200);
    EXPECT_EQ(end.GetReceiverWindowSize(), 160);
    end.SetReceiverWindowSize(80);
    EXPECT_EQ(end.GetReceiverWindowSize(), 80);
    // 80 travels as min(80, 31), not as its low five bits (16).
    end.Feed(DataPacket(0, true, true, "x"));
    EXPECT_EQ(end.Acks(), (std::vector<std::string>{"1/0/31"}));
}

TEST(SessionReceiverInput, MalformedPacketsAreIgnoredWithoutAnAnswer)
{
    CRecordingEnd end;
    // The counters are shared beyond this session, so the checks compare against their values from
    // before.
    const std::uint64_t shortBefore = GetMediaDropCount(EMediaDrop::SessionShort);
    const std::uint64_t versionBefore = GetMediaDropCount(EMediaDrop::SessionVersion);
    const std::uint64_t commandBefore = GetMediaDropCount(EMediaDrop::SessionCommand);
    // One byte short of the 12-byte header.
    end.Feed(std::string(11, '\0'));
    std::string v1 = DataPacket(0, true, true, "x");
    // This byte holds the version above the command. The rest of the packet is valid, so the
    // version alone causes the drop.
    v1[2] = static_cast<char>(v1[2] | 0x40);
    end.Feed(v1);
    std::string c2 = DataPacket(0, true, true, "x");
    // The command is the low five bits of the same byte; 2 is neither data nor an acknowledgement.
    c2[2] = static_cast<char>((c2[2] & ~0x1F) | 2);
    end.Feed(c2);
    end.OnReceivedPacket(nullptr, 20);
    EXPECT_TRUE(end.sent.empty());
    EXPECT_TRUE(end.frames.empty());
    // Two: the 11-byte packet and the null pointer, which counts as short in spite of its length
    // of 20.
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::SessionShort), shortBefore + 2);
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::SessionVersion), versionBefore + 1);
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::SessionCommand), commandBefore + 1);
    // The session still works: 0 is the first packet it delivers.
    end.Feed(DataPacket(0, true, true, "x"));
    // The dropped packets also had number 0. Had one been taken, this packet would count as a
    // duplicate and deliver nothing.
    EXPECT_EQ(end.frames, (std::vector<std::string>{"x"}));
}

// --- a hostile peer --------------------------------------------------------

TEST(SessionHostilePeer, NeverSendingZeroHoldsAtMost256Packets)
{
    CRecordingEnd end;
    // Packets 1 to 256 lie within reach of the missing 0 and may be held; 257 to 2999 are refused.
    for (int s = 1; s < 3000; ++s)
        end.Feed(DataPacket(static_cast<std::uint16_t>(s), true, true, std::string(1040, 'x')));
    EXPECT_LE(end.GetHeldPacketCount(), 256);
    EXPECT_TRUE(end.frames.empty());
}

TEST(SessionHostilePeer, RandomFarFutureNumbersStayUnderTheBound)
{
    CRecordingEnd end;
    end.Feed(DataPacket(0, true, true, "start"));
    std::mt19937 random(5);
    // With begin set and end missing, no packet can complete a frame, so memory would grow if
    // either bound failed.
    for (int i = 0; i < 20000; ++i)
        end.Feed(DataPacket(static_cast<std::uint16_t>(random()), true, false, std::string(100, 'y')));
    EXPECT_LE(end.GetHeldPacketCount(), 256);
    EXPECT_LE(end.GetReassemblyCapacity(), end.GetFrameSizeLimit());
}

TEST(SessionHostilePeer, ChunksWithoutEndAreDiscardedAtTheFrameLimit)
{
    CRecordingEnd end;
    // 63 chunks of 1040 bytes make 65520 and fit in 65536; the 64th would pass the limit.
    end.SetFrameSizeLimit(64 * 1024);
    const std::uint64_t oversize = GetMediaDropCount(EMediaDrop::SessionOversizeFrame);
    std::uint16_t s = 0;
    end.Feed(DataPacket(s++, true, false, std::string(1040, 'a')));
    for (int i = 0; i < 500; ++i)
        end.Feed(DataPacket(s++, false, false, std::string(1040, 'a')));
    // The rest of that frame, its end included, is skipped.
    end.Feed(DataPacket(s++, false, true, "tail"));
    EXPECT_TRUE(end.frames.empty());
    EXPECT_LE(end.GetReassemblyCapacity(), 64u * 1024u);
    // The frame counts once, however many of its chunks are skipped afterwards.
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::SessionOversizeFrame), oversize + 1);
    // Every packet was acknowledged as delivered, so the peer stops resending.
    EXPECT_EQ(end.Acks().size(), static_cast<std::size_t>(s));
    // s is the next unused number: 502 packets have gone in, so the last answer is "1/501/31".
    EXPECT_EQ(end.Acks().back(), "1/" + std::to_string(s - 1) + "/31");
    // The next frame arrives whole.
    end.Feed(DataPacket(s++, true, false, "next "));
    end.Feed(DataPacket(s++, false, true, "frame"));
    EXPECT_EQ(end.frames, (std::vector<std::string>{"next frame"}));
}

TEST(SessionHostilePeer, NoSplicedFrameIsDelivered)
{
    CRecordingEnd end;
    // Numbers run on without a gap, so what is discarded below follows from the begin and end
    // marks alone.
    std::uint16_t s = 0;
    // A begin in mid-frame discards the partial frame.
    end.Feed(DataPacket(s++, true, false, "first-"));
    end.Feed(DataPacket(s++, false, false, "half"));
    end.Feed(DataPacket(s++, true, false, "second-"));
    end.Feed(DataPacket(s++, false, true, "whole"));
    // Chunks with no begin are skipped up to their end.
    end.Feed(DataPacket(s++, false, false, "orphan-"));
    end.Feed(DataPacket(s++, false, true, "tail"));
    end.Feed(DataPacket(s++, true, true, "third"));
    EXPECT_EQ(end.frames, (std::vector<std::string>{"second-whole", "third"}));
}

// A frame beyond the limit is lost whole on an ordinary link; the session
// goes on with the next one.
TEST(SessionFrameLimit, AnOversizedFrameIsSkippedAndTheNextOneArrives)
{
    CTestClock clock;
    CSessionLink link(clock, {0.1, 0, 0.2, 2, 2}, 9);
    // Set on b alone: a keeps its own limit and sends the 5000 bytes in five chunks. The third
    // brings b to 3120, past its limit, while the 2500-byte frame fits.
    link.b.SetFrameSizeLimit(3000);
    const std::string big = Frame(5000, 1), small = Frame(2500, 2);
    ASSERT_TRUE(link.a.SendFrameData(big.data(), 5000));
    ASSERT_TRUE(link.a.SendFrameData(small.data(), 2500));
    // Waiting for a to go idle shows that the skipped chunks are acknowledged too; otherwise a
    // would go on resending them.
    ASSERT_TRUE(link.RunUntil([&] { return link.a.CanSendFrameData() && link.b.frames.size() == 1; }, 60000));
    EXPECT_EQ(link.b.frames, (std::vector<std::string>{small}));
}

}  // namespace
