// Desktop and file senders and receivers against test sockets playing the
// platform relay at several loopback addresses (UDP) and scripted relays
// (TCP): the address sets, who may answer, the relay choice, the frame
// rules and the silence limits on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "EndpointNotify.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/DesktopChannel.h"
#include "media/FileChannel.h"
#include "media/IDesktopReceiver.h"
#include "media/IDesktopSender.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"
#include "media/McuTcpValidate.h"
#include "media/SCTPSession.h"
#include "nettest/LoopbackPort.h"
#include "RelayFixture.h"

namespace {

constexpr std::uint32_t kA1 = 0x7f000001, kA2 = 0x7f000002, kB1 = 0x7f000003, kB2 = 0x7f000004;

// Connects itself on construction, because the Create functions look the channel up by id: a
// sender for id 22 is null while just channel 21 is held. Declare it before the endpoint that
// names it.
class CDesktopOwner : public CDesktopChannel {
public:
    explicit CDesktopOwner(std::uint32_t id) : CDesktopChannel(id) { Connect(); }
    void OnDesktopSinkData(const void*, int) override {}
};

// Desktop and file channels are looked up separately, so the tests hold both media under one id,
// such as 21, at the same time.
class CFileOwner : public CFileChannel {
public:
    explicit CFileOwner(std::uint32_t id) : CFileChannel(id) { Connect(); }
    void OnFileSinkData(const void*, int) override {}
};

// Serves all four notify interfaces, so a test reads the same connected count, relay address and
// frame log whichever medium it runs. Endpoints take it by reference: declare it before they are
// created and release them before it goes out of scope.
class CNotify : public IDesktopSenderNotify,
                public IFileSenderNotify,
                public IDesktopReceiverNotify,
                public IFileReceiverNotify,
                public CHeard {
public:
    void OnDesktopSenderConnected(std::uint32_t ip) override { Connected(ip); }
    void OnFileSenderConnected(std::uint32_t ip) override { Connected(ip); }
    void OnDesktopReceiverConnected(std::uint32_t ip) override { Connected(ip); }
    void OnFileReceiverConnected(std::uint32_t ip) override { Connected(ip); }
    void OnDesktopReceiverData(const char* data, int len) override { Data(data, len); }
    void OnFileReceiverData(const char* data, int len) override { Data(data, len); }
    std::vector<std::string> Frames() { return Packets(); }
};

class StreamEndpoints : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        a1 = std::make_unique<CUdpPeer>(kA1);
        // An endpoint takes a single port for its whole address set. The port a1 was given is
        // therefore forced on the other three sockets.
        relayPort = a1->Port();
        a2 = std::make_unique<CUdpPeer>(kA2, relayPort);
        b1 = std::make_unique<CUdpPeer>(kB1, relayPort);
        b2 = std::make_unique<CUdpPeer>(kB2, relayPort);
    }
    // The register carries its token in id2, and the answer must bring it back in id1. The
    // answer's own id2 is the id the relay assigns, which the sender uses from then on.
    std::string RegisterAnswer(std::uint8_t type, std::uint32_t token, std::uint32_t senderId)
    {
        McuDatagram d;
        d.type = type;
        d.command = type == MCU_MEDIA_DESKTOP ? MCU_DESKTOP_REGISTER_ACK : MCU_FILE_REGISTER_ACK;
        d.id1 = token;
        d.id2 = senderId;
        return McuDatagramBytes(d);
    }
    std::unique_ptr<CUdpPeer> a1, a2, b1, b2;
    std::uint16_t relayPort = 0;
};

// --- senders ----------------------------------------------------------------

TEST_F(StreamEndpoints, ASenderNeedsAChannelAnAddressAndAPort)
{
    CDesktopOwner desktop(21);
    CFileOwner file(21);
    CNotify notify;
    // These calls break one condition at a time: no address in the set, a zero port, an id no
    // channel holds. The result is null, so callers must check it before use.
    EXPECT_EQ(CreateDesktopSenderUDP(notify, 21, 0, 0, 0, relayPort), nullptr);
    EXPECT_EQ(CreateDesktopSenderUDP(notify, 21, kA1, 0, 0, 0), nullptr);
    EXPECT_EQ(CreateDesktopSenderUDP(notify, 22, kA1, 0, 0, relayPort), nullptr) << "no channel 22";
    EXPECT_EQ(CreateFileSenderUDP(notify, 21, 0, 0, 0, relayPort), nullptr);
    EXPECT_EQ(CreateDesktopSenderTCP(notify, 21, 0, 0, 0, relayPort, 0, "", 0, "", ""), nullptr);
    EXPECT_EQ(CreateFileSenderTCP(notify, 21, kA1, 0, 0, 0, 0, "", 0, "", ""), nullptr);
    // A refused call must not have sent a register either. The call for channel 22 named a1 with a
    // valid port, so a stray datagram would arrive here.
    EXPECT_TRUE(ReadAll(*a1, 100).empty());
}

