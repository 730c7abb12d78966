// Desktop, file and whiteboard streams through the relay to consumers that
// fall behind: the relay drops none of their frames. A source goes at the
// pace of its fastest consumer (the relay stops reading it, over TCP, or
// withholds its session's acknowledgements, over UDP); a consumer that falls
// too far behind or takes nothing is cut, and sees its link end.
//
// The UDP legs use the client's own reliable session; the TCP legs are raw
// sockets, whose small receive buffers make a slow reader felt at once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "RelayClientLeg.h"
#include "RelaySession.h"
#include "base/testing/WaitUntil.h"
#include "standin/StandinRelay.h"

using namespace relaytest;

namespace {

constexpr std::uint32_t kChannel = 0x5eed;
constexpr std::uint8_t kDesktop = 5;
constexpr std::uint8_t kFile = 6;
// CStandinRelay::Dropped looks a count up by the text of its reason, so these strings have to
// agree with the relay's own wording to the letter.
constexpr const char* kHeldBack = "byte-stream leg held back: its consumers are behind";
constexpr const char* kCutBehind = "byte-stream consumer cut: too far behind the others";
constexpr const char* kCutIdle = "byte-stream consumer cut: it takes nothing";

// Adds up the three reasons under which a consumer is cut, so a test expecting zero covers them
// all and a test expecting a cut accepts whichever rule struck first. Holding a source back costs
// no consumer its link and is therefore left out of the sum.
std::uint64_t Cuts(CStandinRelay& relay)
{
    return relay.Dropped(kCutBehind) + relay.Dropped(kCutIdle) +
           relay.Dropped("byte-stream consumer cut: its frame cannot be held");
}

// The commands of a medium's dialogue with the relay.
struct CCodes {
    // Commands that open a link are answered by the next number: reg by reg + 1, connect by
    // connect + 1. A sender writes frames under senderData and listens for down; a receiver
    // listens for sinkData and writes under up. The two tcp values are the types that open a TCP
    // connection's first frame.
    std::uint8_t type, reg, senderData, down, connect, up, sinkData;
    std::uint32_t tcpSender, tcpReceiver;
    std::size_t connectTail;  // zero source-relay bytes after the ids
};

CCodes Codes(std::uint8_t medium)
{
    // The tails differ because the source relay fields end in a two-byte port for desktop and have
    // none for files: 14 bytes against 12. A medium other than kDesktop gets the file commands.
    if (medium == kDesktop)
        return {kDesktop, 50, 52, 53, 43, 48, 47, 10, 11, 14};
    return {kFile, 64, 66, 67, 57, 62, 61, 12, 13, 12};
}

// Frame i of a stream: numbered in its first four bytes, up to max bytes
// long, the rest a pseudo-random sequence of its own.
std::string StreamFrame(std::uint32_t i, std::size_t max)
{
    // Unsigned arithmetic wraps, so the same i and max give the same frame on each run. The length
    // is 8 plus a remainder below max, capped at max. With max 32768, frame 0 has state 12345 and
    // is 12353 bytes long; frame 1 comes to 10738.
    std::uint32_t state = i * 2654435761u + 12345u;
    std::string f = Be32(i);
    f.resize(std::min(max, 8 + static_cast<std::size_t>(state % max)));
    // Starts at 4 to leave the frame number intact. The byte is taken from the top of the state
    // because the low bits of such a generator repeat after a short cycle.
    for (std::size_t at = 4; at < f.size(); ++at) {
        state = state * 1103515245u + 12345u;
        f[at] = static_cast<char>(state >> 24);
    }
    return f;
}

// The first frames of a stream, total bytes in all.
std::vector<std::string> StreamFrames(std::size_t total, std::size_t max)
{
    std::vector<std::string> frames;
    // The size is added after the push, so back() has a frame to look at. The last frame may carry
    // the sum past total by less than its own length, which makes total a lower bound; a total of
    // 0 gives no frames.
    for (std::size_t sum = 0; sum < total; sum += frames.back().size())
        frames.push_back(StreamFrame(static_cast<std::uint32_t>(frames.size()), max));
    return frames;
}

::testing::AssertionResult SameFrames(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    // The common part is compared before the counts, so a frame lost in the middle is reported at
    // the place where the streams part, not merely as a wrong count.
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure()
                   << "frame " << i << " differs (" << got[i].size() << " bytes, " << want[i].size() << " sent)";
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " frames of " << want.size();
    return ::testing::AssertionSuccess();
}

// Bytes a second from the first call on: how many more the clock allows.
class CPace {
public:
    explicit CPace(double bytesPerSecond) : m_rate(bytesPerSecond) {}
    // Allows the whole amount since the first call less what the caller has already taken, so time
    // spent idle is saved up as credit. At 1048576 bytes a second, half a second in, 524288 are
    // allowed; a caller that has taken 500000 gets 24288. The first call starts the clock and
    // returns 0, and a caller ahead of the pace gets 0 instead of a wrapped subtraction.
    std::size_t Budget(std::uint64_t taken)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_start)
            m_start = now;
        const double allowed = m_rate * std::chrono::duration<double>(now - *m_start).count();
        return allowed > static_cast<double>(taken) ? static_cast<std::size_t>(allowed - static_cast<double>(taken))
                                                    : 0;
    }

