// Two sides' transfer sessions over the media transport's real file channels
// and the stand-in relay in this process: files of several sizes in each
// transport mode, arriving byte-identical in the save folder with nothing
// left in the cache; rich-message blocks; the first relay falling silent
// mid-transfer while the second takes over (test clock), no byte lost or
// written twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

#include "P2PHost.h"
#include "TempFolder.h"
#include "TransferBytes.h"
#include "TransferSides.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "interfaces/IP2P.h"
#include "nettest/LoopbackPort.h"
#include "nettest/Microsocks.h"
#include "standin/StandinRelay.h"

namespace {

using namespace transfertest;
using nettest::kLoopback;

// Side a sends and side b receives throughout. A send session is created for kUidB, and kUidA is
// the peer a receiver names when it should try the direct way.
constexpr std::uint32_t kUidA = 1001;
constexpr std::uint32_t kUidB = 1002;

// Holds both sides, two running relays and the factory that joins the sessions' channels. A test
// creates the send session, has a receiver take its offer, binds the two, pumps the loop until
// b.results fills, then closes both and unbinds.
class TransferSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        local = CreateLocalMcuMgr(0);
        ASSERT_NE(local, nullptr);
        std::string error;
        // The order matters: ports[0] belongs to first and ports[1] to second, and the takeover
        // test identifies the relays by these indexes.
        for (CStandinRelay* relay : {&first, &second}) {
            ASSERT_TRUE(relay->Start(CRelaySettings(), error)) << error;
            ports.push_back(relay->OpenEndpoint(1, kUidA));
            ASSERT_NE(ports.back(), 0);
        }
        a.peer = &b;
        b.peer = &a;
        // Both sides get the same relays in the same order, so walking on from the first leads
        // each of them to the second.
        a.ring = b.ring = {tagMCU_ITEM{kLoopback, 0, 0, ports[0]}, tagMCU_ITEM{kLoopback, 0, 0, ports[1]}};
        std::filesystem::create_directories(dirB / "saved");
    }
    void TearDown() override
    {
        for (CStandinRelay* relay : {&first, &second})
            relay->Stop();
        // TearDown also runs when SetUp stopped at a failed assertion, so local may still be null
        // here.
        if (local)
            local->ReleaseConnections();
    }

    // The side's sessions as the factory knows them.
    void Bind(CFileSendSession& send, CFileRecvSession& recv)
    {
        // The maps are keyed by the notify interface. The address of that base may differ from the
        // session's own, so the cast decides which pointer is stored.
        factory.channels[static_cast<IFileSenderNotify*>(&send)] = &send;
        factory.channels[static_cast<IFileReceiverNotify*>(&recv)] = &recv;
        // For the direct way the factory needs to know which sender a receiver reaches. The data
        // sessions below get no such entry.
        factory.directSources[static_cast<IFileReceiverNotify*>(&recv)] = &send;
        a.fileSend = &send;
        b.fileRecv = &recv;
    }
    void Bind(CDataSendSession& send, CDataRecvSession& recv)
    {
        factory.channels[static_cast<IFileSenderNotify*>(&send)] = &send;
        factory.channels[static_cast<IFileReceiverNotify*>(&recv)] = &recv;
        a.dataSend = &send;
        b.dataRecv = &recv;
    }
    // The factory and the sides hold plain pointers to sessions that are locals of the test. Call
    // this after closing them and before they go out of scope, or the pointers dangle.
    void Unbind()
    {
        factory.channels.clear();
        factory.directSources.clear();
        a.fileSend = nullptr;
        b.fileRecv = nullptr;
        a.dataSend = nullptr;
        b.dataRecv = nullptr;
    }

    // The send session offers the file of dirA, the receiver's session of
    // the offer accepts it into dirB's "saved" (peer 0: no direct attempt).
    template <class Recv = CFileRecvSession>
    std::unique_ptr<Recv> Accept(CFileSendSession& send, const std::string& name, std::uint32_t peer)
    {
        // Create fills in a.offeredId, a.offeredName and a.offeredLength, which the receiver is
        // built from, so it has to come first. EXPECT is used because ASSERT cannot leave a
        // function that returns a value.
        EXPECT_TRUE(send.Create(kUidB, FSPath2WCS(dirA / name)));
        auto recv = std::make_unique<Recv>(b, loop, a.offeredId, factory);
        // Has to precede the receiver's Create and SetSavePath, as the session may ask the factory
        // for a channel before Accept returns.
        Bind(send, *recv);
        EXPECT_TRUE(recv->Create(peer, a.offeredName, a.offeredLength));
        // The folder is joined first and the name then appended as plain text, so the slash at the
        // end of "saved/" is needed.
        recv->SetSavePath(FSPath2WCS(dirB / "saved/" + name));
        return recv;
    }

    CHeadlessLoop loop;
    CScopedThreadLoop scoped{&loop};
    ILocalMcuMgr* local = nullptr;
    CStandinRelay first, second;
    std::vector<std::uint16_t> ports;
    CTempFolder dirA, dirB;
    CSide a{loop, FSPath2WCS(dirA / "cache")};
    CSide b{loop, FSPath2WCS(dirB / "cache")};
    CSideFactory factory;
};