TEST_F(StreamEndpoints, TheRegisterGoesOnceToEachDistinctAddressOfTheSet)
{
    CDesktopOwner desktop(21);
    CFileOwner file(21);
    CNotify notify;
    // A zero slot is skipped and does not end the set: with (0, kA2, 0) the register goes to a2.
    IDesktopSender* onlyTwo = CreateDesktopSenderUDP(notify, 21, 0, kA2, 0, relayPort);
    ASSERT_NE(onlyTwo, nullptr);
    EXPECT_TRUE(ReadAll(*a1, 100).empty());
    const auto atTwo = ReadAll(*a2);
    ASSERT_EQ(atTwo.size(), 1u);
    EXPECT_EQ(atTwo[0].command, MCU_DESKTOP_REGISTER);
    EXPECT_EQ(atTwo[0].id1, 21u);

    // Three equal addresses count as one, so b1 gets one register and not three.
    IFileSender* same = CreateFileSenderUDP(notify, 21, kB1, kB1, kB1, relayPort);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(CountCommand(ReadAll(*b1), MCU_FILE_REGISTER), 1);
    // IsDisconnected is more than a query. While the sender is unanswered, a call also repeats the
    // register, so the number of polls decides how many datagrams the relay sees.
    same->IsDisconnected();
    EXPECT_EQ(CountCommand(ReadAll(*b1), MCU_FILE_REGISTER), 1) << "one register per poll";

    // ReleaseConnections ends the endpoint. No test here touches the pointer after it.
    onlyTwo->ReleaseConnections();
    same->ReleaseConnections();
    EXPECT_TRUE(ReadAll(*a2, 200).empty()) << "an unregistered sender sends no disconnect";
    EXPECT_TRUE(ReadAll(*b1, 100).empty());
}

TEST_F(StreamEndpoints, TheFirstAnswerBindsTheSenderAndOnlyItsRelayIsHeard)
{
    CDesktopOwner desktop(23);
    CNotify notify;
    IDesktopSender* sender = CreateDesktopSenderUDP(notify, 23, kA1, kA2, 0, relayPort);
    ASSERT_NE(sender, nullptr);
    const auto reg = ReadAll(*a1);
    ASSERT_EQ(reg.size(), 1u);
    // Takes a2's copy of the register out of its socket, so that the later read from a2 finds the
    // keep-alive answer alone.
    ReadAll(*a2);
    const std::uint32_t token = reg[0].id2;

    // b2 already holds relayPort at kB2, so this socket gets another port. The token it sends is
    // the right one, which leaves the source as the reason to ignore it.
    CUdpPeer outsider(kB2);
    outsider.SendTo(port, RegisterAnswer(MCU_MEDIA_DESKTOP, token, 500));
    // Nothing is expected to arrive here; the read gives the relay thread time to handle the
    // datagram. An event that must not happen cannot be polled for.
    ReadAll(outsider, 200);
    EXPECT_EQ(notify.connected.load(), 0) << "an answer from outside the set";

    // The second address of the set answers first and wins, so the order of the addresses gives no
    // priority.
    a2->SendTo(port, RegisterAnswer(MCU_MEDIA_DESKTOP, token, 77));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.relay.load(), kA2);
    // Both late answers carry the right token. Neither 88 from the bound relay nor 99 from the
    // other one may replace 77, which the keep-alive answer below confirms.
    a2->SendTo(port, RegisterAnswer(MCU_MEDIA_DESKTOP, token, 88));
    a1->SendTo(port, RegisterAnswer(MCU_MEDIA_DESKTOP, token, 99));
    ReadAll(*a1, 200);
    EXPECT_EQ(notify.connected.load(), 1) << "a second id, and another relay, are ignored";

    // The relay's keep-alive is answered once with the assigned id.
    a2->SendTo(port, Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_SENDER_KEEPALIVE, token));
    const auto answer = ReadAll(*a2);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].command, MCU_DESKTOP_SENDER_KEEPALIVE_ACK);
    EXPECT_EQ(answer[0].id1, 77u);
    // a1 was sent the register too, but once a2 has bound the sender, a keep-alive from a1 gets no
    // reply.
    a1->SendTo(port, Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_SENDER_KEEPALIVE, token));
    EXPECT_TRUE(ReadAll(*a1, 200).empty());

    sender->ReleaseConnections();
    const auto bye = ReadAll(*a2);
    // The disconnect goes out three times, since a datagram may be lost.
    EXPECT_EQ(CountCommand(bye, MCU_DESKTOP_SENDER_DISCONNECT), 3);
}

