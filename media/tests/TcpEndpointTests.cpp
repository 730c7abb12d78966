// The TCP ends against scripted relays: the answer's length and channel, the
// one-byte control frames, the video sender's per-link frame counter, the
// media client's keep-alive on an idle link, and its walk over its relay
// addresses: one handshake at a time, the next connection after a refused,
// failed or expired one, and the end of the link once every address failed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/AudioChannel.h"
#include "media/ClientTCP.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoSender.h"
#include "media/MediaDrops.h"
#include "media/VideoChannel.h"
#include "media/VideoSink.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "EndpointNotify.h"
#include "RelayFixture.h"

namespace {

using nettest::CFd;
using nettest::CScriptedPeer;
using nettest::kLoopback;

// Big-endian, as on the wire: U32(41) is the bytes 00 00 00 29. The scripts and the expected
// handshakes are put together from these.
std::string U32(std::uint32_t v)
{
    std::string s(4, '\0');
    kvmedia::PutU32BE(s.data(), v);
    return s;
}

// The length prefix does not count itself: Frame("x") is 00 00 00 01 followed by the one byte.
std::string Frame(const std::string& payload)
{
    return U32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// [type][length][data] as the relay reads it; empty on a timeout.
std::string ReadFirstFrame(CFd& c, std::uint32_t& type, int timeoutMs = 5000)
{
    const std::string head = nettest::ReadExactly(c, 8, timeoutMs);
    // On a short header the caller's type keeps its earlier value, so the scripts start it at 0,
    // which matches no handshake they accept.
    if (head.size() != 8)
        return {};
    type = kvmedia::GetU32BE(head.data());
    return nettest::ReadExactly(c, kvmedia::GetU32BE(head.data() + 4), timeoutMs);
}

// Frames after the handshake carry a length and no type. An empty result also stands for a
// timeout, which the tests use to show that nothing was sent.
std::string ReadFrame(CFd& c, int timeoutMs = 5000)
{
    const std::string head = nettest::ReadExactly(c, 4, timeoutMs);
    if (head.size() != 4)
        return {};
    return nettest::ReadExactly(c, kvmedia::GetU32BE(head.data()), timeoutMs);
}

using TcpEnds = RelayFixture;

TEST_F(TcpEnds, AnAudioSendersAnswerOfEightBytesIsRefusedAndTheSenderDisconnected)
{
    CAudioChannel channel(41);
    // The 12 bytes awaited are type, length and channel. The reply names the right type and
    // channel, so its length of 8 instead of 4 is the one thing to refuse. Holding the connection
    // open means the disconnect has to come from the sender.
    CScriptedPeer relay(
        {CScriptedPeer::Expect(12), CScriptedPeer::Send(U32(2) + U32(8) + U32(41) + U32(0)), CScriptedPeer::Hold()});
    CEndpointNotify notify;
    // The counter is not tied to this sender, so the test compares it with its earlier value
    // rather than with a fixed number.
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::TcpAnswer);
    // The first address is zero and the second is loopback, so reaching the relay at all shows
    // that the zero entry was passed over.
    IAudioSender* sender = CreateAudioSenderTCP(notify, 41, 0, kLoopback, 0, relay.Port(), 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return sender->IsDisconnected(); }));
    EXPECT_EQ(relay.Received(), U32(2) + U32(4) + U32(41))
        << "type 2 naming the channel, to the first non-zero address";
    EXPECT_EQ(notify.connected.load(), 0);
    EXPECT_GT(GetMediaDropCount(EMediaDrop::TcpAnswer), before);
    sender->ReleaseConnections();
}

