// The local relay's whiteboard part and the whiteboard sessions over real
// loopback sockets: the server sessions a connect or a TCP connection makes,
// the release of one board's sessions only, the creators; the UDP client's
// dialogue against a socket playing the relay (the id list first once
// connected, one notify, keep-alive cadence, silence limits, disconnects);
// the TCP client's answer check.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "RelayFixture.h"
#include "TestBytes.h"
#include "WBSessionUDP.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/IWBSessionClient.h"
#include "media/LocalMCUWB.h"
#include "media/MediaDrops.h"
#include "media/WBChannel.h"
#include "WBBlocks.h"
#include "nettest/LoopbackPort.h"

namespace {

using nettest::kLoopback;
using wbrecord::PutLe32;

constexpr std::uint32_t kClient = 0x01020304;

// Puts the client's own id first and the board's channel id second; AwaitConnect reads the two
// back in the same places.
std::string WBConnect(std::uint32_t channel, std::uint32_t client = kClient)
{
    return RelayFixture::Bytes(MCU_MEDIA_WB, MCU_WB_CONNECT, client, channel);
}

// The head is two big-endian values, the type and the length of the data without the head:
// TcpFrame(9, Be(0x21)) is 00000009 00000004 00000021, 12 bytes.
std::string TcpFrame(std::uint32_t type, const std::string& data)
{
    std::string head(8, '\0');
    kvmedia::PutU32BE(&head[0], type);
    kvmedia::PutU32BE(&head[4], static_cast<std::uint32_t>(data.size()));
    return head + data;
}

// The TCP framing is big-endian while the blocks inside it are little-endian, so Be is for ids and
// lengths around a block and Le for values within one.
std::string Be(std::uint32_t v)
{
    std::string s(4, '\0');
    kvmedia::PutU32BE(&s[0], v);
    return s;
}

// The callback may run on another thread than the waiting test, hence the atomics. The address is
// stored before the count goes up, so a test that has seen the count change reads the right
// address.
struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    std::atomic<std::uint32_t> ip{0};
    void OnWBSessionConnected(std::uint32_t from) override
    {
        ip.store(from);
        ++connected;
    }
};

// The far end's reliable session, to read the blocks a client sends.
class CFarEnd : public CSCTPSession {
public:
    std::vector<std::string> frames;
    std::vector<std::string> out;
    CFarEnd() { Connect(); }
    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    // Packets are only collected; the test below never passes them on, so the client hears nothing
    // back from this session.
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        out.emplace_back(data, static_cast<std::size_t>(len));
    }
};

using WBRelay = RelayFixture;

// Follows one server session from the connect to the disconnect. Session ids come from the relay,
// so the test takes the id from the first answer and names it in the keep-alive and the
// disconnect.
TEST_F(WBRelay, AConnectMakesOneServerSessionAndTwoAnswers)
{
    // The board must be connected before the datagram arrives, as a connect for a board the relay
    // does not hold is dropped.
    CWBChannel channel(7);
    channel.Connect();
    CLocalMCUWB* wb = CLocalMCUWB::Instance();
    ASSERT_NE(wb, nullptr);
    CUdpPeer peer;
    peer.SendTo(port, WBConnect(7).substr(0, 9));
    EXPECT_TRUE(ReadAll(peer).empty()) << "a connect of 9 bytes is not answered";

    peer.SendTo(port, WBConnect(7));
    const auto first = ReadAll(peer);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(CountCommand(first, MCU_WB_CONNECT_ACK), 2);
    EXPECT_EQ(first[0].id1, kClient);
    const std::uint32_t server = first[0].id2;
    EXPECT_NE(server, 0u);
    EXPECT_EQ(wb->GetServerSessionCount(), 1u);
    EXPECT_EQ(channel.GetSessionCount(), 1);

    peer.SendTo(port, WBConnect(7));
    const auto again = ReadAll(peer);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].id2, server) << "the same session answers again";
    EXPECT_EQ(wb->GetServerSessionCount(), 1u);

    peer.SendTo(port, Bytes(MCU_MEDIA_WB, MCU_WB_KEEPALIVE, server));
    const auto alive = ReadAll(peer);
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0].command, MCU_WB_KEEPALIVE_ACK);
    peer.SendTo(port, Bytes(MCU_MEDIA_WB, MCU_WB_KEEPALIVE, server + 1));
    EXPECT_TRUE(ReadAll(peer).empty()) << "a keep-alive for an unknown session is not answered";

    peer.SendTo(port, Bytes(MCU_MEDIA_WB, MCU_WB_DISCONNECT, server));
    EXPECT_TRUE(WaitUntil([&] { return wb->GetServerSessionCount() == 0; }));
    EXPECT_EQ(channel.GetSessionCount(), 0);
    EXPECT_TRUE(channel.IsEmpty());
    channel.ReleaseConnections();
}