TEST_F(StreamEndpoints, ASenderGivesUpAfter30SecondsUnansweredOr180Silent)
{
    // Stands before the senders so that the times they note come from this clock. Three minutes
    // then pass in a few Advance calls.
    CTestClock clock;
    CFileOwner file(24);
    CNotify notify;
    // Two senders share the channel but have different relays. b1 answers and a1 stays silent, so
    // one test covers both limits.
    IFileSender* waiting = CreateFileSenderUDP(notify, 24, kA1, 0, 0, relayPort);
    IFileSender* answered = CreateFileSenderUDP(notify, 24, kB1, 0, 0, relayPort);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(answered, nullptr);
    ReadAll(*a1);
    const auto reg = ReadAll(*b1);
    ASSERT_EQ(reg.size(), 1u);
    b1->SendTo(port, RegisterAnswer(MCU_MEDIA_FILE, reg[0].id2, 5));
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    // The limit must be exceeded, not just reached: at 30000 ms the sender still waits, at 30001
    // ms it has given up.
    clock.Advance(30000);
    EXPECT_FALSE(waiting->IsDisconnected());
    clock.Advance(1);
    EXPECT_TRUE(waiting->IsDisconnected());
    EXPECT_FALSE(answered->IsDisconnected());
    // Brings the clock to 30001 + 150000 = 180001 ms, one past the 180 seconds allowed since b1
    // was last heard.
    clock.Advance(150000);
    EXPECT_TRUE(answered->IsDisconnected());
    waiting->ReleaseConnections();
    answered->ReleaseConnections();
}

TEST_F(StreamEndpoints, OneByteFramesAreQueuedByTheDesktopUdpSenderOnly)
{
    CDesktopOwner desktop(25);
    CFileOwner file(25);
    CNotify notify;
    // Neither register is answered in this test. The senders accept frames from their channels all
    // the same, before any relay has given them an id.
    IDesktopSender* d = CreateDesktopSenderUDP(notify, 25, kA1, 0, 0, relayPort);
    IFileSender* f = CreateFileSenderUDP(notify, 25, kA1, 0, 0, relayPort);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(f, nullptr);
    // The relay thread moves a queued frame into an idle reliable session at
    // once. A first frame that no relay acknowledges keeps each session busy,
    // so that whatever the sender takes next stays in its queue.
    desktop.OnDesktopChannelData("ab", 2);
    file.OnFileChannelData("ab", 2);
    // Both queues must be empty before the next frame. Otherwise "ab" could still be counted with
    // "x", and the desktop queue would read 2 instead of 1.
    ASSERT_TRUE(WaitUntil([&] { return desktop.GetBufferingFrameCount() == 0 && file.GetBufferingFrameCount() == 0; }));
    desktop.OnDesktopChannelData("x", 1);
    file.OnFileChannelData("x", 1);
    // The desktop sender takes the 1-byte frame and keeps it queued behind the busy session. The
    // file sender drops it, so its count stays 0.
    EXPECT_EQ(desktop.GetBufferingFrameCount(), 1u);
    EXPECT_EQ(file.GetBufferingFrameCount(), 0u);
    d->ReleaseConnections();
    f->ReleaseConnections();
}