private:
    double m_rate;
    std::optional<std::chrono::steady_clock::time_point> m_start;
};

// The sender of a channel.
class CSource {
public:
    virtual ~CSource() = default;
    // Offer only queues. Frames leave during Poll, which a test has to keep calling until AllSent
    // holds; Poll's result says whether the call got anything done.
    virtual void Offer(const std::string& frame) = 0;
    virtual bool Poll() = 0;
    virtual bool AllSent() = 0;
};

// Registers with the relay in its constructor and puts the id it is given into the prefix of the
// frames it sends later.
class CUdpSource : public CSource {
public:
    CUdpSource(std::uint16_t port, const CCodes& c) : m_leg(port, "127.0.0.1", std::string(), c.down, 6)
    {
        // 0x70c is a token of the sender's choosing that the relay repeats in its answer, after
        // the type and command bytes. The assigned id follows at offset 6. A missing answer is
        // recorded with ADD_FAILURE because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        m_leg.peer.Send(port, Dg(c.type, c.reg, {kChannel, 0x70c}));
        if (auto answer = m_leg.peer.WaitFor(Dg(c.type, static_cast<std::uint8_t>(c.reg + 1), {0x70c})))
            m_leg.SetPrefix(Dg(c.type, c.senderData, {ReadBe32(answer->bytes, 6)}));
        else
            ADD_FAILURE() << "the relay took no UDP sender";
    }
    void Offer(const std::string& frame) override { m_leg.Queue(frame); }
    bool Poll() override { return m_leg.Poll(); }
    bool AllSent() override { return m_leg.AllSent(); }

private:
    CClientLeg m_leg;
};

// Keeps the bytes that the socket has not yet accepted in m_out, so a relay that stops reading
// shows up as a source that cannot finish, not as a blocked test.
class CTcpSource : public CSource {
public:
    CTcpSource(std::uint16_t port, const CCodes& c)
    {
        EXPECT_TRUE(m_tcp.Connect(port));
        // The first frame is type, length and data, the data being the four-byte channel id. The
        // answer has the same shape, which puts the sender id at offset 8; zero there means the
        // relay refused.
        m_tcp.Write(Be32(c.tcpSender) + Be32(4) + Be32(kChannel));
        auto answer = m_tcp.Read(12);
        EXPECT_TRUE(answer && ReadBe32(*answer, 8) != 0) << "the relay took no TCP sender";
    }
    void Offer(const std::string& frame) override { m_out += Be32(static_cast<std::uint32_t>(frame.size())) + frame; }
    bool Poll() override
    {
        // A partial write only moves m_at forward. The buffer is cleared once all of it is
        // written, which saves shifting megabytes after each small write, and a frame offered in
        // between is simply appended behind the unsent rest.
        const std::size_t n = m_tcp.WriteSome(m_out.data() + m_at, m_out.size() - m_at);
        m_at += n;
        if (m_at == m_out.size()) {
            m_out.clear();
            m_at = 0;
        }
        return n > 0;
    }
    // True once the system has accepted the last byte. The relay may still have much of it to
    // read.
    bool AllSent() override { return m_out.empty(); }

private:
    CTcpPeer m_tcp;
    std::string m_out;
    std::size_t m_at = 0;
};