TEST_F(WBRelay, ConnectsForBoardsNotHeldAreDropped)
{
    CUdpPeer peer;
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::UnknownId);
    peer.SendTo(port, WBConnect(8));
    EXPECT_TRUE(ReadAll(peer).empty());
    EXPECT_GT(GetMediaDropCount(EMediaDrop::UnknownId), before);
}

TEST_F(WBRelay, RemovingOneBoardKeepsTheOthersSessions)
{
    CWBChannel a(7), b(8);
    a.Connect();
    b.Connect();
    CUdpPeer peer;
    peer.SendTo(port, WBConnect(7, 1001));
    peer.SendTo(port, WBConnect(8, 1002));
    EXPECT_EQ(ReadAll(peer).size(), 4u);
    CLocalMCUWB* wb = CLocalMCUWB::Instance();
    ASSERT_EQ(wb->GetServerSessionCount(), 2u);
    a.ReleaseConnections();
    EXPECT_EQ(wb->GetServerSessionCount(), 1u);
    EXPECT_EQ(a.GetSessionCount(), 0);
    EXPECT_EQ(b.GetSessionCount(), 1);
    b.ReleaseConnections();
    EXPECT_EQ(wb->GetServerSessionCount(), 0u);
}

TEST_F(WBRelay, TcpTypeNineWithAChannelIdIsAnsweredAndJoins)
{
    CWBChannel channel(0x11223344);
    channel.Connect();
    // Stores object 5 before anyone joins, so that the joiner has a list to receive. 17 is the
    // 12-byte head plus the 5 bytes of SHAPE.
    channel.OnWBData(kvmedia::kWBOwnerSession, Block(3, 5, 0, "SHAPE").data(), 17);
    nettest::CFd fd = nettest::ConnectTcp(port);
    ASSERT_TRUE(fd);
    ASSERT_TRUE(nettest::WriteAll(fd, TcpFrame(9, Be(0x11223344))));
    EXPECT_EQ(Hex(nettest::ReadExactly(fd, 12)),
              "00000009000000041122334"
              "4");
    // The store's id list follows as the first frame.
    const std::string frame = nettest::ReadExactly(fd, 4 + 16);
    // After the answer a frame is a 4-byte length and the block, without a type: 12 bytes of head
    // plus one 4-byte id make 16, hex 10.
    EXPECT_EQ(Hex(frame), "00000010" + Hex(Block(18, 0, 0, Le(5))));
    EXPECT_TRUE(WaitUntil([&] { return channel.GetSessionCount() == 1; }));

    nettest::CFd wrong = nettest::ConnectTcp(port);
    // The id is right but four more bytes follow it; the relay closes without sending an answer
    // first.
    ASSERT_TRUE(nettest::WriteAll(wrong, TcpFrame(9, Be(0x11223344) + Be(0))));
    EXPECT_TRUE(nettest::WaitForClose(wrong.Get()));
    EXPECT_TRUE(nettest::ReadExactly(wrong, 1, 100).empty()) << "8 bytes are refused";
    channel.ReleaseConnections();
    EXPECT_TRUE(nettest::WaitForClose(fd.Get())) << "the board's release closes its connection";
}