// A scripted relay on TCP: accepts one connection and reads its first frame.
struct ScriptedRelay {
    // Must be declared before listener. Members are initialised in declaration order, and
    // ListenTcp writes the chosen port here; the other way round, the = 0 would wipe it.
    std::uint16_t port = 0;
    nettest::CFd listener = nettest::ListenTcp(&port);
    nettest::CFd conn;
    std::string first;
    // Returns false when no connection came or fewer than firstLength bytes were read. Look into
    // first only after a true result, since the tests read at fixed offsets in it.
    bool Accept(std::size_t firstLength)
    {
        conn = nettest::AcceptTcp(listener);
        first = conn ? nettest::ReadExactly(conn, firstLength) : std::string();
        return first.size() == firstLength;
    }
    // Sends 12 bytes: the type, the body length 4 and the value, all big-endian. For 42 the last
    // eight bytes are 00 00 00 04 00 00 00 2a.
    bool Answer(std::uint32_t type, std::uint32_t value)
    {
        std::string a(12, '\0');
        kvmedia::PutU32BE(&a[0], type);
        kvmedia::PutU32BE(&a[4], 4);
        kvmedia::PutU32BE(&a[8], value);
        return nettest::WriteAll(conn, a);
    }
};

TEST_F(StreamEndpoints, TcpSendersValidateWithANonZeroIdAndSendEveryFrame)
{
    struct Case {
        bool desktop;
        std::uint32_t answer;
        bool connected;
    };
    // The value answered to a sender is its assigned id, and 0 means refusal. Both media are run
    // through both outcomes, with new channels and a new relay in each round.
    for (const Case c : {Case{true, 0, false}, Case{true, 42, true}, Case{false, 0, false}, Case{false, 43, true}}) {
        CDesktopOwner desktop(26);
        CFileOwner file(26);
        CNotify notify;
        ScriptedRelay relay;
        IDesktopSender* d = nullptr;
        IFileSender* f = nullptr;
        // The desktop sender gets the relay in the first slot and the file sender in the second,
        // so skipping a zero slot is covered for TCP as well.
        if (c.desktop)
            d = CreateDesktopSenderTCP(notify, 26, kA1, 0, 0, relay.port, 0, "", 0, "", "");
        else
            f = CreateFileSenderTCP(notify, 26, 0, kA1, 0, relay.port, 0, "", 0, "", "");
        ASSERT_TRUE(d || f);
        // The sender's first frame is 12 bytes: type, body length, and the channel id at offset 8.
        ASSERT_TRUE(relay.Accept(12));
        const std::uint32_t type = c.desktop ? MCU_TCP_DESKTOP_SENDER : MCU_TCP_FILE_SENDER;
        EXPECT_EQ(kvmedia::GetU32BE(relay.first.data()), type);
        EXPECT_EQ(kvmedia::GetU32BE(relay.first.data() + 8), 26u);
        ASSERT_TRUE(relay.Answer(type, c.answer));
        // One of d and f is set, as checked above; the poll goes to that one.
        auto dead = [&] { return d ? d->IsDisconnected() : f->IsDisconnected(); };
        if (!c.connected) {
            EXPECT_TRUE(WaitUntil(dead)) << "an id of 0 refuses";
            EXPECT_EQ(notify.connected.load(), 0);
        } else {
            ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
            EXPECT_EQ(notify.relay.load(), kA1);
            if (d)
                desktop.OnDesktopChannelData("x", 1);
            else
                file.OnFileChannelData("x", 1);
            // A frame on TCP is a 4-byte big-endian length and then the payload, here 00 00 00 01
            // and 'x'. The explicit size 5 keeps the leading zero bytes in the string. The file
            // sender sends the frame here, though over UDP it drops it.
            EXPECT_EQ(nettest::ReadExactly(relay.conn, 5), std::string("\0\0\0\1x", 5)) << "1-byte frames go too";
            EXPECT_FALSE(dead());
        }
        if (d)
            d->ReleaseConnections();
        else
            f->ReleaseConnections();
    }
}

// --- receivers ----------------------------------------------------------------