TEST_F(TransferSessions, AFileArrivesByteIdenticalThroughTheRelayInEachMode)
{
    // The sizes cover different last blocks: 100 * 1024 + 3 is 25 full blocks and 3 bytes, 3 *
    // 4096 ends exactly on a block, 20000 is 4 blocks and 3616 bytes, and 0 has no block at all.
    struct Row {
        const char* note;
        int mode;
        bool socks;          // both sides through a SOCKS5 proxy
        std::uint32_t peer;  // 0: no direct attempt
        std::size_t size;
        const wchar_t* senderText;
        const wchar_t* receiverText;
    } rows[] = {
        {"forced UDP, the direct way tried first", 0, false, kUidA, 100 * 1024 + 3,
         L"通过UDP-MCU方式连接上对方的文件通道", L"UDP中转连接上对方的文件通道"},
        {"forced TCP", 1, false, 0, 3 * 4096, L"通过TCP-MCU方式连接上对方的文件通道", L"TCP中转连接上对方的文件通道"},
        {"through a SOCKS5 proxy", 0, true, 0, 20000, L"通过TCP-MCU方式连接上对方的文件通道",
         L"TCP中转连接上对方的文件通道"},
        {"an empty file", 2, false, 0, 0, nullptr, nullptr},
    };
    nettest::CMicrosocks socks;
    // Start is tried only if the program is available. If either fails, just the proxy row is
    // skipped and the others still run.
    const bool haveSocks = nettest::CMicrosocks::Available() && socks.Start("kvuser", "kvpass");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        if (row.socks && !haveSocks) {
            std::printf("microsocks is not installed: the proxy row is skipped\n");
            continue;
        }
        a.mode = b.mode = row.mode;
        // Set for each row, so that the proxy of one row does not carry over into the next.
        a.proxy = b.proxy = row.socks ? tagAVProxy{2, "127.0.0.1", socks.Port(), "kvuser", "kvpass"} : tagAVProxy{};
        a.texts.clear();
        b.texts.clear();
        // The wait below ends as soon as this is not empty, so a result of the previous row would
        // pass for this one.
        b.results.clear();
        // row refers to an element of rows, so the difference is its index and the names run from
        // report-0.bin to report-3.bin. Distinct names keep the saved files of the rows apart.
        const std::string name = "report-" + std::to_string(&row - rows) + ".bin";
        const std::string file = Pattern(row.size, static_cast<std::uint32_t>(row.size));
        std::ofstream(dirA / name, std::ios::binary) << file;

        CFileSendSession send(a, loop, factory);
        // No direct way in this process (no peer-to-peer manager): the
        // receiver gives it up and asks for the relay.
        auto recvSession = Accept(send, name, row.peer);
        CFileRecvSession& recv = *recvSession;
        EXPECT_EQ(a.offeredName, name);
        EXPECT_EQ(a.offeredLength, row.size);
        ASSERT_TRUE(WaitUntil(
            loop, [&] { return !b.results.empty(); }, 20000))
            << recv.GetReceived();
        EXPECT_EQ(b.results, std::vector<int>{0});
        EXPECT_EQ(ReadFile(dirB / "saved/" + name), file);
        EXPECT_EQ(recv.GetReceived(), row.size);
        EXPECT_FALSE(std::filesystem::exists(dirB / "cache/" + name)) << "moved";
        EXPECT_FALSE(std::filesystem::exists(dirB / "cache/" + (name + ".tmp"))) << "progress deleted";
        EXPECT_EQ(b.started, 1);
        b.started = 0;
        // The empty file has null texts and skips these checks.
        if (row.senderText) {
            EXPECT_NE(std::find(a.texts.begin(), a.texts.end(), row.senderText), a.texts.end());
            EXPECT_NE(std::find(b.texts.begin(), b.texts.end(), row.receiverText), b.texts.end());
            EXPECT_EQ(send.GetSent(), row.size);
        }
        recv.Close();
        send.Close();
        Unbind();
    }
}