TEST_F(WBRelay, CreatorsNeedARegisteredChannel)
{
    CNotify notify;
    // No channel with id 9 is connected yet, so each creator returns null instead of a client.
    EXPECT_EQ(CreateWBSessionClientUDP(notify, 9, kLoopback, 0, 0, 4000, 0, 0, 0, 0, true), nullptr);
    EXPECT_EQ(CreateWBSessionClientTCP(notify, 9, kLoopback, 0, 0, 4000, 0, 0, 0, 0, 0, "", 0, "", ""), nullptr);
    EXPECT_EQ(CreateWBSessionClientP2P(notify, 9, 42), nullptr);
    CWBChannel nine(9), ten(10);
    nine.Connect();
    ten.Connect();
    // Nobody needs to answer on port 4000: the client joins the channel and the client table when
    // it is created, before any answer comes.
    IWBSessionClient* client = CreateWBSessionClientUDP(notify, 9, kLoopback, 0, 0, 4000, 0, 0, 0, 0, true);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(nine.GetSessionCount(), 1);
    EXPECT_EQ(ten.GetSessionCount(), 0);
    EXPECT_EQ(CLocalMCUWB::Instance()->GetClientCount(), 1u);
    EXPECT_EQ(CreateWBSessionClientTCP(notify, 9, 0, 0, 0, 4000, 0, 0, 0, 0, 0, "", 0, "", ""), nullptr)
        << "no address";
    client->ReleaseConnections();
    EXPECT_EQ(nine.GetSessionCount(), 0);
    EXPECT_EQ(CLocalMCUWB::Instance()->GetClientCount(), 0u);
    nine.ReleaseConnections();
    ten.ReleaseConnections();
}

// A UDP client towards a socket that plays the relay.
class WBClientUDP : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        channel.Connect();
    }
    void TearDown() override
    {
        channel.ReleaseConnections();
        RelayFixture::TearDown();
    }
    // 21 is the id of the fixture's channel, without which the creator would return null. The
    // direct flag shortens how long the client waits for a first answer, from 30 s to 4 s.
    IWBSessionClient* Open(bool direct = true)
    {
        return CreateWBSessionClientUDP(notify, 21, kLoopback, 0, 0, relay.Port(), 0, 0, 0, 0, direct);
    }
    // The client's connect; its session id.
    std::uint32_t AwaitConnect()
    {
        // Other datagrams are read and thrown away until a connect comes. The wait starts afresh
        // with each datagram; 2 s without one gives 0, which stands for no connect.
        std::string bytes;
        while (relay.Receive(bytes, 2000)) {
            McuDatagram d;
            if (ReadMcuDatagram(bytes.data(), static_cast<int>(bytes.size()), d) == EMcuRead::Ok &&
                d.command == MCU_WB_CONNECT) {
                EXPECT_EQ(bytes.size(), 24u);
                EXPECT_TRUE(d.viaRelay);
                EXPECT_EQ(d.id2, 21u);
                return d.id1;
            }
        }
        return 0;
    }
    // Sent from the relay socket itself, the address and port the client was opened towards; the
    // same answer from another socket is not taken.
    void Answer(std::uint32_t client, std::uint32_t server)
    {
        relay.SendTo(port, Bytes(MCU_MEDIA_WB, MCU_WB_CONNECT_ACK, client, server));
    }

    CWBChannel channel{21};
    CUdpPeer relay;
    CNotify notify;
};