TEST_F(StreamEndpoints, TheReceiverChoosesItsRelayAndConnectsToEachDistinctAddress)
{
    // b is the second address set. bPort is a flag: non-zero is replaced by relayPort below. viaB
    // tells which set must receive the connects.
    struct Case {
        const char* note;
        std::uint32_t b[3];
        std::uint16_t bPort;
        bool direct;
        bool viaB;
    };
    // The second set is used if it has an address and a port, shares no address with the first
    // set, and the direct flag is off. Each of the four false rows breaks one of these conditions.
    const Case cases[] = {
        {"second set zero", {0, 0, 0}, 1, false, false},
        {"second set without a port", {kB1, 0, 0}, 0, false, false},
        {"second set names the first relay", {kB2, kA1, 0}, 1, false, false},
        {"second set different", {kB1, kB1, kB2}, 1, false, true},
        {"the direct flag", {kB1, 0, 0}, 1, true, false},
    };
    CDesktopOwner desktop(31);
    CFileOwner file(31);
    for (const Case& c : cases) {
        for (const bool isDesktop : {true, false}) {
            CNotify notify;
            const std::uint16_t bPort = c.bPort ? relayPort : 0;
            IDesktopReceiver* d = nullptr;
            IFileReceiver* f = nullptr;
            if (isDesktop)
                d = CreateDesktopReceiverUDP(notify, 31, kA1, kA1, kA2, relayPort, c.b[0], c.b[1], c.b[2], bPort,
                                             c.direct);
            else
                f = CreateFileReceiverUDP(notify, 31, kA1, kA1, kA2, relayPort, c.b[0], c.b[1], c.b[2], bPort,
                                          c.direct);
            ASSERT_TRUE(d || f) << c.note;
            // Collects the raw bytes from all four sockets, so the length check covers each
            // datagram wherever it arrived.
            std::vector<std::string> raw;
            const auto atA1 = ReadAll(*a1, raw, 150);
            const auto atA2 = ReadAll(*a2, raw, 50);
            const auto atB1 = ReadAll(*b1, raw, 50);
            const auto atB2 = ReadAll(*b2, raw, 50);
            // Type and command take 2 bytes, two ids 8 and three addresses 12, which makes 22 for
            // a file connect. The desktop connect adds a 2-byte port.
            const std::size_t length = isDesktop ? 24 : 22;
            for (const std::string& bytes : raw)
                EXPECT_EQ(bytes.size(), length) << c.note;
            if (c.viaB) {
                EXPECT_TRUE(atA1.empty() && atA2.empty()) << c.note;
                ASSERT_EQ(atB1.size(), 1u) << c.note;
                ASSERT_EQ(atB2.size(), 1u) << c.note;
                // When the second set is used, the connect carries the first set, telling the
                // contacted relay where the stream comes from. The slots stay as given: kA1 in 0,
                // kA2 in 2.
                EXPECT_EQ(atB1[0].source.ip[0], kA1) << c.note;
                EXPECT_EQ(atB1[0].source.ip[2], kA2) << c.note;
                EXPECT_EQ(atB1[0].source.port, isDesktop ? relayPort : 0) << c.note;
            } else {
                EXPECT_TRUE(atB1.empty() && atB2.empty()) << c.note;
                ASSERT_EQ(atA1.size(), 1u) << c.note;
                ASSERT_EQ(atA2.size(), 1u) << c.note;
                // A first-set relay is asked for its own channel, so the source fields are zero
                // and id2 holds the channel id.
                EXPECT_EQ(atA1[0].source.ip[0], 0u) << c.note;
                EXPECT_EQ(atA1[0].id2, 31u) << c.note;
            }
            if (d)
                d->ReleaseConnections();
            else
                f->ReleaseConnections();
        }
    }
    CNotify notify;
    EXPECT_EQ(CreateFileReceiverUDP(notify, 32, kA1, 0, 0, relayPort, 0, 0, 0, 0, false), nullptr) << "no channel 32";
}

// The test's sink: a reliable session whose packets go to the receiver from
// a1 as the sink's datagrams.
class CTestSink : public CSCTPSession {
public:
    // The receiver id becomes id1 and the sink id becomes id2 of each datagram. The socket is held
    // by reference and must outlive this object. Connecting here lets the test send frames
    // straight away.
    CTestSink(CUdpPeer& from, std::uint16_t to, std::uint8_t type, std::uint8_t command, std::uint32_t receiver,
              std::uint32_t sink)
        : m_from(from), m_to(to), m_type(type), m_command(command), m_receiver(receiver), m_sink(sink)
    {
        Connect();
    }
    // Releases while the object is still a CTestSink. Once the base destructor runs, virtual calls
    // no longer reach the overrides below.
    ~CTestSink() override { ReleaseConnections(); }
    void OnSCTPSessionNotifyReceivedFrame(const char*, int) override {}
    // The session hands over its own packets, not whole frames. Each becomes the payload behind
    // type, command and the two ids.
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        m_from.SendTo(m_to, RelayFixture::Bytes(m_type, m_command, m_receiver, m_sink, std::string(data, len)));
    }

