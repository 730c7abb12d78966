// The local relay manager on real loopback sockets: the port pair, the
// retried TCP clash, one manager per process, dispatch by media type and TCP
// connection type, the peer-to-peer hook, a session behind the manager's
// socket, and an idle relay thread that waits instead of spinning.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "media/MediaDrops.h"
#include "media/MediaP2PHook.h"
#include "media/SCTPSession.h"
#include "nettest/Fd.h"
#include "nettest/LoopbackPort.h"
#include "TestBytes.h"
#include "UdpPeer.h"

namespace {

using nettest::CFd;
using nettest::kLoopback;

// The relay counts a drop on its own thread some time after the packet was sent, so the count is
// polled. Counts carry over from test to test: a caller reads the count first, sends, then waits
// for that value plus one.
bool WaitForCount(EMediaDrop cause, std::uint64_t count)
{
    return WaitUntil([&] { return GetMediaDropCount(cause) >= count; });
}

// A TCP connection to the relay that sends a first frame; true when the relay
// closed it without an answer.
bool RefusedWithoutAnswer(std::uint16_t port, const std::string& firstFrame)
{
    CFd fd = nettest::ConnectTcp(port);
    // A failed connect or write gives false, so a relay that isn't listening at all cannot pass
    // for one that accepted the connection and then refused the frame.
    if (!fd || !nettest::WriteAll(fd.Get(), firstFrame))
        return false;
    // The close alone would also follow a proper answer, so a read of one byte must come back
    // empty as well.
    return nettest::WaitForClose(fd.Get()) && nettest::ReadExactly(fd.Get(), 1, 100).empty();
}

std::string TcpFrame(std::uint32_t type, const char* dataHex)
{
    // The length in the head counts the data only, not the 8 bytes of the head. TcpFrame(11,
    // "11223344") gives 00 00 00 0b, 00 00 00 04, 11 22 33 44.
    const std::string data = FromHex(dataHex);
    std::string head(8, '\0');
    for (int i = 0; i < 4; ++i) {
        // Both numbers go out high byte first: i = 0 shifts by 24 and i = 3 by 0, and the cast
        // keeps the low 8 bits of what is left.
        head[static_cast<std::size_t>(i)] = static_cast<char>(type >> (24 - 8 * i));
        head[static_cast<std::size_t>(4 + i)] = static_cast<char>(data.size() >> (24 - 8 * i));
    }
    return head + data;
}

// Creating the manager is a step of its own and not part of SetUp, because some tests must first
// put a peer-to-peer hook or a test clock in place for the relay thread to find when it starts.
class RelayTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that releases the manager itself must set the pointer to null, or it would be
        // released a second time here.
        if (manager)
            manager->ReleaseConnections();
    }
    void Create()
    {
        // The 5000 is only a request: the first test expects the bound number to be neither 0 nor
        // 5000, so tests must use the port read back below.
        manager = CreateLocalMcuMgr(5000);
        // A failed ASSERT leaves this helper only, not the test that called it; the test then goes
        // on with a null manager and port 0.
        ASSERT_NE(manager, nullptr);
        port = manager->GetUDPPort();
    }
    ILocalMcuMgr* manager = nullptr;
    std::uint16_t port = 0;
};

TEST_F(RelayTest, BindsASystemPortAndTcpOnTheSameNumber)
{
    Create();
    EXPECT_NE(port, 0);
    EXPECT_NE(port, 5000);
    CFd tcp = nettest::ConnectTcp(port);
    EXPECT_TRUE(tcp) << "TCP on the UDP number is accepted";
    // Instance() hands out the derived class while the factory returned the interface, so the cast
    // is needed to compare the two as the same object.
    EXPECT_EQ(CLocalMCUManager::Instance(), static_cast<CLocalMCUManager*>(manager));
}