TEST_F(WBClientUDP, AJoinerOfAStoreWithObjectsSendsTheIdListFirst)
{
    // Stored as 9 then 3, the ids come back in ascending order in the list. 13 is the 12-byte head
    // plus one byte of content.
    channel.OnWBData(kvmedia::kWBOwnerSession, Block(3, 9, 0, "B").data(), 13);
    channel.OnWBData(kvmedia::kWBOwnerSession, Block(3, 3, 0, "A").data(), 13);
    IWBSessionClient* client = Open();
    ASSERT_NE(client, nullptr);
    const std::uint32_t id = AwaitConnect();
    ASSERT_NE(id, 0u);
    Answer(id, 0x5555);
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
    EXPECT_EQ(notify.ip.load(), kLoopback);

    CFarEnd far;
    std::string bytes;
    // The client's blocks travel inside its reliable session, so the payloads go through the far
    // session until it gives out a whole frame. The datagrams name the server's id 0x5555 from the
    // answer, not the client's own.
    while (far.frames.empty() && relay.Receive(bytes, 2000)) {
        McuDatagram d;
        if (ReadMcuDatagram(bytes.data(), static_cast<int>(bytes.size()), d) != EMcuRead::Ok ||
            d.command != MCU_WB_CLIENT_DATA)
            continue;
        EXPECT_EQ(d.id1, 0x5555u);
        far.OnReceivedPacket(d.payload, d.payloadLen);
    }
    ASSERT_FALSE(far.frames.empty());
    EXPECT_EQ(far.frames[0], Block(18, 0, 0, Le(3) + Le(9)));

    // A second answer naming another session changes nothing.
    Answer(id, 0x6666);
    // A repeat of the first answer does not notify again either, and the disconnects below still
    // name 0x5555.
    Answer(id, 0x5555);
    EXPECT_FALSE(WaitUntil([&] { return notify.connected.load() > 1; }, 300));
    client->ReleaseConnections();
    int disconnects = 0;
    while (relay.Receive(bytes, 300)) {
        McuDatagram d;
        if (ReadMcuDatagram(bytes.data(), static_cast<int>(bytes.size()), d) == EMcuRead::Ok &&
            d.command == MCU_WB_DISCONNECT) {
            EXPECT_EQ(d.id1, 0x5555u);
            ++disconnects;
        }
    }
    EXPECT_EQ(disconnects, 3);
}

TEST_F(WBClientUDP, AnAnswerFromElsewhereIsNotTakenAndAnUnconnectedReleaseSendsNothing)
{
    IWBSessionClient* client = Open();
    ASSERT_NE(client, nullptr);
    const std::uint32_t id = AwaitConnect();
    CUdpPeer stranger;
    stranger.SendTo(port, Bytes(MCU_MEDIA_WB, MCU_WB_CONNECT_ACK, id, 0x7777));
    EXPECT_FALSE(WaitUntil([&] { return notify.connected.load() > 0; }, 300));
    client->ReleaseConnections();
    std::string bytes;
    int disconnects = 0;
    // The command is the second byte; the size check comes first so that a shorter datagram is not
    // indexed. A client that was never answered has no server session to name, and so sends no
    // disconnect.
    while (relay.Receive(bytes, 300))
        disconnects += bytes.size() > 1 && static_cast<std::uint8_t>(bytes[1]) == MCU_WB_DISCONNECT;
    EXPECT_EQ(disconnects, 0);
}

TEST_F(WBClientUDP, KeepAliveCadenceAndSilenceLimits)
{
    CTestClock clock;
    IWBSessionClient* client = Open(false);
    ASSERT_NE(client, nullptr);
    const std::uint32_t id = AwaitConnect();
    // Not connected: the connect repeats on every poll; 30 s without the
    // direct flag.
    clock.Advance(30000);
    // IsDisconnected is more than a query: the call checks the silence limit and also sends the
    // next connect. Exactly 30000 ms is still within the limit, 30001 is not.
    EXPECT_FALSE(client->IsDisconnected());
    EXPECT_NE(AwaitConnect(), 0u);
    clock.Advance(1);
    EXPECT_TRUE(client->IsDisconnected());
    client->ReleaseConnections();

    IWBSessionClient* direct = Open(true);
    const std::uint32_t directId = AwaitConnect();
    clock.Advance(4001);
    EXPECT_TRUE(direct->IsDisconnected()) << "4 s with the direct flag";
    direct->ReleaseConnections();
    std::string bytes;
    // Empties the socket of connects from the two released clients; otherwise AwaitConnect below
    // could return one of their ids.
    while (relay.Receive(bytes, 100)) {
    }

    IWBSessionClient* live = Open(true);
    const std::uint32_t liveId = AwaitConnect();
    ASSERT_NE(liveId, directId);
    ASSERT_NE(liveId, id);
    Answer(liveId, 0x4242);
    ASSERT_TRUE(WaitUntil([&] { return notify.connected.load() >= 1; }));
    while (relay.Receive(bytes, 200)) {
    }
    auto keepAlives = [&] {
        int n = 0;
        while (relay.Receive(bytes, 50))
            n += bytes.size() == 6 && static_cast<std::uint8_t>(bytes[1]) == MCU_WB_KEEPALIVE;
        return n;
    };
    // The clock stands still in these loops, so the cadence is counted in polls, not in time: 21
    // polls send nothing, the 22nd sends one, and the next 22 send one more.
    for (int i = 0; i < 21; ++i)
        EXPECT_FALSE(live->IsDisconnected());
    EXPECT_EQ(keepAlives(), 0) << "21 idle polls";
    EXPECT_FALSE(live->IsDisconnected());
    EXPECT_EQ(keepAlives(), 1) << "the 22nd";
    for (int i = 0; i < 22; ++i)
        live->IsDisconnected();
    EXPECT_EQ(keepAlives(), 1) << "and every 22nd after";

    // The clock has not moved since the answer came, so the limit runs from that answer: 180000 ms
    // of silence is allowed, one more is not.
    clock.Advance(180000);
    EXPECT_FALSE(live->IsDisconnected());
    clock.Advance(1);
    EXPECT_TRUE(live->IsDisconnected()) << "180 s connected";
    live->ReleaseConnections();
}