// A receiver of the channel that reads what its budget allows: bytes of
// the frames it takes.
class CSink {
public:
    virtual ~CSink() = default;
    // The budget is checked between frames, so the last frame may overrun it; the overrun counts
    // in Taken and the pace takes it off later budgets. A budget of 0 reads nothing at all.
    virtual bool Take(std::size_t budget) = 0;
    bool TakeAll() { return Take(SIZE_MAX); }
    virtual std::uint64_t Taken() const = 0;
    virtual const std::vector<std::string>& Frames() const = 0;
};

class CUdpSink : public CSink {
public:
    CUdpSink(std::uint16_t port, const CCodes& c, std::uint32_t receiver)
        : m_leg(port, "127.0.0.1", std::string(), c.sinkData, 10)
    {
        // The receiver number is the caller's choice and comes back in the answer, followed at
        // offset 6 by the id the relay gave this sink. Zeros in the tail name no source relay, so
        // the channel is looked for at this relay.
        m_leg.peer.Send(port, Dg(c.type, c.connect, {receiver, kChannel}, std::string(c.connectTail, '\0')));
        if (auto answer = m_leg.peer.WaitFor(Dg(c.type, static_cast<std::uint8_t>(c.connect + 1), {receiver})))
            m_leg.SetPrefix(Dg(c.type, c.up, {ReadBe32(answer->bytes, 6)}));
        else
            ADD_FAILURE() << "the relay took no UDP receiver";
    }
    // One datagram at a time until the frames it completed fill the budget,
    // so that packets the relay sent again cost the reader nothing.
    bool Take(std::size_t budget) override
    {
        bool busy = false;
        // The budget is tested before the leg is polled. A sink that has used up its share
        // therefore leaves its session untouched, and the relay meets a reader that is really
        // slow.
        for (const std::uint64_t start = Taken(); Taken() - start < budget && m_leg.Poll(1);)
            busy = true;
        return busy;
    }
    std::uint64_t Taken() const override
    {
        // Frames arrive inside the leg, so their sizes are added up here on demand. m_counted
        // marks how many are already in the sum, which holds as long as frames are appended and
        // none removed; both fields are mutable because asking for the total is a const call.
        for (; m_counted < m_leg.frames.size(); ++m_counted)
            m_taken += m_leg.frames[m_counted].size();
        return m_taken;
    }
    const std::vector<std::string>& Frames() const override { return m_leg.frames; }

private:
    CClientLeg m_leg;
    mutable std::size_t m_counted = 0;
    mutable std::uint64_t m_taken = 0;
};

class CTcpSink : public CSink {
public:
    CTcpSink(std::uint16_t port, const CCodes& c, int receiveBuffer = 16 << 10)
    {
        EXPECT_TRUE(m_tcp.Connect(port, "127.0.0.1", receiveBuffer));
        // The length covers the channel id and the tail: 4 + 12 = 16 for a file, 4 + 14 = 18 for a
        // desktop. The answer's twelve bytes must be read here, or ReadFrame would take its type
        // for the length of a frame.
        m_tcp.Write(Be32(c.tcpReceiver) + Be32(static_cast<std::uint32_t>(4 + c.connectTail)) + Be32(kChannel) +
                    std::string(c.connectTail, '\0'));
        EXPECT_TRUE(m_tcp.Read(12)) << "the relay took no TCP receiver";
    }
    bool Take(std::size_t budget) override
    {
        bool busy = false;
        for (std::size_t read = 0; read < budget;) {
            auto frame = m_tcp.ReadFrame(0);
            if (!frame)
                break;
            busy = true;
            // Both sums are taken before the move, which leaves the frame without its content.
            read += frame->size();
            m_taken += frame->size();
            m_frames.push_back(std::move(*frame));
        }
        return busy;
    }
    std::uint64_t Taken() const override { return m_taken; }
    const std::vector<std::string>& Frames() const override { return m_frames; }

private:
    CTcpPeer m_tcp;
    std::uint64_t m_taken = 0;
    std::vector<std::string> m_frames;
};