TEST_F(RelayTest, ReleaseClearsEveryInstance)
{
    Create();
    EXPECT_NE(CLocalMCUAudio::Instance(), nullptr);
    EXPECT_NE(CLocalMCUVideo::Instance(), nullptr);
    EXPECT_NE(CLocalMCUWB::Instance(), nullptr);
    EXPECT_NE(CLocalMCUDesktop::Instance(), nullptr);
    EXPECT_NE(CLocalMCUFile::Instance(), nullptr);
    manager->ReleaseConnections();
    // Set to null at once, since TearDown would otherwise release the ended manager again. The
    // port number stays in the fixture for the last check.
    manager = nullptr;
    EXPECT_EQ(CLocalMCUManager::Instance(), nullptr);
    EXPECT_EQ(CLocalMCUAudio::Instance(), nullptr);
    EXPECT_EQ(CLocalMCUVideo::Instance(), nullptr);
    EXPECT_EQ(CLocalMCUWB::Instance(), nullptr);
    EXPECT_EQ(CLocalMCUDesktop::Instance(), nullptr);
    EXPECT_EQ(CLocalMCUFile::Instance(), nullptr);
    // The socket is closed: TCP on its number is refused now.
    EXPECT_EQ(nettest::ConnectLoopback(port), -1);
}

TEST_F(RelayTest, ASecondManagerIsRefusedWhileOneLives)
{
    Create();
    ::testing::internal::CaptureStderr();
    // The refusal has two sides, a null result and a message on stderr; the capture is opened
    // before the call and read right after it, so that it holds this message alone.
    EXPECT_EQ(CreateLocalMcuMgr(0), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("already runs"), std::string::npos);
    // A manager built by hand is not the process's and cannot connect; its
    // end leaves the live one reachable.
    {
        // Made with new and ended through ReleaseConnections, not delete, like the other managers
        // here. Connect has failed by then, so the release must also work on a manager that never
        // got its sockets.
        auto* other = new CLocalMCUManager;
        EXPECT_FALSE(other->Connect());
        other->ReleaseConnections();
    }
    EXPECT_EQ(CLocalMCUManager::Instance(), static_cast<CLocalMCUManager*>(manager));
    EXPECT_NE(CLocalMCUAudio::Instance(), nullptr);
    manager->ReleaseConnections();
    // Once the first manager is gone the process may have one again. The new one goes into the
    // fixture's pointer, which leaves its release to TearDown.
    manager = CreateLocalMcuMgr(0);
    EXPECT_NE(manager, nullptr);
}

// A UDP client whose Release the test counts.
class CCountedUdp final : public IUdpClient {
public:
    CCountedUdp(IUdpClient* real, std::atomic<int>& released) : m_real(real), m_released(released) {}
    // The destructor does not touch the real client. Release is the one way to end the wrapper; a
    // plain delete would leave the real socket open and uncounted.
    virtual ~CCountedUdp() = default;
    void Release() override
    {
        m_real->Release();
        // The count goes up after the real socket is gone and before the object deletes itself:
        // m_released is a member, and no member may be used once the delete has run.
        ++m_released;
        delete this;
    }
    void SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port) override
    {
        m_real->SendTo(data, len, ip, port);
    }
    std::uint16_t GetPort() override { return m_real->GetPort(); }

private:
    IUdpClient* m_real;
    std::atomic<int>& m_released;
};

// Another program holds TCP on the number the system gave the UDP socket, for
// the first `clashes` pairs.
struct ClashingSockets {
    int clashes = 0;
    int udpMade = 0;
    // Atomic because the wrapper may be released on a thread other than the one that reads the
    // count.
    std::atomic<int> udpReleased{0};
    // The listening sockets stay open until this struct goes, so a number taken once remains taken
    // through all later attempts of the same manager.
    std::vector<CFd> holders;

    // Both functions keep a pointer to this struct, so it must outlive the manager that was given
    // the factory. The tests declare it first and release the manager before they return.
    CMediaSocketFactory Factory()
    {
        return {[this](IUdpClientNotify& n, std::uint16_t p) -> IUdpClient* {
                    IUdpClient* real = CreateUdpClient(n, p);
                    if (!real)
                        return nullptr;
                    // Counted only once a real client exists, so udpMade and udpReleased can be
                    // compared: when they are equal, no UDP socket is left open.
                    ++udpMade;
                    return new CCountedUdp(real, udpReleased);
                },
                [this](ITcpServerNotify& n, std::uint16_t p) -> ITcpServer* {
                    // The number p is taken here just before the server is made on it, so
                    // CreateTcpServer finds it in use. With clashes = 2 the holders number 0 and 1
                    // at the first two calls, which clash, and 2 at the third, which goes through
                    // untouched.
                    if (static_cast<int>(holders.size()) < clashes)
                        holders.push_back(Listen(p));
                    return CreateTcpServer(n, p);
                }};
    }
    static CFd Listen(std::uint16_t port)
    {
        CFd fd(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Bound to all local addresses, so the clash occurs whichever of them the relay's server
        // binds. The results of bind and listen are not looked at: if another program already has
        // the number, the pair clashes all the same.
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd.Get(), 4);
        return fd;
    }
};