TEST_F(WBRelay, AServerSessionSilentFor180SecondsIsRemoved)
{
    CTestClock clock;
    CWBChannel channel(7);
    channel.Connect();
    CUdpPeer peer;
    peer.SendTo(port, WBConnect(7));
    const auto answers = ReadAll(peer);
    ASSERT_EQ(answers.size(), 2u);
    CLocalMCUWB* wb = CLocalMCUWB::Instance();
    clock.Advance(170000);
    peer.SendTo(port, Bytes(MCU_MEDIA_WB, MCU_WB_KEEPALIVE, answers[0].id2));
    // Waiting for the answer makes sure the keep-alive was handled before the clock moves on; it
    // counts from 170 s. At 340 s the silence is 170 s, and 10001 ms later it is 180.001 s, over
    // the limit.
    ASSERT_EQ(ReadAll(peer).size(), 1u);
    clock.Advance(170000);
    wb->DoCheck();
    EXPECT_EQ(wb->GetServerSessionCount(), 1u) << "the keep-alive kept it";
    clock.Advance(10001);
    wb->DoCheck();
    EXPECT_EQ(wb->GetServerSessionCount(), 0u);
    channel.ReleaseConnections();
}

// A board whose owner takes part as participant 1 and counts what reaches it.
class CCountingBoard : public CWBChannel {
public:
    explicit CCountingBoard(std::uint32_t id) : CWBChannel(id) {}
    // Blocks for the owner are counted and go no further; the rest take the normal way to their
    // sessions.
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        if (sessionId == kvmedia::kWBOwnerSession)
            ++toOwner;
        else
            CWBChannel::SendWBCommand(sessionId, data, len);
    }
    std::atomic<int> toOwner{0};
};

// Of the kinds: what a TCP server session passes on, and which clients the
// relay keeps in its client table (the UDP ones, which it routes answers to).
TEST_F(WBRelay, TcpFramesUnderTwoBytesCarryNothingAndOnlyUdpClientsAreInTheClientTable)
{
    CCountingBoard board(0x31);
    board.Connect();
    board.AddSession(kvmedia::kWBOwnerSession);
    nettest::CFd fd = nettest::ConnectTcp(port);
    ASSERT_TRUE(nettest::WriteAll(fd, TcpFrame(9, Be(0x31))));
    ASSERT_EQ(nettest::ReadExactly(fd, 12).size(), 12u);
    auto frame = [](const std::string& body) { return Be(static_cast<std::uint32_t>(body.size())) + body; };
    // Two frames in one write, a single byte and then a 13-byte block. The short one must be
    // skipped by its length, or the block behind it would be read from the wrong place.
    ASSERT_TRUE(nettest::WriteAll(fd, frame(std::string(1, '\0')) + frame(Block(12, 0, 0, "x"))));
    EXPECT_TRUE(WaitUntil([&] { return board.toOwner.load() == 1; }));
    EXPECT_FALSE(WaitUntil([&] { return board.toOwner.load() > 1; }, 200));

    CNotify notify;
    std::uint16_t listenPort = 0;
    nettest::CFd listener = nettest::ListenTcp(&listenPort);
    IWBSessionClient* udp = CreateWBSessionClientUDP(notify, 0x31, kLoopback, 0, 0, 4000, 0, 0, 0, 0, true);
    IWBSessionClient* tcp =
        CreateWBSessionClientTCP(notify, 0x31, kLoopback, 0, 0, listenPort, 0, 0, 0, 0, 0, "", 0, "", "");
    ASSERT_NE(udp, nullptr);
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(CLocalMCUWB::Instance()->GetClientCount(), 1u);
    EXPECT_EQ(board.GetSessionCount(), 3) << "the server session and both clients take part";
    tcp->ReleaseConnections();
    udp->ReleaseConnections();
    board.RemoveSession(kvmedia::kWBOwnerSession);
    board.ReleaseConnections();
}