TEST_F(TcpEnds, AnAudioSenderSendsOnlyWhileTheRelayEnablesIt)
{
    CAudioChannel channel(42);
    std::vector<std::string> frames;
    // Set by the relay's thread after its last write to frames. The test reads the plain vector
    // only after seeing this flag, which orders the two threads.
    std::atomic<bool> done{false};
    CScriptedPeer relay([&](CFd& c) {
        std::uint32_t type = 0;
        if (ReadFirstFrame(c, type) != U32(42) || type != 2)
            return;
        nettest::WriteAll(c, U32(2) + U32(4) + U32(42));
        frames.push_back(ReadFrame(c));  // before the enable: nothing but idle
        // From the relay a single 0x00 enables the sender and 0x01 disables it; in the other
        // direction the same 0x00 is the keep-alive.
        nettest::WriteAll(c, Frame(std::string(1, '\0')));
        frames.push_back(ReadFrame(c));
        // Sent once the voice frame has been read, so the disable cannot overtake it.
        nettest::WriteAll(c, Frame(std::string(1, '\1')));
        // This read is expected to time out. The test does not poll IsDisconnected meanwhile, so
        // no keep-alive can turn up in its place.
        frames.push_back(ReadFrame(c, 1000));
        done = true;
    });
    CEndpointNotify notify;
    IAudioSender* sender = CreateAudioSenderTCP(notify, 42, kLoopback, 0, 0, relay.Port(), 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.relay.load(), kLoopback);
    // Data offered while disabled is dropped, not queued: the first audio the relay reads later is
    // "voice".
    channel.OnAudioChannelData("held", 4);
    EXPECT_EQ(sender->GetSentFrameCount(), 0u);
    // The idle poll's keep-alive is the relay's first frame.
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE(sender->IsDisconnected());
    // The relay's control frame arrives on another thread, so the test waits until the channel
    // shows the new state before it feeds more data.
    ASSERT_TRUE(WaitUntil([&] { return channel.IsAudioSourceEnable(); }));
    channel.OnAudioChannelData("voice", 5);
    ASSERT_TRUE(WaitUntil([&] { return !channel.IsAudioSourceEnable(); }));
    channel.OnAudioChannelData("late", 4);
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 8000));
    EXPECT_EQ(frames[0], std::string(1, '\0')) << "the 11th idle poll's keep-alive";
    EXPECT_EQ(frames[1], "voice");
    EXPECT_EQ(frames[2], "") << "nothing after the disable";
    // Counts "voice" alone: neither the keep-alive nor the two dropped packets are included.
    EXPECT_EQ(sender->GetSentFrameCount(), 1u);
    sender->ReleaseConnections();
}

TEST_F(TcpEnds, AnAudioReceiverDeliversPacketsButNotOneByteFrames)
{
    CScriptedPeer relay([&](CFd& c) {
        std::uint32_t type = 0;
        const std::string first = ReadFirstFrame(c, type);
        // The receiver's handshake is of type 3 and carries 22 bytes, the channel in the first
        // four.
        if (type != 3 || first.size() != 22 || first.substr(0, 4) != U32(43))
            return;
        // Here an answer of 8 bytes is accepted, with the channel first, unlike the audio sender's
        // answer, which must have 4.
        nettest::WriteAll(c, U32(3) + U32(8) + U32(43) + U32(99));
        // The receiver sends this one-byte frame by itself once validated; the test makes no idle
        // poll that could cause it.
        if (ReadFrame(c) != std::string(1, '\0'))
            return;
        // Both frames go out in one write, so the receiver has to split them by their lengths. The
        // one-byte frame comes first: had it been delivered, it would already be in the list when
        // "packet" arrives.
        nettest::WriteAll(c, Frame("x") + Frame("packet"));
        nettest::ReadExactly(c, 1, 3000);
    });
    CEndpointNotify notify;
    IAudioReceiver* receiver =
        CreateAudioReceiverTCP(notify, 43, kLoopback, 0, 0, relay.Port(), 0, 0, 0, 0, 7, 0, "", 0, "", "");
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() > 0; }));
    EXPECT_EQ(notify.Packets(), std::vector<std::string>{"packet"});
    EXPECT_EQ(notify.connected.load(), 1);
    receiver->ReleaseConnections();
}