TEST(RelayBind, ATcpClashIsRetriedOnANewPair)
{
    ClashingSockets sockets;
    sockets.clashes = 2;
    auto* manager = new CLocalMCUManager(sockets.Factory());
    ASSERT_TRUE(manager->Connect());
    // On a busy machine the system's UDP number is now and then taken on TCP
    // for real as well: each such pair is one more attempt.
    EXPECT_GE(sockets.udpMade, 3);
    EXPECT_EQ(sockets.holders.size(), 2u);
    // Two forced clashes and one success make at least three UDP sockets. Each failed pair must
    // have given its UDP socket back, so just the live pair's is still out; the manager's release
    // below brings the two counts level.
    EXPECT_EQ(sockets.udpReleased, sockets.udpMade - 1);
    const std::uint16_t port = manager->GetUDPPort();
    EXPECT_NE(port, 0);
    EXPECT_TRUE(nettest::ConnectTcp(port));
    manager->ReleaseConnections();
    EXPECT_EQ(sockets.udpReleased, sockets.udpMade);
}

TEST(RelayBind, AfterEightRetriesTheManagerGivesUpWithNoSocketLeft)
{
    ClashingSockets sockets;
    // Far more clashes than the manager has retries, so no attempt can succeed.
    sockets.clashes = 100;
    auto* manager = new CLocalMCUManager(sockets.Factory());
    EXPECT_FALSE(manager->Connect());
    // The first attempt is not a retry, hence the 1 in front: with eight retries nine sockets are
    // made, and all nine must be released again.
    EXPECT_EQ(sockets.udpMade, 1 + CLocalMCUManager::kBindRetries);
    EXPECT_EQ(sockets.udpReleased, sockets.udpMade);
    EXPECT_EQ(manager->GetUDPPort(), 0);
    // A manager whose Connect failed still has to be released by its owner.
    manager->ReleaseConnections();
}

struct DatagramCase {
    // The first byte is the media type. Under the media types proper a command byte and big-endian
    // ids follow: "00 00 11223344 55667788 0a0b0c" is 2 + 4 + 4 + 3 = 13 bytes, one short of an
    // audio connect. Types 2 and 7 have no command byte.
    const char* hex;
    EMediaDrop cause;
    const char* note;
};

// With no channel, receiver or sender registered, every datagram is dropped
// unanswered, each under its cause.
const DatagramCase kDatagrams[] = {
    {"08", EMediaDrop::UnknownMediaType, "media type 8"},
    {"08 00 11223344", EMediaDrop::UnknownMediaType, "media type 8 with a body"},
    {"00", EMediaDrop::ShortDatagram, "one byte"},
    {"00 00 11223344 55667788 0a0b0c", EMediaDrop::WrongLength, "audio connect of 13"},
    {"00 00 11223344 55667788 0a0b0c0d", EMediaDrop::UnknownId, "audio connect for a channel not held"},
    {"00 00 11223344 55667788 c0a80001 0a000002 7f000001 1f90 0a0b0c0d", EMediaDrop::WrongLength,
     "a platform relay's connect"},
    {"00 12 11223344 55667788", EMediaDrop::UnknownCommand, "a sender's register"},
    {"00 04 11223344 00", EMediaDrop::WrongLength, "audio enable of 7"},
    {"01 09 11223344 55667788 0a0b0c0d", EMediaDrop::UnknownId, "video connect"},
    {"01 10 11223344 ab", EMediaDrop::UnknownId, "a video session packet for an unknown sink"},
    {"04 24 11223344 55667788", EMediaDrop::UnknownId, "whiteboard connect"},
    {"04 27 11223344", EMediaDrop::UnknownId, "keep-alive for an unknown server session"},
    {"05 2b 11223344 55667788", EMediaDrop::UnknownId, "desktop connect"},
    {"06 39 11223344 55667788", EMediaDrop::UnknownId, "file connect"},
    {"06 13 11223344 55667788", EMediaDrop::UnknownCommand, "an audio code under file"},
    {"02 0d0c0b0a 00", EMediaDrop::ProbeLength, "a probe of 6"},
    {"02 0d0c0b0a", EMediaDrop::NoPeerToPeer, "a probe without a peer-to-peer manager"},
    {"07 c0a80001 1f", EMediaDrop::NatAnswerLength, "a NAT answer of 6"},
    {"07 c0a80001 1f90", EMediaDrop::NoPeerToPeer, "a NAT answer without a peer-to-peer manager"},
};