// A far end that acknowledges nothing: its session's queue fills and the
// session is cut, so that the relay removes it.
TEST_F(WBRelay, AUdpSessionWhoseQueueFillsIsCut)
{
    CWBChannel board(0x41);
    CUdpPeer far;
    // Made directly instead of by a connect datagram, so the test owns the session and deletes it
    // itself.
    auto* session = new CWBSessionServerUDP(board, kLoopback, far.Port(), 5);
    ASSERT_TRUE(session->Connect());
    const std::string block = Block(12, 0, 0, "x");
    // Each block is relayed to the session and stays in its queue, as far never answers. A queue
    // filled exactly to its limit is still in order; the next block cuts the session.
    for (std::size_t i = 0; i < kvmedia::CWBBlockQueue::kMaxBlocks; ++i)
        board.OnWBData(kvmedia::kWBOwnerSession, block.data(), static_cast<int>(block.size()));
    EXPECT_FALSE(session->IsDisconnected());
    EXPECT_EQ(session->GetQueuedCount(), kvmedia::CWBBlockQueue::kMaxBlocks);
    const std::uint64_t before = GetMediaDropCount(EMediaDrop::ConsumerCut);
    board.OnWBData(kvmedia::kWBOwnerSession, block.data(), static_cast<int>(block.size()));
    EXPECT_TRUE(session->IsCut());
    EXPECT_TRUE(session->IsDisconnected());
    EXPECT_EQ(session->GetQueuedCount(), 0u) << "its queue is freed at once";
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::ConsumerCut), before + 1);
    session->ReleaseConnections();
    delete session;
    EXPECT_EQ(board.GetSessionCount(), 0);
}

// A TCP client against a listener that answers its first frame.
TEST_F(WBRelay, ATcpAnswerNamingAnotherBoardCloses)
{
    CWBChannel channel(0x21);
    channel.Connect();
    // First the client's own board, then another one. Listener, notify and client are new in each
    // round, so the second round's count starts at 0.
    for (std::uint32_t answered : {0x21u, 0x22u}) {
        std::uint16_t listenPort = 0;
        nettest::CFd listener = nettest::ListenTcp(&listenPort);
        CNotify notify;
        IWBSessionClient* client =
            CreateWBSessionClientTCP(notify, 0x21, kLoopback, 0, 0, listenPort, 0, 0, 0, 0, 0, "", 0, "", "");
        ASSERT_NE(client, nullptr);
        nettest::CFd conn = nettest::AcceptTcp(listener);
        ASSERT_TRUE(conn);
        // 8 bytes of head plus 18 of data, hex 12: the 4-byte channel id and 14 zero bytes, which
        // are the 28 zeros below.
        const std::string first = nettest::ReadExactly(conn, 26);
        EXPECT_EQ(Hex(first),
                  "00000009"
                  "00000012"
                  "00000021" +
                      std::string(28, '0'));
        nettest::WriteAll(conn, TcpFrame(9, Be(answered)));
        if (answered == 0x21) {
            EXPECT_TRUE(WaitUntil([&] { return notify.connected.load() == 1; }));
            EXPECT_EQ(notify.ip.load(), kLoopback);
            EXPECT_FALSE(client->IsDisconnected());
        } else {
            // The client finds the wrong id when it reads the answer, some time after it is sent;
            // it then counts as disconnected without ever having notified.
            EXPECT_TRUE(WaitUntil([&] { return client->IsDisconnected(); }));
            EXPECT_EQ(notify.connected.load(), 0);
        }
        client->ReleaseConnections();
    }
    channel.ReleaseConnections();
}

}  // namespace