std::unique_ptr<CSource> MakeSource(bool tcp, std::uint16_t port, const CCodes& c)
{
    if (tcp)
        return std::make_unique<CTcpSource>(port, c);
    return std::make_unique<CUdpSource>(port, c);
}

// The receiver number goes into the UDP connect datagram; over TCP the connection itself tells the
// sinks apart and the number is not used.
std::unique_ptr<CSink> MakeSink(bool tcp, std::uint16_t port, const CCodes& c, std::uint32_t receiver)
{
    if (tcp)
        return std::make_unique<CTcpSink>(port, c);
    return std::make_unique<CUdpSink>(port, c, receiver);
}

// Small caps, so that a few megabytes show the rule: a consumer is behind
// past 128 KiB and cut 1.5 MiB behind.
CRelaySettings SmallCaps(std::uint32_t stallMs = 60000)
{
    CRelaySettings s;
    // The cutting distance of 1.5 MiB is four queue caps and one largest frame: 4 * 128 KiB + 1
    // MiB. The default stall time equals the 60 seconds the slow-reader tests may run, while the
    // tests with a stalled consumer pass 1000 to see it cut soon.
    s.sinkQueueBytes = 128u << 10;
    s.maxFrameBytes = 1u << 20;
    s.tcpFrameLength = (1u << 20) + 64;
    s.stallMs = stallMs;
    s.housekeepingMs = 100;
    return s;
}

class RelayByteStreams : public ::testing::Test {
protected:
    // Its fatal assertions leave only this function, so tests call it inside
    // ASSERT_NO_FATAL_FAILURE to stop as well. A port of 0 means that no endpoint was opened.
    void Start(const CRelaySettings& settings)
    {
        std::string error;
        ASSERT_TRUE(relay.Start(settings, error)) << error;
        port = relay.OpenEndpoint(1, 1001);
        ASSERT_NE(port, 0);
    }

    // A fixture member outlives the locals of the test body, so sources and sinks close their
    // links while the relay still runs.
    CStandinRelay relay;
    std::uint16_t port = 0;
};

struct CRoad {
    const char* name;
    bool tcpSource;
    bool tcpSink;
};

// gtest finds this through the namespace of CRoad and prints the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const CRoad& road, std::ostream* os)
{
    *os << road.name;
}

class SlowFileSink : public RelayByteStreams, public ::testing::WithParamInterface<CRoad> {};