private:
    CUdpPeer& m_from;
    std::uint16_t m_to;
    std::uint8_t m_type, m_command;
    std::uint32_t m_receiver, m_sink;
};

TEST_F(StreamEndpoints, TheFirstSinkBindsTheReceiverAndItsFramesArriveByTheMediumsRule)
{
    CDesktopOwner desktop(33);
    CFileOwner file(33);
    for (const bool isDesktop : {true, false}) {
        CNotify notify;
        IDesktopReceiver* d = nullptr;
        IFileReceiver* f = nullptr;
        if (isDesktop)
            d = CreateDesktopReceiverUDP(notify, 33, kA1, kA2, 0, relayPort, 0, 0, 0, 0, false);
        else
            f = CreateFileReceiverUDP(notify, 33, kA1, kA2, 0, relayPort, 0, 0, 0, 0, false);
        const auto connects = ReadAll(*a1);
        ReadAll(*a2);
        ASSERT_EQ(connects.size(), 1u);
        // The connect's id1 is the id the receiver chose for itself. Answers must carry it in id1
        // to find the receiver.
        const std::uint32_t id = connects[0].id1;
        const std::uint8_t type = isDesktop ? MCU_MEDIA_DESKTOP : MCU_MEDIA_FILE;
        const std::uint8_t ack = isDesktop ? MCU_DESKTOP_CONNECT_ACK : MCU_FILE_CONNECT_ACK;

        // The id and the port are right, but b1 was not in the address set, so 600 must not bind.
        b1->SendTo(port, Bytes(type, ack, id, 600));
        ReadAll(*b1, 200);
        EXPECT_EQ(notify.connected.load(), 0) << "an address the connect did not go to";
        a2->SendTo(port, Bytes(type, ack, id, 700));
        ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
        EXPECT_EQ(notify.relay.load(), kA2);
        // Binding makes the receiver send a keep-alive at once, addressed to the sink id 700 from
        // the answer.
        const auto keepAlive = ReadAll(*a2);
        ASSERT_EQ(keepAlive.size(), 1u) << "one keep-alive at once";
        EXPECT_EQ(keepAlive[0].command, isDesktop ? MCU_DESKTOP_KEEPALIVE : MCU_FILE_KEEPALIVE);
        EXPECT_EQ(keepAlive[0].id1, 700u);
        a1->SendTo(port, Bytes(type, ack, id, 800));
        ReadAll(*a1, 200);
        EXPECT_EQ(notify.connected.load(), 1) << "a second relay's answer is ignored";

        CTestSink sink(*a2, port, type, isDesktop ? MCU_DESKTOP_SINK_DATA : MCU_FILE_SINK_DATA, id, 700);
        // The desktop receiver passes on both frames. The file receiver drops those under 2 bytes,
        // so just "yz" is expected there.
        sink.SendFrameData("x", 1);
        sink.SendFrameData("yz", 2);
        const std::vector<std::string> expected =
            isDesktop ? std::vector<std::string>{"x", "yz"} : std::vector<std::string>{"yz"};
        const std::uint8_t back = isDesktop ? MCU_DESKTOP_RECEIVER_DATA : MCU_FILE_RECEIVER_DATA;
        // The condition also does the work: each round feeds the receiver's acknowledgements to
        // the sink's session and lets it send again. Without this pumping the session could not go
        // on.
        EXPECT_TRUE(WaitUntil([&] {
            // The receiver's acknowledgements come back as [type][back][sink].
            for (const McuDatagram& ack : ReadAll(*a2, 5))
                if (ack.command == back && ack.id1 == 700)
                    sink.OnReceivedPacket(ack.payload, ack.payloadLen);
            sink.DoSendData();
            return notify.Frames().size() == expected.size();
        }));
        EXPECT_EQ(notify.Frames(), expected);
        if (d)
            d->ReleaseConnections();
        else
            f->ReleaseConnections();
        EXPECT_EQ(CountCommand(ReadAll(*a2), isDesktop ? MCU_DESKTOP_DISCONNECT : MCU_FILE_DISCONNECT), 3);
    }
}