TEST_F(TcpEnds, AnAudioReceiverWithoutSetAIsNotMade)
{
    CEndpointNotify notify;
    // The second group alone is not enough: without an address in the first, the factory returns
    // null. The next call has the address but port 0, with the same result.
    EXPECT_EQ(CreateAudioReceiverTCP(notify, 1, 0, 0, 0, 5000, kLoopback, 0, 0, 5000, 7, 0, "", 0, "", ""), nullptr);
    EXPECT_EQ(CreateAudioReceiverTCP(notify, 1, kLoopback, 0, 0, 0, 0, 0, 0, 0, 7, 0, "", 0, "", ""), nullptr);
}

// A second sink that is enabled throughout and records what the channel hands it, to show whether
// the sender altered the shared frame.
class CFrameSink : public CVideoSink {
public:
    explicit CFrameSink(CVideoChannel& channel) : CVideoSink(channel, 0)
    {
        // Enabled before attaching, so the channel does not see this sink in a disabled state.
        m_bEnable.store(true);
        Attach();
    }
    ~CFrameSink() override { ReleaseConnections(); }
    // The list has no lock: it relies on being filled on the thread that feeds the channel, which
    // is the test's own.
    void OnVideoChannelData(const void* data, int len) override
    {
        frames.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(len));
    }
    std::uint32_t GetBufferingFrameCount() override { return 0; }
    std::vector<std::string> frames;
};

TEST_F(TcpEnds, TheVideoSenderNumbersItsFramesPerLinkAndLeavesTheChannelsFrameAlone)
{
    CVideoChannel channel(44);
    std::vector<std::string> got;
    std::atomic<bool> done{false};
    CScriptedPeer relay([&](CFd& c) {
        std::uint32_t type = 0;
        if (ReadFirstFrame(c, type) != U32(44) || type != 7)
            return;
        // The answer and the enabling 0x04 go out together, so the sender must also handle a
        // control frame that directly follows the answer.
        nettest::WriteAll(c, U32(7) + U32(4) + U32(44) + Frame("\x04"));
        for (int i = 0; i < 3; ++i)
            got.push_back(ReadFrame(c));
        nettest::WriteAll(c, Frame("\x06"));
        done = true;
        // Keeps the connection open for up to 3 s, so that the key frame request is handled while
        // the link is still up.
        nettest::ReadExactly(c, 1, 3000);
    });
    CEndpointNotify notify;
    IVideoSender* sender = CreateVideoSenderTCP(notify, 44, kLoopback, kLoopback, 0, relay.Port(), 0, "", 0, "", "");
    ASSERT_NE(sender, nullptr);
    // Waits for the relay's enable (0x04) to reach the sender: the channel
    // shows it only while the sender is its one sink, as the other sink is
    // always enabled.
    ASSERT_TRUE(WaitUntil([&] { return channel.IsVideoSourceEnable() && notify.connected.load() == 1; }));
    CFrameSink other(channel);
    // One leading byte, two bytes 7f 7f where the sender puts its number, and eight bytes of
    // picture. The literal is split because 'a' is a hex digit and would otherwise be read as part
    // of the last escape.
    const std::string frame(
        "\x01\x7f\x7f"
        "abcdefgh",
        11);
    // Frames without a picture byte are dropped before their header is
    // read or numbered: the relay's first frame is still number 0.
    for (int n = 0; n <= 3; ++n)
        channel.OnVideoChannelData(frame.data(), n);
    // Forgets whatever the short frames left here, so the comparison below sees full frames alone.
    other.frames.clear();
    for (int i = 0; i < 3; ++i)
        channel.OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    ASSERT_EQ(got.size(), 3u);
    for (std::uint16_t i = 0; i < 3; ++i) {
        // The number is a big-endian 16-bit value at offset 1: the third frame carries 00 02 in
        // place of 7f 7f, and everything from offset 3 on stays as it was fed.
        EXPECT_EQ(kvmedia::GetU16BE(got[i].data() + 1), i);
        EXPECT_EQ(got[i].substr(3), frame.substr(3));
    }
    // Had the sender written its number into the channel's own buffer, these copies would show it
    // instead of 7f 7f.
    for (const std::string& f : other.frames)
        EXPECT_EQ(f, frame) << "the other sinks see the channel's frame unchanged";
    EXPECT_TRUE(WaitUntil([&] { return notify.keyFrames.load() == 1; })) << "0x06 asks for a key frame";
    EXPECT_EQ(notify.connected.load(), 1);
    sender->ReleaseConnections();
}