TEST_P(SlowFileSink, AFileToASinkReadingATenthAsFastArrivesWholeAndInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start(SmallCaps()));
    const CCodes c = Codes(kFile);
    auto source = MakeSource(GetParam().tcpSource, port, c);
    auto sink = MakeSink(GetParam().tcpSink, port, c, 0x5151);
    const auto frames = StreamFrames(3u << 20, 32u << 10);
    // At 10 MiB a second the 3 MiB are offered in about 0.3 seconds, while the sink needs about
    // three seconds to read them. The backlog grows by some 9 MiB a second and would pass the 128
    // KiB cap after roughly 14 ms, leaving system buffers aside.
    CPace offered(10u << 20);
    CPace read(1u << 20);
    std::size_t next = 0;
    std::uint64_t fed = 0;
    ASSERT_TRUE(Drive(
        [&] {
            // A frame waits until the budget covers all of it. The bytes count as fed when
            // offered, even if the source is held back and sends them much later.
            while (next < frames.size() && offered.Budget(fed) >= frames[next].size()) {
                fed += frames[next].size();
                source->Offer(frames[next++]);
            }
            const bool sent = source->Poll();
            // Take stands to the left of || so that it runs on each pass. With sent first, the
            // sink would not be read whenever the source had written something.
            return sink->Take(read.Budget(sink->Taken())) || sent;
        },
        [&] { return sink->Frames().size() >= frames.size(); }, 60000))
        << sink->Frames().size() << " frames of " << frames.size();
    EXPECT_TRUE(SameFrames(sink->Frames(), frames));
    // Without this check the test could pass on buffering alone, with the rule under test not
    // applied once.
    EXPECT_GT(relay.Dropped(kHeldBack), 0u) << "the source was held back for the sink";
    EXPECT_EQ(Cuts(relay), 0u) << "the only sink is never cut for being slow";
    // The bound comes to 1.375 MiB, less than half of the 3 MiB sent, so a relay that queued the
    // whole file for its slow sink would fail here.
    EXPECT_LE(relay.PeakHeldBytes(), (128u << 10) + (1u << 20) + (256u << 10))
        << "at most the cap and one frame queued, beside the packets on the way in";
}