TEST_F(RelayTest, DatagramsAreDispatchedByMediaTypeAndDroppedUnanswered)
{
    Create();
    CUdpPeer peer;
    // An empty datagram: KVNet never hands one over; had it, the manager
    // would drop it like any other.
    peer.SendTo(port, "");
    const std::uint64_t empty = GetMediaDropCount(EMediaDrop::EmptyDatagram);
    // Called directly on the test's thread, so the drop is counted by the time the call returns
    // and can be compared without a wait.
    CLocalMCUManager::Instance()->OnUdpClientNotifyReceivedFrame("", 0, kLoopback, peer.Port());
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::EmptyDatagram), empty + 1);
    for (const DatagramCase& c : kDatagrams) {
        // Several rows share a cause, so the count is read afresh for each row, before its
        // datagram goes out. Waiting for each drop before the next send ties it to its own row.
        const std::uint64_t before = GetMediaDropCount(c.cause);
        peer.SendTo(port, FromHex(c.hex));
        EXPECT_TRUE(WaitForCount(c.cause, before + 1)) << c.note;
    }
    std::string answer;
    // One silent moment at the end covers the whole table: an answer to any of the rows would
    // still be queued on this socket.
    EXPECT_FALSE(peer.Receive(answer, 100)) << Hex(answer);
}

struct TcpCase {
    std::uint32_t type;
    const char* dataHex;
    EMediaDrop cause;
    const char* note;
};

// Type and length both count. Types 9, 11 and 13 with 4 bytes get as far as the channel lookup;
// type 11 with 8 bytes fails on length; type 10 fails on its type although it carries the same 4
// bytes as type 11.
const TcpCase kTcpFrames[] = {
    {9, "11223344", EMediaDrop::TcpUnknownChannel, "whiteboard client naming no channel held"},
    {11, "11223344", EMediaDrop::TcpUnknownChannel, "desktop receiver naming no channel held"},
    {13, "11223344", EMediaDrop::TcpUnknownChannel, "file receiver naming no channel held"},
    {11, "11223344 55667788", EMediaDrop::TcpLength, "desktop receiver with 8 bytes"},
    {11, "11223344 c0a80001 0a000002 7f000001 1f90", EMediaDrop::TcpLength, "a platform relay's first frame"},
    {8, "11223344 c0a80001 0a000002 7f000001 1f90 0a0b0c0d", EMediaDrop::TcpType, "video receiver"},
    {10, "11223344", EMediaDrop::TcpType, "desktop sender"},
    {2, "11223344", EMediaDrop::TcpType, "audio sender"},
};

TEST_F(RelayTest, TcpConnectionsAreRefusedByTypeWithoutAnAnswer)
{
    Create();
    for (const TcpCase& c : kTcpFrames) {
        const std::uint64_t before = GetMediaDropCount(c.cause);
        EXPECT_TRUE(RefusedWithoutAnswer(port, TcpFrame(c.type, c.dataHex))) << c.note;
        // Compared without a wait: the client has already seen the close, so the relay must count
        // a refusal before it closes the connection.
        EXPECT_EQ(GetMediaDropCount(c.cause), before + 1) << c.note;
    }
}