// Stands in for the media client that owns a link: it decides whether an answer is valid and
// records the callbacks for the test to poll.
class CLinkOwner : public kvmedia::CClientTCPNotify {
public:
    explicit CLinkOwner(bool ownKeepAlive) : m_own(ownKeepAlive) {}
    bool OnValidate(std::uint32_t, const void* data, int len) override
    {
        // The length is tested first, so the four-byte read stays within the data. An answer
        // naming 46 is refused here.
        return len == 4 && kvmedia::GetU32BE(static_cast<const char*>(data)) == 45;
    }
    void OnConnected(std::uint32_t ip) override
    {
        // Stored before the counter rises, because the tests wait for the counter and then read
        // the address.
        relay.store(ip);
        ++connected;
    }
    void OnReceivedFrame(const char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    // Returning true tells the link that the owner has sent its own keep-alive, and the link then
    // sends none.
    bool OnKeepAlive() override
    {
        ++keepAlives;
        return m_own;
    }
    std::vector<std::string> Frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    std::atomic<std::uint32_t> relay{0};
    std::atomic<int> connected{0};
    std::atomic<int> keepAlives{0};

private:
    bool m_own;
    std::mutex m_mutex;
    std::vector<std::string> m_frames;
};

// A link is given up through ReleaseConnections, not delete. The tests declare the owner before
// the link, so the link is released while its owner still exists.
struct CReleaseLink {
    void operator()(kvmedia::CClientTCP* link) const { link->ReleaseConnections(); }
};
using LinkPtr = std::unique_ptr<kvmedia::CClientTCP, CReleaseLink>;

// A link to CLinkOwner's channel 45, started and not yet connected.
LinkPtr StartLink(CLinkOwner& owner)
{
    LinkPtr link(new kvmedia::CClientTCP(owner));
    char channel[4];
    kvmedia::PutU32BE(channel, 45);
    // EXPECT rather than ASSERT, since gtest's fatal assertions can be used only in functions that
    // return void.
    EXPECT_TRUE(link->Start(7, channel, 4));
    return link;
}

// May be called several times on one link; each call adds a further address to try.
bool ConnectTo(kvmedia::CClientTCP& link, std::uint16_t port)
{
    return link.Connect(kLoopback, port, 0, "", 0, "", "");
}

TEST_F(TcpEnds, AnIdleLinkSendsAKeepAliveOnEveryEleventhPollUnlessTheOwnerSentItsOwn)
{
    for (bool own : {false, true}) {
        std::string first;
        std::atomic<bool> done{false};
        CScriptedPeer relay([&](CFd& c) {
            std::uint32_t type = 0;
            if (ReadFirstFrame(c, type) != U32(45))
                return;
            nettest::WriteAll(c, U32(7) + U32(4) + U32(45));
            // In the case without an own keep-alive, the eleven polls below have to fall within
            // these 500 ms; in the other case the read runs into the timeout and leaves the string
            // empty.
            first = ReadFrame(c, 500);
            done = true;
        });
        CLinkOwner owner(own);
        LinkPtr link = StartLink(owner);
        ASSERT_TRUE(ConnectTo(*link, relay.Port()));
        // Waits on the owner's counter and not on IsDisconnected, which would itself count as a
        // poll and shift the eleventh.
        ASSERT_TRUE(WaitUntil([&] { return owner.connected.load() == 1; }));
        EXPECT_EQ(owner.relay.load(), kLoopback);
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(link->IsDisconnected());
        EXPECT_EQ(owner.keepAlives.load(), 0);
        EXPECT_FALSE(link->IsDisconnected());
        EXPECT_EQ(owner.keepAlives.load(), 1) << "the 11th idle poll";
        // The string is written by the relay's thread and may be read only once this flag is set.
        ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
        EXPECT_EQ(first, own ? std::string() : std::string(1, '\0')) << (own ? "the owner's own" : "0x00");
    }
}

// Generous real-time limits of the scripted relays: a link under test may
// hold a connection for a while before it sends the handshake.
constexpr int kRelayWaitMs = 30000;
// Shorter than the relays' own limit, so a failing test gives up before a relay drops its
// connection and changes the picture.
constexpr std::uint32_t kLinkWaitMs = 20000;

// One relay address of a link to channel 45: it reads the handshake and
// answers as its part says, once answerWhen holds; it records what the link
// did with the connection.
class CLinkRelay {
public:
    enum class EPart { Validates, AnswersAnotherChannel, ClosesWithoutAnswer, AnswersAnOversizeLength, Silent };