TEST_F(TransferSessions, RichMessageBlocksArriveUnchanged)
{
    // One full block, one block and a single byte, and 1 MiB, which is 256 full blocks.
    for (std::size_t size : {std::size_t{4096}, std::size_t{4097}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        b.results.clear();
        const std::string blob = Pattern(size, static_cast<std::uint32_t>(size));
        CDataSendSession send(a, loop, factory);
        ASSERT_TRUE(send.Create(kUidB, blob.data(), static_cast<std::uint32_t>(blob.size())));
        EXPECT_EQ(a.offeredLength, size);
        CDataRecvSession recv(b, loop, a.offeredId, factory);
        Bind(send, recv);
        // Only the 4096-byte case names a peer and so has a direct way to try; the other sizes go
        // to the relay at once.
        ASSERT_TRUE(recv.Create(size == 4096 ? kUidA : 0, a.offeredLength));
        recv.Start();
        ASSERT_TRUE(WaitUntil(
            loop, [&] { return !b.results.empty(); }, 20000))
            << recv.Received();
        EXPECT_EQ(b.results, std::vector<int>{0});
        // The length is asserted before the buffer is read with it.
        ASSERT_EQ(recv.GetLength(), size);
        EXPECT_EQ(std::string(recv.GetBuffer(), recv.GetLength()), blob);
        recv.Close();
        send.Close();
        Unbind();
    }
}

// A send session that holds the requests from an offset on while the test
// says so, and counts what it serves.
class CGatedSend : public CFileSendSession {
public:
    using CFileSendSession::CFileSendSession;
    void OnFileSinkData(const void* data, int len) override
    {
        tagTransferRequest request;
        // A held request is counted and dropped, not queued. Clearing hold replays nothing; the
        // receiver has to ask again. Data that does not parse as a request goes to the base class.
        if (ReadTransferRequest(data, len, request) && hold && request.offset >= holdFrom) {
            ++held;
            return;
        }
        CFileSendSession::OnFileSinkData(data, len);
    }
    // hold and held are atomic, so the test can use them while requests are being served on
    // another thread. holdFrom is a plain value and has to be set before the first request
    // arrives.
    std::atomic<bool> hold{true};
    std::uint32_t holdFrom = 0;
    std::atomic<int> held{0};
};

// A receive session that counts the blocks it writes.
class CCountingRecv : public CFileRecvSession {
public:
    using CFileRecvSession::CFileRecvSession;
    std::atomic<int> writes{0};

protected:
    // Counts each report of progress and passes it on, so the transfer runs as it would without
    // the counter.
    void OnProgress(std::uint32_t received) override
    {
        ++writes;
        CFileRecvSession::OnProgress(received);
    }
};

class TransferSessionsOnTheTestClock : public TransferSessions {
protected:
    // Pumps the loop while the time creeps on, until pred holds.
    bool Creep(const std::function<bool()>& pred, std::uint32_t timeoutMs = 5000)
    {
        return WaitUntil(
            loop,
            [&] {
                // The clock moves by 2 at each check of the predicate, so timers come due
                // gradually while the loop gets to run in between.
                clock.Advance(2);
                return pred();
            },
            timeoutMs);
    }

    CTestClock clock;
};

TEST_F(TransferSessionsOnTheTestClock, TheSecondRelayTakesOverWhenTheFirstFallsSilentMidTransfer)
{
    constexpr std::uint32_t kBlocks = 20;
    // 20 * 4096 - 100 is 81820 bytes: 19 full blocks and a last one of 3996.
    const std::string file = Pattern(kBlocks * 4096 - 100);
    std::ofstream(dirA / "movie.bin", std::ios::binary) << file;
    CGatedSend send(a, loop, factory);
    // Blocks 0 to 9 are served and the request at offset 40960 is the first one held, which leaves
    // the receiver at exactly half the blocks.
    send.holdFrom = 10 * 4096;
    auto recvSession = Accept<CCountingRecv>(send, "movie.bin", 0);
    CCountingRecv& recv = *recvSession;
    ASSERT_TRUE(Creep([&] { return send.held.load() > 0; })) << recv.GetReceived();
    EXPECT_EQ(recv.GetReceived(), 10u * 4096) << "half-way, through the first relay";
    EXPECT_EQ(send.GetMCU().port, ports[0]);

    // The relay is silenced before the hold is lifted. In the other order a repeated request could
    // still be served through the first relay and the transfer would finish there.
    first.SetSilent(true);
    send.hold = false;
    // The time jumps in steps with pumping in between, so that each expired wait can start its
    // next attempt before the clock jumps again. The loop stops at the first result, after six
    // rounds at most.
    for (int round = 0; round < 6 && b.results.empty(); ++round) {
        clock.Advance(181000);
        Creep([&] { return !b.results.empty(); }, 1500);
    }
    ASSERT_EQ(b.results, std::vector<int>{0}) << recv.GetReceived();
    EXPECT_EQ(send.GetMCU().port, ports[1]) << "the sender walked on to the second relay";
    std::vector<std::string> senders;
    // Keeps the sender's attempts only; the factory logs those of the receiver in the same list.
    for (const std::string& attempt : factory.attempts)
        if (attempt.rfind("send ", 0) == 0)
            senders.push_back(attempt);
    const std::string p0 = std::to_string(ports[0]), p1 = std::to_string(ports[1]);
    // The sender tries the first relay over UDP and then over TCP before it moves to the second.
    EXPECT_EQ(senders, (std::vector<std::string>{"send udp " + p0, "send tcp " + p0, "send udp " + p1}));
    EXPECT_EQ(ReadFile(dirB / "saved/movie.bin"), file) << "no byte lost";
    // Twenty writes for twenty blocks: the second relay continues at block 10 and brings none of
    // the first ten again.
    EXPECT_EQ(recv.writes.load(), static_cast<int>(kBlocks)) << "no block written twice";
    recv.Close();
    send.Close();
    Unbind();
}

// The direct way: the receiver reaches the sender's local relay over P2P TCP
// once the peer-to-peer manager has the peer's addresses (here this
// process's own relay, behind the same public address).
class TransferSessionsDirect : public TransferSessions {
protected:
    void SetUp() override
    {
        TransferSessions::SetUp();
        host.info.natip = kOwnPublic;
        p2p = CreateP2P(host);
        ASSERT_NE(p2p, nullptr);
    }
    // The manager is released before the base class stops the relays and releases the local one.
    // It is null if SetUp did not get as far as creating it.
    void TearDown() override
    {
        if (p2p)
            p2p->Release();
        TransferSessions::TearDown();
    }
    static constexpr std::uint32_t kOwnPublic = 0x01020304;
    // Not zero, so the receiver tries the direct way first. The answer to the fetch has to carry
    // the same id.
    static constexpr std::uint32_t kPeer = 42;
    p2ptest::CFakeHost host;
    IP2P* p2p = nullptr;
};

TEST_F(TransferSessionsDirect, AFileArrivesOverTheDirectWayWithoutAnyRelay)
{
    const std::string file = Pattern(50 * 1024 + 7);
    std::ofstream(dirA / "photo.jpg", std::ios::binary) << file;
    CFileSendSession send(a, loop, factory);
    auto recvSession = Accept(send, "photo.jpg", kPeer);
    CFileRecvSession& recv = *recvSession;
    // The attempt is made while Accept runs, before the peer's addresses are known; the answer
    // below is what lets it connect.
    EXPECT_EQ(factory.attempts, std::vector<std::string>{"p2p-tcp"});
    // The peer's addresses, as its answer to the fetch brings them.
    CCmdPacket answer = p2ptest::WithAddresses(p2ptest::Command("P2P_FETCH_ACK", kPeer), kOwnPublic,
                                               local->GetUDPPort(), kLoopback, local->GetUDPPort());
    answer.PutAttribBL("upnp", false);
    p2p->OnP2PCommand(answer);
    ASSERT_TRUE(WaitUntil(
        loop, [&] { return !b.results.empty(); }, 10000))
        << recv.GetReceived();
    EXPECT_EQ(b.results, std::vector<int>{0});
    EXPECT_EQ(ReadFile(dirB / "saved/photo.jpg"), file);
    // Checked again after the transfer: the list has not grown, so nothing fell back to a relay.
    EXPECT_EQ(factory.attempts, std::vector<std::string>{"p2p-tcp"}) << "no relay";
    EXPECT_TRUE(a.sent.empty()) << "no relay announced";
    // Acceptance over a relay sends file_ack; over the direct way the sender is never sent one.
    EXPECT_EQ(std::count(b.sent.begin(), b.sent.end(), "file_ack"), 0);
    EXPECT_EQ(b.texts.front(), L"连接上对方的文件通道");
    recv.Close();
    send.Close();
    Unbind();
}

// Stopped half-way (both sessions closed, as a stop from either side leaves
// them), the same file offered again resumes where the cache ends; another
// file of that name starts over.
TEST_F(TransferSessions, AReOfferOfTheSameFileResumesWhereTheStoppedOneEnded)
{
    // 49153 bytes make 13 blocks, numbered 0 to 12, the last holding a single byte.
    const std::string file = Pattern(12 * 4096 + 1);
    std::ofstream(dirA / "big.iso", std::ios::binary) << file;
    {
        CGatedSend send(a, loop, factory);
        // Blocks 0 to 4 get through, 20480 bytes, and the request for block 5 is held.
        send.holdFrom = 5 * 4096;
        auto recv = Accept<CCountingRecv>(send, "big.iso", 0);
        ASSERT_TRUE(WaitUntil(
            loop, [&] { return send.held.load() > 0; }, 10000));
        // Both sessions are closed, and destroyed at the end of this scope, before the file is
        // offered again under the same cache name.
        recv->Close();
        send.Close();
        Unbind();
    }
    EXPECT_FALSE(std::filesystem::exists(dirB / "saved/big.iso"));
    CFileSendSession send(a, loop, factory);
    auto recvSession = Accept<CCountingRecv>(send, "big.iso", 0);
    CCountingRecv& recv = *recvSession;
    // b.results is not cleared after the stopped transfer, so this also relies on that one having
    // reported no result.
    ASSERT_TRUE(WaitUntil(
        loop, [&] { return !b.results.empty(); }, 10000));
    EXPECT_EQ(b.results, std::vector<int>{0});
    EXPECT_EQ(ReadFile(dirB / "saved/big.iso"), file);
    // Of the 13 blocks 5 are already in the cache, which leaves 8 to write; starting over would
    // give 13.
    EXPECT_EQ(recv.writes.load(), 8) << "blocks 5 to 12 only";
    recv.Close();
    send.Close();
    Unbind();
}

}  // namespace