// --- the peer-to-peer hook ---------------------------------------------------

class CTestHook : public IMediaP2PHook {
public:
    std::uint32_t localUser = 0x0A0B0C0D;
    bool answerProbes = true;
    // The hook is called on the relay's threads while the test reads the list, so both sides take
    // this lock, and Calls() returns a copy that stays unchanged while the test looks at it.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::atomic<int> natQueries{0};

    std::uint32_t GetLocalUserID() override { return localUser; }
    bool OnProbe(std::uint32_t user, std::uint32_t ip, std::uint16_t port) override
    {
        Record("probe " + std::to_string(user) + " " + std::to_string(ip) + ":" + std::to_string(port));
        return answerProbes;
    }
    void OnProbeAnswer(std::uint32_t user, std::uint32_t ip, std::uint16_t port) override
    {
        Record("answer " + std::to_string(user) + " " + std::to_string(ip) + ":" + std::to_string(port));
    }
    void OnNATAnswer(const char* data, int len, std::uint32_t, std::uint16_t port) override
    {
        Record("nat " + Hex(std::string(data, static_cast<std::size_t>(len))) + " from " + std::to_string(port));
    }
    void SendNATQuery() override { ++natQueries; }
    // Any address and any host count as a peer here, so nothing is turned away for its source and
    // the tests see just the dispatch.
    bool IsPeerAddress(std::uint32_t, std::uint16_t) override { return true; }
    bool IsPeerHost(std::uint32_t) override { return true; }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
};

class RelayHookTest : public RelayTest {
protected:
    // The hook is set before the test calls Create, so the relay has it from its first packet and
    // its first pass.
    void SetUp() override { CLocalMCUManager::SetP2PHook(&hook); }
    void TearDown() override
    {
        // The relay ends first. Its threads may call the hook as long as they run, and the hook is
        // a member that goes with the fixture.
        RelayTest::TearDown();
        CLocalMCUManager::SetP2PHook(nullptr);
    }
    CTestHook hook;
};

TEST_F(RelayHookTest, AProbeIsAnsweredTwiceWithTheLocalUserIdAndReported)
{
    Create();
    CUdpPeer peer;
    const std::string from = std::to_string(kLoopback) + ":" + std::to_string(peer.Port());
    peer.SendTo(port, FromHex("02 2a000000"));
    std::string answer;
    ASSERT_TRUE(peer.Receive(answer));
    // User ids travel low byte first: 2a000000 is 42, and the local id 0x0A0B0C0D goes out as
    // 0d0c0b0a behind the type byte 03. The second answer is the same datagram again, though the
    // hook hears of the probe once.
    EXPECT_EQ(Hex(answer), "030d0c0b0a");
    ASSERT_TRUE(peer.Receive(answer));
    EXPECT_EQ(Hex(answer), "030d0c0b0a");
    EXPECT_EQ(hook.Calls(), (std::vector<std::string>{"probe 42 " + from}));

    // A probe answer is reported, not answered; a probe the hook declines
    // gets no answer.
    peer.SendTo(port, FromHex("03 2b000000"));
    hook.answerProbes = false;
    peer.SendTo(port, FromHex("02 2c000000"));
    // Three calls in all: the first probe, the answer from 43 (2b) and the declined probe from 44
    // (2c). Waiting for the third makes sure both datagrams were handled before the test listens
    // for silence.
    ASSERT_TRUE(WaitUntil([&] { return hook.Calls().size() == 3; }));
    EXPECT_EQ(hook.Calls()[1], "answer 43 " + from);
    EXPECT_EQ(hook.Calls()[2], "probe 44 " + from);
    EXPECT_FALSE(peer.Receive(answer, 100));
}

TEST_F(RelayHookTest, ANatAnswerReachesTheHookWithoutItsTypeByte)
{
    Create();
    CUdpPeer peer;
    peer.SendTo(port, FromHex("07 c0a80001 1f90"));
    ASSERT_TRUE(WaitUntil([&] { return hook.Calls().size() == 1; }));
    // The hook gets the 6 bytes behind the type byte, here an address and port 8080 (1f90), and
    // the sender's port separately, which lets it judge where the answer came from.
    EXPECT_EQ(hook.Calls()[0], "nat c0a800011f90 from " + std::to_string(peer.Port()));
}