TEST_F(StreamEndpoints, AnUnansweredReceiverGivesUpAfter4SecondsDirectElse30AndStaysDead)
{
    CTestClock clock;
    CDesktopOwner desktop(34);
    CNotify notify;
    // The direct receiver is given a usable second set too, yet it connects to a1 and has the
    // short limit.
    IDesktopReceiver* direct = CreateDesktopReceiverUDP(notify, 34, kA1, 0, 0, relayPort, kB1, 0, 0, relayPort, true);
    IDesktopReceiver* relayed = CreateDesktopReceiverUDP(notify, 34, kA2, 0, 0, relayPort, 0, 0, 0, 0, false);
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(relayed, nullptr);
    const auto connects = ReadAll(*a1);
    ASSERT_EQ(connects.size(), 1u);
    ReadAll(*a2);
    // 4000 ms is still within the limit and 4001 ms is over it. The poll in between sends the one
    // extra connect counted below.
    clock.Advance(4000);
    EXPECT_FALSE(direct->IsDisconnected());
    EXPECT_EQ(CountCommand(ReadAll(*a1), MCU_DESKTOP_CONNECT), 1) << "every poll repeats the connect";
    clock.Advance(1);
    EXPECT_TRUE(direct->IsDisconnected());
    EXPECT_FALSE(relayed->IsDisconnected());
    // 4001 + 26000 = 30001 ms, one past the limit for a receiver that goes through a relay.
    clock.Advance(26000);
    EXPECT_TRUE(relayed->IsDisconnected());

    // Address and id are both right, so being late is the reason this answer has no effect. Giving
    // up is final.
    a1->SendTo(port, Bytes(MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT_ACK, connects[0].id1, 5));
    ReadAll(*a1, 200);
    EXPECT_TRUE(direct->IsDisconnected()) << "a late answer changes nothing";
    direct->ReleaseConnections();
    relayed->ReleaseConnections();
}

TEST_F(StreamEndpoints, TcpReceiversNameTheirChannelAndAcceptOnlyItsEcho)
{
    struct Case {
        bool desktop;
        std::uint32_t echo;
        bool connected;
    };
    // A receiver's answer must repeat the channel it asked for, here 35. Unlike the answer to a
    // sender, a non-zero value is not enough.
    for (const Case c : {Case{true, 35, true}, Case{true, 36, false}, Case{false, 35, true}, Case{false, 36, false}}) {
        CDesktopOwner desktop(35);
        CFileOwner file(35);
        CNotify notify;
        ScriptedRelay relay;
        IDesktopReceiver* d = nullptr;
        IFileReceiver* f = nullptr;
        if (c.desktop)
            d = CreateDesktopReceiverTCP(notify, 35, kA1, 0, 0, relay.port, 0, 0, 0, 0, 0, "", 0, "", "");
        else
            f = CreateFileReceiverTCP(notify, 35, kA1, 0, 0, relay.port, 0, 0, 0, 0, 0, "", 0, "", "");
        ASSERT_TRUE(d || f);
        // Type, length and channel take 12 bytes. The relay fields that follow take 14 for desktop
        // and 12 for file, so the length field reads 18 or 16.
        const std::size_t length = c.desktop ? 26 : 24;
        ASSERT_TRUE(relay.Accept(length));
        const std::uint32_t type = c.desktop ? MCU_TCP_DESKTOP_RECEIVER : MCU_TCP_FILE_RECEIVER;
        EXPECT_EQ(kvmedia::GetU32BE(relay.first.data()), type);
        EXPECT_EQ(kvmedia::GetU32BE(relay.first.data() + 4), length - 8);
        EXPECT_EQ(relay.first.substr(12), std::string(length - 12, '\0')) << "used directly: zero relay fields";
        ASSERT_TRUE(relay.Answer(type, c.echo));
        auto dead = [&] { return d ? d->IsDisconnected() : f->IsDisconnected(); };
        if (c.connected) {
            ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
            // Two frames in a single write, 5 + 6 = 11 bytes, which the receiver must split by
            // their lengths. Over TCP both media drop the 1-byte frame, though the UDP desktop
            // receiver passes it on.
            ASSERT_TRUE(nettest::WriteAll(relay.conn, std::string("\0\0\0\1x\0\0\0\2ab", 11)));
            EXPECT_TRUE(WaitUntil([&] { return notify.Frames().size() == 1; }));
            EXPECT_EQ(notify.Frames().at(0), "ab");
            EXPECT_FALSE(dead());
        } else {
            EXPECT_TRUE(WaitUntil(dead)) << "another channel's echo closes";
            EXPECT_EQ(notify.connected.load(), 0);
        }
        if (d)
            d->ReleaseConnections();
        else
            f->ReleaseConnections();
    }
}

}  // namespace