INSTANTIATE_TEST_SUITE_P(Roads, SlowFileSink,
                         ::testing::Values(CRoad{"TcpToTcp", true, true}, CRoad{"TcpToUdp", true, false},
                                           CRoad{"UdpToTcp", false, true}, CRoad{"UdpToUdp", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class FastSource : public RelayByteStreams, public ::testing::WithParamInterface<bool> {};

TEST_P(FastSource, FasterThanEverySinkLosesNoFrameAndStaysWithinTheCaps)
{
    ASSERT_NO_FATAL_FAILURE(Start(SmallCaps()));
    const CCodes c = Codes(kFile);
    auto source = MakeSource(GetParam(), port, c);
    CTcpSink overTcp(port, c);
    CUdpSink overUdp(port, c, 0x5152);
    const auto frames = StreamFrames(3u << 20, 64u << 10);
    // The whole stream is queued at once and given no pace, so how fast it leaves is up to the
    // relay alone.
    for (const std::string& f : frames)
        source->Offer(f);
    CPace tcpRead(1u << 20);
    CPace udpRead(1u << 20);
    ASSERT_TRUE(Drive(
        [&] {
            // Each result goes into a variable before the ||, so that source and sinks all get
            // their turn on each pass.
            const bool sent = source->Poll();
            const bool tcp = overTcp.Take(tcpRead.Budget(overTcp.Taken()));
            return overUdp.Take(udpRead.Budget(overUdp.Taken())) || tcp || sent;
        },
        [&] { return overTcp.Frames().size() >= frames.size() && overUdp.Frames().size() >= frames.size(); }, 60000))
        << overTcp.Frames().size() << " and " << overUdp.Frames().size() << " frames of " << frames.size();
    EXPECT_TRUE(SameFrames(overTcp.Frames(), frames)) << "over TCP";
    EXPECT_TRUE(SameFrames(overUdp.Frames(), frames)) << "over UDP";
    EXPECT_GT(relay.Dropped(kHeldBack), 0u);
    EXPECT_EQ(Cuts(relay), 0u);
    // Two sinks may each have a cap and a frame queued: 2 * 1.125 MiB and 256 KiB on the way in
    // make 2.5 MiB, still below the 3 MiB of the stream.
    EXPECT_LE(relay.PeakHeldBytes(), 2 * ((128u << 10) + (1u << 20)) + (256u << 10));
}

INSTANTIATE_TEST_SUITE_P(Sources, FastSource, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Tcp" : "Udp"); });

class StalledViewer : public RelayByteStreams, public ::testing::WithParamInterface<bool> {};

TEST_P(StalledViewer, IsCutAndTheOtherViewersMissNothing)
{
    const bool tcp = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(SmallCaps(1000)));
    const CCodes c = Codes(kDesktop);
    CUdpSource share(port, c);
    CUdpSink one(port, c, 0x1001);
    CUdpSink two(port, c, 0x1002);
    // The stalled viewer keeps its link alive and reads nothing.
    CUdpPeer stalledUdp;
    CTcpPeer stalledTcp;
    std::uint32_t stalledSink = 0;
    if (tcp) {
        // The 4096-byte receive buffer leaves little room for data that nobody reads, so the relay
        // soon feels the stall.
        ASSERT_TRUE(stalledTcp.Connect(port, "127.0.0.1", 4096));
        stalledTcp.Write(Be32(c.tcpReceiver) + Be32(18) + Be32(kChannel) + std::string(14, '\0'));
        ASSERT_TRUE(stalledTcp.Read(12));
    } else {
        // A bare peer with no session on top: nothing here acknowledges the data the relay sends
        // it.
        stalledUdp.Send(port, Dg(kDesktop, c.connect, {0x1003, kChannel}, std::string(14, '\0')));
        auto answer = stalledUdp.WaitFor(Dg(kDesktop, 44, {0x1003}));
        ASSERT_TRUE(answer);
        stalledSink = ReadBe32(answer->bytes, 6);
    }
    // Frames are offered only while the relay counts three viewers, so the loop below would not
    // begin before the last one has joined.
    ASSERT_TRUE(WaitUntil([&] { return relay.SinkCount(port) == 3; }, 5000));

    // The share goes on until the stalled viewer is cut, however much the
    // system buffers for it.
    std::vector<std::string> frames;
    auto keepAliveDue = std::chrono::steady_clock::now();
    ASSERT_TRUE(Drive(
        [&] {
            if (!tcp && std::chrono::steady_clock::now() >= keepAliveDue) {
                // The keep-alives go on every 100 ms so that a cut can be put down to the data
                // left untaken and not to a silent link.
                stalledUdp.Send(port, Dg(kDesktop, 45, {stalledSink}));
                keepAliveDue += std::chrono::milliseconds(100);
            }
            // One new frame per pass, and only when the last has gone out. Offering stops when the
            // relay's count leaves 3. The limit of 4096 frames, about 8 KiB each on average, ends
            // the stream after some 32 MiB if no cut comes.
            if (share.AllSent() && relay.SinkCount(port) == 3 && frames.size() < 4096) {
                frames.push_back(StreamFrame(static_cast<std::uint32_t>(frames.size()), 16u << 10));
                share.Offer(frames.back());
            }
            const bool a = one.TakeAll();
            const bool b = two.TakeAll();
            return share.Poll() || a || b;
        },
        [&] {
            // Exactly two viewers must remain, and both must hold every frame offered. If a
            // healthy viewer were cut as well, the count would fall to 1 and the loop would run
            // into its time limit.
            return relay.SinkCount(port) == 2 && share.AllSent() && one.Frames().size() >= frames.size() &&
                   two.Frames().size() >= frames.size();
        },
        60000))
        << one.Frames().size() << " and " << two.Frames().size() << " frames of " << frames.size()
        << "; viewers at the relay: " << relay.SinkCount(port);
    EXPECT_TRUE(SameFrames(one.Frames(), frames));
    EXPECT_TRUE(SameFrames(two.Frames(), frames));
    EXPECT_GT(Cuts(relay), 0u);
    if (tcp) {
        EXPECT_TRUE(stalledTcp.WaitClosed(10000)) << "its connection closes";
    } else {
        // Answers to earlier keep-alives may still be waiting in the socket and would pass for an
        // answer to the new one, so they are read off first.
        stalledUdp.Drain(50);
        stalledUdp.Send(port, Dg(kDesktop, 45, {stalledSink}));
        EXPECT_FALSE(stalledUdp.WaitFor(Dg(kDesktop, 46), 500)) << "its keep-alives go unanswered";
    }
    // Three viewers at 1.5 MiB each make 4.5 MiB. The stalled one counts too, since the peak
    // includes the time before it was cut.
    EXPECT_LE(relay.PeakHeldBytes(), 3 * (4 * (128u << 10) + (1u << 20)));
}

INSTANTIATE_TEST_SUITE_P(Viewers, StalledViewer, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "OverTcp" : "OverUdp"); });

class LargestFrame : public RelayByteStreams, public ::testing::WithParamInterface<bool> {};

TEST_P(LargestFrame, OfSixteenMebibytesReachesEverySinkWhole)
{
    ASSERT_NO_FATAL_FAILURE(Start(CRelaySettings()));
    const CCodes c = Codes(kFile);
    auto source = MakeSource(GetParam(), port, c);
    CTcpSink overTcp(port, c, 0);
    CUdpSink overUdp(port, c, 0x1601);
    // Frame 0 is only 12353 bytes long under this limit too; the resize fills it up with 'b' to
    // exactly 16 MiB. The short frame sent after it shows that the stream goes on behind the
    // largest one.
    std::string big = StreamFrames(16u << 20, 16u << 20).front();
    ASSERT_LE(big.size(), 16u << 20);
    big.resize(16u << 20, 'b');
    const std::vector<std::string> frames{big, "after"};
    for (const std::string& f : frames)
        source->Offer(f);
    ASSERT_TRUE(Drive(
        [&] {
            const bool sent = source->Poll();
            const bool tcp = overTcp.TakeAll();
            return overUdp.TakeAll() || tcp || sent;
        },
        [&] { return overTcp.Frames().size() >= 2 && overUdp.Frames().size() >= 2; }, 60000))
        << overTcp.Frames().size() << " and " << overUdp.Frames().size() << " frames";
    EXPECT_TRUE(SameFrames(overTcp.Frames(), frames)) << "over TCP";
    EXPECT_TRUE(SameFrames(overUdp.Frames(), frames)) << "over UDP";
    EXPECT_EQ(Cuts(relay), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sources, LargestFrame, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Tcp" : "Udp"); });

// A whiteboard block relayed unchanged: command 30, object id, page, then
// the payload (little-endian head).
std::string RelayedBlock(std::uint32_t n)
{
    // Twelve bytes of head and 8000 of payload, 8012 in all. The payload letter repeats every 26
    // blocks, block 27 being filled with 'b' like block 1, but the id in the head still tells them
    // apart.
    std::string block;
    for (std::uint32_t v : {30u, n, 0u})
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<char>(v >> (8 * i)));
    return block + std::string(8000, static_cast<char>('a' + n % 26));
}

TEST_F(RelayByteStreams, AWhiteboardParticipantThatReadsNothingIsCutAndTheOthersGetEveryBlock)
{
    ASSERT_NO_FATAL_FAILURE(Start(SmallCaps(1000)));
    // A participant both writes and reads, so one leg serves both ways: 42 is what it listens for
    // and 41 what it writes under. The lambda returns a value, which rules out a fatal assertion,
    // hence the EXPECT and the check before the answer is used.
    auto join = [&](std::uint32_t client) {
        auto leg = std::make_unique<CClientLeg>(port, "127.0.0.1", std::string(), 42, 10);
        leg->peer.Send(port, Dg(4, 36, {client, kChannel}, std::string(14, '\0')));
        auto answer = leg->peer.WaitFor(Dg(4, 37, {client}));
        EXPECT_TRUE(answer);
        if (answer)
            leg->SetPrefix(Dg(4, 41, {ReadBe32(answer->bytes, 6)}));
        return leg;
    };
    auto a = join(1);
    auto b = join(2);
    CTcpPeer stalled;
    ASSERT_TRUE(stalled.Connect(port, "127.0.0.1", 4096));
    stalled.Write(Be32(9) + Be32(18) + Be32(kChannel) + std::string(14, '\0'));
    ASSERT_TRUE(stalled.Read(12));
    ASSERT_TRUE(WaitUntil([&] { return relay.BoardSessionCount(port) == 3; }, 5000));

    std::vector<std::string> blocks;
    ASSERT_TRUE(Drive(
        [&] {
            if (a->AllSent() && relay.BoardSessionCount(port) == 3 && blocks.size() < 4096) {
                blocks.push_back(RelayedBlock(static_cast<std::uint32_t>(blocks.size())));
                a->Queue(blocks.back());
            }
            // Both legs are polled on each pass: the writer's to send its blocks and hear their
            // acknowledgements, the reader's to take them in.
            const bool busy = a->Poll();
            return b->Poll() || busy;
        },
        [&] { return relay.BoardSessionCount(port) == 2 && a->AllSent() && b->frames.size() >= blocks.size(); }, 60000))
        << b->frames.size() << " blocks of " << blocks.size();
    EXPECT_TRUE(SameFrames(b->frames, blocks));
    EXPECT_TRUE(stalled.WaitClosed(10000)) << "the participant that reads nothing is cut";
}

// A data packet of the relay's session: sequence, command 0, begin and end
// flags, eight reserved bytes, the chunk.
std::string DataPacket(std::uint16_t seq, bool begin, bool end, const std::string& chunk)
{
    // The header is twelve bytes. A chunk that is a whole frame has flags 4 | 2 = 6, the first of
    // several has 4, the last has 2, and one in the middle 0.
    return Be16(seq) + std::string(1, '\0') + std::string(1, static_cast<char>((begin ? 4 : 0) | (end ? 2 : 0))) +
           std::string(8, '\0') + chunk;
}

// An acknowledgement with flag 1 (delivered in order) of a sequence, window
// 31.
std::string DeliveredAck(std::uint16_t seq)
{
    return Be16(seq) + Hex("21 f8") + std::string(8, '\0');
}

TEST(RelaySessionHoldBack, TakesNothingWhileHeldAndAcknowledgesWhatCameOnceReleased)
{
    // The memory and the two vectors are declared before the session that refers to them, so they
    // are destroyed after it.
    CRelayMemory memory(1u << 20);
    std::vector<std::string> sent;
    std::vector<std::string> frames;
    CRelaySession session(
        memory, CRelaySessionLimits(), [&](const char* data, int len) { sent.emplace_back(data, len); },
        [&](std::string frame) { frames.push_back(std::move(frame)); });
    auto packet = [&](const std::string& bytes) { session.OnPacket(bytes.data(), static_cast<int>(bytes.size()), 0); };

    packet(DataPacket(0, true, true, "first"));
    ASSERT_EQ(frames, std::vector<std::string>{"first"});
    ASSERT_EQ(sent, std::vector<std::string>{DeliveredAck(0)});

    session.HoldBack(true);
    // Packets 1 and 2 make up "second" and come in full, with 1 repeated as a sender would that
    // hears nothing. Packet 0 was delivered before the hold, so its repeat may be acknowledged
    // again; 1 and 2 must stay unanswered, which is what stops the sender.
    packet(DataPacket(1, true, false, "sec"));
    packet(DataPacket(2, false, true, "ond"));
    packet(DataPacket(1, true, false, "sec"));
    packet(DataPacket(0, true, true, "first"));
    session.Pump(0);
    EXPECT_EQ(frames.size(), 1u) << "nothing delivered while held back";
    EXPECT_EQ(sent, (std::vector<std::string>{DeliveredAck(0), DeliveredAck(0)}))
        << "only what was delivered before is acknowledged again";

    session.HoldBack(false);
    // No further packet arrives after the release, so Busy has to report the held data, or an
    // owner that pumps only busy sessions would leave it lying.
    EXPECT_TRUE(session.Busy()) << "the owner's next pass has work";
    session.Pump(0);
    EXPECT_EQ(frames, (std::vector<std::string>{"first", "second"}));
    // The acknowledgements are now for 0, 0 and 2. None is sent for 1, because the one for 2
    // covers everything up to it.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back(), DeliveredAck(2)) << "one acknowledgement of the last frees the sender's window";
    EXPECT_FALSE(session.Busy());
}

}  // namespace