TEST_F(RelayHookTest, TheNatQueryStepRunsOnceASecondOnTheRelayThread)
{
    // Must exist before Create, as the relay thread takes its start time from it: 10000 here.
    CTestClock clock(10000);
    Create();
    // The relay thread measures its second from its start.
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() >= 1; }));
    // At 11000 exactly 1000 ms have passed, which is not yet enough; the query goes out at 11001.
    // The next is measured from there: 11501 is too early, and 12002 is 1001 ms later.
    clock.Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() >= 1; }));
    EXPECT_EQ(hook.natQueries, 0);
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return hook.natQueries == 1; }));
    clock.Advance(500);
    ASSERT_TRUE(WaitUntil([&] { return clock.TimedWaits() >= 1; }));
    EXPECT_EQ(hook.natQueries, 1);
    clock.Advance(501);
    EXPECT_TRUE(WaitUntil([&] { return hook.natQueries == 2; }));
}

// --- a session behind the manager's socket --------------------------------

constexpr std::uint32_t kReceiverId = 0x1234;
// The two ids differ, so a packet addressed with the wrong one is not taken by either end.
constexpr std::uint32_t kSinkId = 0x5678;

std::string Wrap(std::uint8_t command, const char* packet, int len)
{
    McuDatagram d;
    d.type = MCU_MEDIA_VIDEO;
    d.command = command;
    // The first id names the addressee: the receiver for sink data, the sink for receiver data.
    // The second is the sink's in both directions. Each end checks the first before it feeds its
    // session.
    d.id1 = command == MCU_VIDEO_SINK_DATA ? kReceiverId : kSinkId;
    d.id2 = kSinkId;
    d.payload = packet;
    d.payloadLen = len;
    return McuDatagramBytes(d);
}

// The relay's end: sends its packets as a video sink does, through the
// manager's socket, to a receiver's address.
class CSinkEnd : public CSCTPSession {
public:
    std::uint16_t receiverPort = 0;
    std::mutex mutex;
    std::vector<std::string> frames;

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        const std::string d = Wrap(MCU_VIDEO_SINK_DATA, data, len);
        // Instance() is null once the manager is released, and this session is released after it,
        // so a packet sent that late is simply dropped.
        if (CLocalMCUManager* m = CLocalMCUManager::Instance())
            m->SendUdpData(d.data(), static_cast<int>(d.size()), kLoopback, receiverPort);
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

// The receiver's end, on a socket of its own.
class CReceiverEnd : public CSCTPSession, public IUdpClientNotify {
public:
    std::uint16_t relayPort = 0;
    // Has to be set before Connect, because the session sends through it without a check. The same
    // holds for relayPort, the address its packets go to.
    IUdpClient* udp = nullptr;
    std::mutex mutex;
    std::vector<std::string> frames;

    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t, std::uint16_t) override
    {
        McuDatagram d;
        // The session must see only its own packets: a datagram that cannot be read, has another
        // command or names another receiver is left out.
        if (ReadMcuDatagram(data, len, d) == EMcuRead::Ok && d.command == MCU_VIDEO_SINK_DATA && d.id1 == kReceiverId)
            OnReceivedPacket(d.payload, d.payloadLen);
    }
    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        const std::string d = Wrap(MCU_VIDEO_RECEIVER_DATA, data, len);
        udp->SendTo(d.data(), static_cast<int>(d.size()), kLoopback, relayPort);
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

TEST(RelaySession, ASessionBehindTheManagersSocketExchangesFramesWithOneOnAPlainSocket)
{
    // The video part has no sink yet that would take the receiver's session
    // packets; the test's socket factory taps them on their way to it.
    CSinkEnd sinkEnd;
    struct Tap : IUdpClientNotify {
        IUdpClientNotify* manager = nullptr;
        CSinkEnd* end = nullptr;
        void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port) override
        {
            McuDatagram d;
            if (ReadMcuDatagram(data, len, d) == EMcuRead::Ok && d.command == MCU_VIDEO_RECEIVER_DATA &&
                d.id1 == kSinkId)
                end->OnReceivedPacket(d.payload, d.payloadLen);
            // Passed on whether or not the session took it, so the manager still sees all the
            // traffic of its socket.
            manager->OnUdpClientNotifyReceivedFrame(data, len, ip, port);
        }
    } tap;
    tap.end = &sinkEnd;
    CMediaSocketFactory sockets = CMediaSocketFactory::KVNet();
    sockets.createUdp = [&tap](IUdpClientNotify& manager, std::uint16_t port) {
        // Set before the socket exists, since a datagram may arrive as soon as it does and the tap
        // would then call through a null pointer. Only the UDP side is replaced; TCP stays with
        // the default factory.
        tap.manager = &manager;
        return CreateUdpClient(tap, port);
    };
    auto* manager = new CLocalMCUManager(sockets);
    ASSERT_TRUE(manager->Connect());