    // Without a condition the relay answers as soon as it has the handshake.
    explicit CLinkRelay(EPart part, std::function<bool()> answerWhen = {})
        : m_part(part), m_answerWhen(std::move(answerWhen)), m_peer([this](CFd& c) { Serve(c); })
    {
    }
    std::uint16_t Port() const { return m_peer.Port(); }
    // Counts connections whether or not a handshake followed, which lets a test tell an address
    // that is merely open from one in use.
    int Connections() { return m_peer.Connections(); }

    std::atomic<int> handshakes{0};
    // The link closed the connection (after the relay's part was played).
    std::atomic<bool> closedByLink{false};

private:
    void Serve(CFd& c)
    {
        std::uint32_t type = 0;
        const std::string first = ReadFirstFrame(c, type, kRelayWaitMs);
        if (type == 7 && first == U32(45))
            ++handshakes;
        // Nothing was read, either because the link closed the connection or because the time ran
        // out. The check with a zero wait tells the two apart.
        if (first.empty()) {
            closedByLink = nettest::WaitForClose(c, 0);
            return;
        }
        // Blocks the relay's own thread until the condition holds; if it does not hold in time,
        // the relay leaves without an answer.
        if (m_answerWhen && !WaitUntil(m_answerWhen, kRelayWaitMs))
            return;
        switch (m_part) {
        case EPart::Validates:
            // A data frame follows the answer in the same write, so the test can also see that
            // frames flow from the relay that validated.
            nettest::WriteAll(c, U32(7) + U32(4) + U32(45) + Frame("validated"));
            break;
        case EPart::AnswersAnotherChannel:
            nettest::WriteAll(c, U32(7) + U32(4) + U32(46));
            break;
        // Returns without the wait below, so closedByLink stays false for this part.
        case EPart::ClosesWithoutAnswer:
            return;
        case EPart::AnswersAnOversizeLength:
            // Sends the header and no body, so the link has to refuse on the announced length
            // without waiting for the data.
            nettest::WriteAll(c, U32(7) + U32(8000000));
            break;
        case EPart::Silent:
            break;
        }
        closedByLink = nettest::WaitForClose(c, kRelayWaitMs);
    }

    const EPart m_part;
    const std::function<bool()> m_answerWhen;
    // Being last also makes it the first member destroyed, ahead of the callable and the counters
    // that Serve uses.
    CScriptedPeer m_peer;  // last: its thread serves from construction on
};

using EPart = CLinkRelay::EPart;

struct RefusalCase {
    EPart first;
    const char* name;
    const char* note;
};

// gtest finds this by the argument's type and prints the note for a parameter; otherwise it would
// show the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.note;
}

// The ways a first address can fail without time passing. The silent relay needs an advanced clock
// and has a test of its own further down.
const RefusalCase kRefusals[] = {
    {EPart::AnswersAnotherChannel, "AnswersAnotherChannel", "the owner refuses the answer"},
    {EPart::ClosesWithoutAnswer, "ClosesWithoutAnswer", "the relay closes without an answer"},
    {EPart::AnswersAnOversizeLength, "AnswersAnOversizeLength", "the answer's length is over the limit"},
};

class LinkRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LinkRefusal, TheNextOpenConnectionGetsTheHandshakeAndTheLinkValidatesThere)
{
    const RefusalCase& c = GetParam();
    // Declared before the first relay, whose condition refers to it from another thread; the first
    // is thus also destroyed earlier.
    CLinkRelay second(EPart::Validates);
    // The first answers once the second has a connection, which then waits
    // for the handshake, or comes just after.
    CLinkRelay first(c.first, [&] { return second.Connections() > 0; });
    CLinkOwner owner(false);
    LinkPtr link = StartLink(owner);
    ASSERT_TRUE(ConnectTo(*link, first.Port()));
    // The second address is added only after the first has the handshake, which fixes who is asked
    // first.
    ASSERT_TRUE(WaitUntil([&] { return first.handshakes.load() == 1; }, kLinkWaitMs));
    ASSERT_TRUE(ConnectTo(*link, second.Port()));
    ASSERT_TRUE(WaitUntil([&] { return owner.connected.load() == 1; }, kLinkWaitMs)) << c.note;
    EXPECT_EQ(owner.relay.load(), kLoopback);
    EXPECT_TRUE(WaitUntil([&] { return owner.Frames().size() == 1; }, kLinkWaitMs));
    EXPECT_EQ(owner.Frames(), std::vector<std::string>{"validated"}) << "frames of the second relay";
    // The failure of one address must not show as a disconnect of the link, even in later polls.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(link->IsDisconnected()) << c.note;
    // In the excluded case the relay closes the connection itself, so there is no close by the
    // link to observe.
    if (c.first != EPart::ClosesWithoutAnswer) {
        EXPECT_TRUE(WaitUntil([&] { return first.closedByLink.load(); }, kLinkWaitMs))
            << "the refused connection is closed";
    }
    // The refused address is not asked again, and the second gets a single handshake.
    EXPECT_EQ(first.handshakes.load(), 1);
    EXPECT_EQ(second.handshakes.load(), 1);
    EXPECT_EQ(owner.connected.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(FirstAddress, LinkRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LinkAddresses, AnAddressThatRefusesTheConnectionLeavesTheLinkToTheOneThatValidates)
{
    // Runs both orders, so the dead address is met once before and once after the relay that
    // validates.
    for (bool refusedFirst : {true, false}) {
        CLinkRelay relay(EPart::Validates);
        CLinkOwner owner(false);
        LinkPtr link = StartLink(owner);
        // A port with no listener. Connecting to it is still expected to return true: the call
        // starts the attempt, and the refusal shows up later.
        const std::uint16_t nobody = nettest::FreeLoopbackPort();
        for (std::uint16_t port : refusedFirst ? std::vector<std::uint16_t>{nobody, relay.Port()}
                                               : std::vector<std::uint16_t>{relay.Port(), nobody})
            ASSERT_TRUE(ConnectTo(*link, port));
        ASSERT_TRUE(WaitUntil([&] { return owner.connected.load() == 1; }, kLinkWaitMs)) << refusedFirst;
        EXPECT_TRUE(WaitUntil([&] { return owner.Frames().size() == 1; }, kLinkWaitMs));
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(link->IsDisconnected()) << refusedFirst;
        EXPECT_EQ(relay.handshakes.load(), 1);
    }
}

TEST(LinkAddresses, OneHandshakeRunsAtATimeAndTheConnectionsLeftOverCloseUnused)
{
    CLinkRelay a(EPart::Validates);
    CLinkRelay b(EPart::Validates);
    CLinkRelay c(EPart::Validates);
    CLinkOwner owner(false);
    LinkPtr link = StartLink(owner);
    // Which of the three gets the handshake is left open, so the checks below count over all of
    // them instead of naming a winner.
    for (CLinkRelay* relay : {&a, &b, &c})
        ASSERT_TRUE(ConnectTo(*link, relay->Port()));
    ASSERT_TRUE(WaitUntil([&] { return owner.connected.load() == 1 && owner.Frames().size() == 1; }, kLinkWaitMs));
    // Every address accepts; the two that did not get the handshake see
    // their connection closed without a byte.
    ASSERT_TRUE(WaitUntil(
        [&] {
            int closed = 0;
            // Each term adds 1 for a relay that saw no handshake and whose connection the link
            // closed. With three relays and one winner the sum must reach 2.
            for (CLinkRelay* relay : {&a, &b, &c})
                closed += relay->handshakes.load() == 0 && relay->closedByLink.load();
            return closed == 2;
        },
        kLinkWaitMs))
        << "handshakes " << a.handshakes.load() << b.handshakes.load() << c.handshakes.load();
    EXPECT_EQ(a.handshakes.load() + b.handshakes.load() + c.handshakes.load(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(link->IsDisconnected());
    EXPECT_EQ(owner.connected.load(), 1);
    EXPECT_EQ(owner.Frames(), std::vector<std::string>{"validated"});
}

TEST(LinkAddresses, WithEveryAddressSilentTheLinkFailsOnceEachHandshakeExpired)
{
    // Made before the link, so the link's times come from this clock and move only with Advance.
    // The waits on the relays' threads still need real time to pass.
    CTestClock clock;
    CLinkRelay first(EPart::Silent);
    CLinkRelay second(EPart::Silent);
    CLinkOwner owner(false);
    LinkPtr link = StartLink(owner);
    ASSERT_TRUE(ConnectTo(*link, first.Port()));
    // Puts the start of the first handshake at 0 ms of the test clock, from which the times below
    // are counted.
    ASSERT_TRUE(WaitUntil([&] { return first.handshakes.load() == 1; }, kLinkWaitMs));
    // The second attempt starts half-way through the first handshake's time,
    // so that it is still within its own connect limit when that expires.
    clock.Advance(30000);
    ASSERT_TRUE(ConnectTo(*link, second.Port()));
    ASSERT_TRUE(WaitUntil([&] { return second.Connections() == 1; }, kLinkWaitMs));
    // Now exactly 60000 ms after the first handshake. The limit has to be exceeded, not just
    // reached.
    clock.Advance(30000);
    EXPECT_FALSE(link->IsDisconnected()) << "60 s: not yet expired";
    EXPECT_EQ(second.handshakes.load(), 0) << "one handshake at a time";
    // At 60001 ms the next poll drops the first connection and turns to the second, which has been
    // open for 30001 ms.
    clock.Advance(1);
    EXPECT_FALSE(link->IsDisconnected()) << "the first expired; the second address is left";
    ASSERT_TRUE(WaitUntil([&] { return second.handshakes.load() == 1; }, kLinkWaitMs))
        << "the second gets the handshake";
    EXPECT_TRUE(WaitUntil([&] { return first.closedByLink.load(); }, kLinkWaitMs))
        << "the expired connection is closed";
    // The second handshake started at 60001 ms of the link's time.
    clock.Advance(60000);
    EXPECT_FALSE(link->IsDisconnected());
    // From 60001 to 120002 are 60001 ms, one more than the limit, and no address is left to turn
    // to.
    clock.Advance(1);
    EXPECT_TRUE(link->IsDisconnected()) << "every address has failed";
    EXPECT_TRUE(WaitUntil([&] { return second.closedByLink.load(); }, kLinkWaitMs));
    // Later polls must neither revive the link nor start a new attempt, which the totals below
    // confirm with one connection and one handshake per relay.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(60001);
        EXPECT_TRUE(link->IsDisconnected()) << "and stays failed";
    }
    EXPECT_EQ(owner.connected.load(), 0);
    EXPECT_EQ(first.Connections() + second.Connections(), 2);
    EXPECT_EQ(first.handshakes.load() + second.handshakes.load(), 2);
}

}  // namespace