    CReceiverEnd receiverEnd;
    receiverEnd.udp = CreateUdpClient(receiverEnd, 0);
    ASSERT_NE(receiverEnd.udp, nullptr);
    receiverEnd.relayPort = manager->GetUDPPort();
    // Each end learns the other's port before either session connects, since connecting already
    // sends packets.
    sinkEnd.receiverPort = receiverEnd.udp->GetPort();
    ASSERT_TRUE(sinkEnd.Connect());
    ASSERT_TRUE(receiverEnd.Connect());

    std::vector<std::string> down, up;
    for (int i = 0; i < 20; ++i) {
        // Sizes run from 1000 to 19943 bytes down and from 1 to 5910 up, each frame filled with
        // its own letter, so that a lost, cut or swapped frame shows in the comparison.
        down.push_back(std::string(static_cast<std::size_t>(1000 + 997 * i), static_cast<char>('a' + i)));
        up.push_back(std::string(static_cast<std::size_t>(1 + 311 * i), static_cast<char>('A' + i)));
        ASSERT_TRUE(sinkEnd.SendFrameData(down.back().data(), static_cast<int>(down.back().size())));
        ASSERT_TRUE(receiverEnd.SendFrameData(up.back().data(), static_cast<int>(up.back().size())));
    }
    // The sending passes run here, in the owners' place.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Queued frames leave only when DoSendData is called, so the poll itself drives both
            // directions until each side has all twenty.
            sinkEnd.DoSendData();
            receiverEnd.DoSendData();
            return receiverEnd.Count() == down.size() && sinkEnd.Count() == up.size();
        },
        10000));
    {
        std::lock_guard<std::mutex> lock(receiverEnd.mutex);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both lists, which hold
        // over 200,000 bytes each.
        EXPECT_TRUE(receiverEnd.frames == down);
    }
    {
        std::lock_guard<std::mutex> lock(sinkEnd.mutex);
        EXPECT_TRUE(sinkEnd.frames == up);
    }
    receiverEnd.udp->Release();
    receiverEnd.ReleaseConnections();
    // The manager goes before sinkEnd: as long as its socket lives, the tap hands packets to that
    // session.
    manager->ReleaseConnections();
    sinkEnd.ReleaseConnections();
}

// --- the relay thread ---------------------------------------------------------

double ProcessCpuMs()
{
    timespec ts{};
    // This clock adds up the CPU time of all threads in the process, so the relay thread's use
    // shows although the test's thread does the measuring. 2 s and 500,000,000 ns give 2500.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

TEST_F(RelayTest, AnIdleRelayThreadWaitsInsteadOfSpinning)
{
    Create();
    // Everything else in this process is blocked meanwhile: the test thread
    // sleeps and the socket threads wait for traffic.
    const double cpu = ProcessCpuMs();
    const auto wall = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double usedMs = ProcessCpuMs() - cpu;
    // The real length is measured because a sleep can overrun. The limit grows with it: 500 ms
    // allow 125 ms of CPU, while a spinning thread would use close to 500.
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    // The idle pass waits a millisecond at a time; on a loaded machine each
    // wake-up costs more, but a spinning thread takes the whole core.
    EXPECT_LT(usedMs, 0.25 * wallMs) << usedMs << " ms of CPU in " << wallMs << " ms";
}

}  // namespace
