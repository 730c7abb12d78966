// How a receive session ends, driven as the transport library would drive it
// (its connection notice and blocks) over fake transports, with files of a
// test folder: an empty file, a block the peer must not send, a full disk, a
// move that fails, a save path already taken, resume from the cache, relays
// the server did not announce, and data offers out of bounds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakeFileTransports.h"
#include "TempFolder.h"
#include "TransferBytes.h"
#include "TransferSides.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"

namespace {

using namespace transfertest;

const tagMCU_ITEM kRelay{0x01000001, 0, 0, 5000};

// Records the session's block requests instead of sending them. No peer answers, so a transfer
// moves on only when a test passes a block to OnFileReceiverData itself.
class CProbeRecv : public CFileRecvSession {
public:
    using CFileRecvSession::CFileRecvSession;
    // One raw string per request, offset word then count word, so a test compares it directly with
    // U32(offset) + U32(count).
    std::vector<std::string> requests;

protected:
    void SendRequest(const void* data, int len) override { requests.emplace_back(static_cast<const char*>(data), len); }
};

// The same probe for a session that receives a data block instead of a file.
class CProbeData : public CDataRecvSession {
public:
    using CDataRecvSession::CDataRecvSession;
    std::vector<std::string> requests;

protected:
    void SendRequest(const void* data, int len) override { requests.emplace_back(static_cast<const char*>(data), len); }
};

// Tests create their sessions as locals, so these are destroyed before the loop, side and fake
// transports they refer to. Within the fixture, side is built from loop and dir and has to be
// declared after both.
class TransferEndings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this entry OnSdp(kRelay) would start no attempt, and Connect would stop at its
        // check of fake.attempts.
        side.ring = {kRelay};
        std::filesystem::create_directories(dir / "saved");
        std::filesystem::create_directories(dir / "cache");
    }
    // Offered, accepted, announced and connected through the relay.
    void Connect(CFileRecvSession& recv, const std::string& name, std::uint32_t length, const std::string& savePath,
                 bool confirmed = false)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after
        // Connect still run and may report follow-up failures.
        ASSERT_TRUE(recv.Create(0, name, length));
        recv.SetSavePath(FSPath2WCS(savePath), confirmed);
        // The list must hold exactly this one command, so a test that connects twice has to clear
        // side.sent in between.
        ASSERT_EQ(side.sent, std::vector<std::string>{"file_ack"});
        recv.OnSdp(kRelay);
        ASSERT_FALSE(fake.attempts.empty());
        recv.OnFileReceiverConnected(kRelay.ip0);
        // Runs what the connection notice queued on the loop, so that a test can look at the first
        // request as soon as Connect returns.
        loop.RunPending();
    }
    // Waits for any result at all: 0 is a saved file, 1 a failed transfer. A result left from an
    // earlier transfer would end the wait at once, so tests with several transfers clear
    // side.results first.
    bool Ended()
    {
        return WaitUntil(
            loop, [&] { return !side.results.empty(); }, 5000);
    }

    CHeadlessLoop loop;
    CScopedThreadLoop scoped{&loop};
    CTempFolder dir;
    CSide side{loop, FSPath2WCS(dir / "cache")};
    CFakeFileTransports fake;
};

TEST_F(TransferEndings, AnEmptyFileIsSavedAsSoonAsTheReceiverConnects)
{
    CProbeRecv recv(side, loop, 5, fake);
    // With length 0 no block is ever fed in; the connection alone has to complete the transfer.
    Connect(recv, "empty.txt", 0, dir / "saved/empty.txt");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(side.results, std::vector<int>{0});
    EXPECT_TRUE(recv.requests.empty()) << "nothing to ask for";
    EXPECT_TRUE(std::filesystem::exists(dir / "saved/empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir / "saved/empty.txt"), 0u);
    EXPECT_EQ(side.started, 1);
    EXPECT_EQ(side.texts.front(), L"TCP中转连接上对方的文件通道");
    recv.Close();
}

TEST_F(TransferEndings, ABlockOutsideTheRequestFailsTheTransferWithNothingWritten)
{
    CProbeRecv recv(side, loop, 5, fake);
    Connect(recv, "a.bin", 100, dir / "saved/a.bin");
    // The request asks for a full 4096 bytes although the file has only 100; the count is not cut
    // to what remains.
    ASSERT_EQ(recv.requests, std::vector<std::string>{U32(0) + U32(4096)});
    // Offset 50 plus 60 bytes ends at 110, ten past the announced 100, and the block does not
    // start at the requested offset 0 either.
    const std::string hostile = Block(50, std::string(60, 'x'));  // runs past the length
    recv.OnFileReceiverData(hostile.data(), static_cast<int>(hostile.size()));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(side.results, std::vector<int>{1});
    // ReadFile also returns an empty string for a file it cannot open, so this holds whether the
    // cache file is empty or absent.
    EXPECT_EQ(ReadFile(dir / "cache/a.bin"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "saved/a.bin"));
    recv.Close();
}

TEST_F(TransferEndings, AFullDiskFailsTheTransferWithTheSystemsTextAndKeepsTheProgress)
{
    // The Linux device /dev/full accepts being opened but fails each write with ENOSPC, which
    // gives a full disk without filling one.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The link sits where the session keeps its cache file, so it has to exist before Connect
    // opens that path.
    std::filesystem::create_symlink("/dev/full", dir / "cache/big.bin");
    CProbeRecv recv(side, loop, 5, fake);
    Connect(recv, "big.bin", 8192, dir / "saved/big.bin");
    // A correct answer to the first request, half of the 8192 bytes, so that the write is the only
    // thing that can fail.
    const std::string block = Block(0, std::string(4096, 'b'));
    recv.OnFileReceiverData(block.data(), static_cast<int>(block.size()));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(side.results, std::vector<int>{1});
    ASSERT_FALSE(side.texts.empty());
    EXPECT_EQ(side.texts.back(), FileRecvFailedText(L"big.bin", PA2W(std::strerror(ENOSPC))));
    // The progress file holds two words, the bytes stored and the announced length. The failed
    // write must not advance the first, so it stays 0 of 8192.
    EXPECT_EQ(ReadFile(dir / "cache/big.bin.tmp"), U32(0) + U32(8192)) << "kept, at what was written";
    recv.Close();
}

TEST_F(TransferEndings, AFailedMoveKeepsTheCacheAndProgressFiles)
{
    CProbeRecv recv(side, loop, 5, fake);
    // SetUp creates no "nowhere" folder, so the transfer itself succeeds and only the final move
    // fails, with ENOENT.
    Connect(recv, "doc.txt", 5, dir / "nowhere/doc.txt");
    const std::string block = Block(0, "hello");
    recv.OnFileReceiverData(block.data(), static_cast<int>(block.size()));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(side.results, std::vector<int>{1});
    ASSERT_FALSE(side.texts.empty());
    EXPECT_EQ(side.texts.back(), FileRecvFailedText(L"doc.txt", PA2W(std::strerror(ENOENT))));
    EXPECT_EQ(ReadFile(dir / "cache/doc.txt"), "hello");
    // Five of five bytes are stored. This record is what lets the second offer below finish
    // without asking for anything.
    EXPECT_EQ(ReadFile(dir / "cache/doc.txt.tmp"), U32(5) + U32(5));
    recv.Close();

    // The same file offered again completes from the cache at once.
    side.results.clear();
    // Connect expects a single file_ack, and the first session has already left one here.
    side.sent.clear();
    CProbeRecv again(side, loop, 6, fake);
    Connect(again, "doc.txt", 5, dir / "saved/doc.txt");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(side.results, std::vector<int>{0});
    // The stored offset 5 equals the length 5, so there is no remaining range to request.
    EXPECT_TRUE(again.requests.empty());
    EXPECT_EQ(ReadFile(dir / "saved/doc.txt"), "hello");
    EXPECT_FALSE(std::filesystem::exists(dir / "cache/doc.txt.tmp"));
    again.Close();
}

TEST_F(TransferEndings, AFileAtTheSavePathIsReplacedOnlyWhenTheUserConfirmed)
{
    struct Row {
        const char* note;
        bool confirmed;
        std::string savedAs;
    } rows[] = {{"not confirmed: the next free name", false, "a(1).txt"}, {"confirmed: replaced", true, "a.txt"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        side.results.clear();
        side.sent.clear();
        // Clears what an earlier row may have saved, as otherwise the next free name could be a
        // different one. Removing an absent file is no error.
        std::filesystem::remove(dir / "saved/a(1).txt");
        // The temporary stream truncates the file and closes it at the end of the statement, so
        // each row starts with "old" on disk.
        std::ofstream(dir / "saved/a.txt") << "old";
        CProbeRecv recv(side, loop, 5, fake);
        Connect(recv, "a.txt", 3, dir / "saved/a.txt", row.confirmed);
        const std::string block = Block(0, "new");
        recv.OnFileReceiverData(block.data(), static_cast<int>(block.size()));
        ASSERT_TRUE(Ended());
        EXPECT_EQ(side.results, std::vector<int>{0});
        EXPECT_EQ(ReadFile(dir / ("saved/" + row.savedAs)), "new");
        // GetSavePath reports the name finally used, which is a(1).txt in the first row although
        // a.txt was asked for.
        EXPECT_EQ(WCS2FSPath(recv.GetSavePath()), dir / ("saved/" + row.savedAs));
        if (!row.confirmed) {
            EXPECT_EQ(ReadFile(dir / "saved/a.txt"), "old");
        }
        recv.Close();
    }
}

TEST_F(TransferEndings, AnOfferOfTheSameNameAndLengthResumesAtTheStoredOffset)
{
    // The cache always claims 10000 of 30000 bytes. An offer of 30000 therefore first asks at
    // 10000, while 31000 and 5000 do not match the recorded length and ask from 0.
    struct Row {
        const char* note;
        std::uint32_t length;
        std::uint32_t first;
    } rows[] = {{"the same length", 30000, 10000}, {"another length", 31000, 0}, {"a shorter file", 5000, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        side.sent.clear();
        // Both files are written anew for each row, because the session of the row before may have
        // changed them.
        std::ofstream(dir / "cache/r.bin", std::ios::binary) << std::string(10000, 'r');
        std::ofstream(dir / "cache/r.bin.tmp", std::ios::binary) << U32(10000) + U32(30000);
        CProbeRecv recv(side, loop, 5, fake);
        Connect(recv, "r.bin", row.length, dir / "saved/r.bin");
        ASSERT_FALSE(recv.requests.empty());
        EXPECT_EQ(recv.requests.front(), U32(row.first) + U32(4096));
        recv.Close();
    }
}

TEST_F(TransferEndings, OfferedNamesAreCutBeforeTheyReachTheCacheFolder)
{
    CProbeRecv recv(side, loop, 5, fake);
    // Joined uncut to the cache folder, this name would climb two levels and land beside the
    // temporary folder, which is the place the last check looks at.
    Connect(recv, "../../escape.txt", 4, dir / "saved/escape.txt");
    EXPECT_EQ(recv.GetFileName(), L"escape.txt");
    EXPECT_EQ(WCS2FSPath(recv.GetCachePath()), dir / "cache/escape.txt");
    // The cache file is there once the receiver is connected, before any block has come.
    EXPECT_TRUE(std::filesystem::exists(dir / "cache/escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "escape.txt"));
    recv.Close();
}

TEST_F(TransferEndings, ARelayTheServerDidNotAnnounceIsNotFollowed)
{
    CProbeRecv recv(side, loop, 5, fake);
    ASSERT_TRUE(recv.Create(0, "x.bin", 10));
    recv.Start();
    // This address is not in side.ring. The session ignores it but stays usable, as the next OnSdp
    // with kRelay shows.
    recv.OnSdp(tagMCU_ITEM{0x05060708, 0, 0, 5000});
    EXPECT_TRUE(fake.attempts.empty());
    recv.OnSdp(kRelay);
    EXPECT_EQ(fake.attempts, std::vector<std::string>{"tcp 1.0.0.1:5000"});
    recv.Close();
}

TEST_F(TransferEndings, DataOffersOutOfBoundsAndBadBlocks)
{
    {
        CProbeData none(side, loop, 7, fake);
        EXPECT_FALSE(none.Create(0, 0)) << "an empty block";
        CProbeData huge(side, loop, 8, fake);
        EXPECT_FALSE(huge.Create(0, CDataRecvSession::kMaxDataLength + 1)) << "above 32 MiB";
        CProbeData largest(side, loop, 9, fake);
        // The limit is inclusive: exactly kMaxDataLength is accepted, one byte more is refused.
        EXPECT_TRUE(largest.Create(0, CDataRecvSession::kMaxDataLength));
        largest.Close();
    }
    CProbeData data(side, loop, 10, fake);
    ASSERT_TRUE(data.Create(0, 5000));
    data.Start();
    data.OnSdp(kRelay);
    data.OnFileReceiverConnected(kRelay.ip0);
    loop.RunPending();
    ASSERT_EQ(data.requests, std::vector<std::string>{U32(0) + U32(4096)});
    // Offset 4096 plus 904 bytes ends exactly at 5000, so the block lies within the data. It fails
    // only because the outstanding request is for offset 0.
    const std::string unasked = Block(4096, std::string(904, 'd'));
    data.OnFileReceiverData(unasked.data(), static_cast<int>(unasked.size()));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(side.results, std::vector<int>{1});
    data.Close();
}

}  // namespace

namespace {

// Stands in for the owner of an upload: it keeps a copy of each command and counts the dropped
// rows. The two ids come back as userid and dstid in the packets.
class COfflineOwner : public IOfflineUploadOwner {
public:
    std::uint32_t GetOwnUserId() override { return 1001; }
    std::uint32_t GetPeerUserId() override { return 1002; }
    void SendFileServerCommand(CCmdPacket& packet) override { sent.push_back(packet); }
    void DropUploadRow(COfflineFileUpload&) override { ++dropped; }
    std::vector<CCmdPacket> sent;
    int dropped = 0;
};

// The file server pulls an offline file block by block; a stop before the
// end tells it, one after UPLOAD_OVER does not.
TEST(OfflineFileUpload, ServesTheServersRequestsAndStopsUnlessFinished)
{
    CTempFolder dir;
    const std::string file = Pattern(5000);
    WriteFile(dir / "报告.doc", file);
    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "stopped midway");
        COfflineOwner owner;
        COfflineFileUpload upload(owner, 0, "note", false, false);
        ASSERT_TRUE(upload.Open(FSPath2WCS(dir / "报告.doc")));
        EXPECT_EQ(upload.GetSize(), 5000u);
        const std::string request = U32(0) + U32(4096);
        upload.OnServerRequest(request.data(), static_cast<int>(request.size()));
        ASSERT_EQ(owner.sent.size(), 1u);
        // A reference into owner.sent. Stop may append another packet and move the vector's
        // elements, so neither data nor bytes may be used after it.
        const CCmdPacket& data = owner.sent[0];
        EXPECT_EQ(data.GetCmd(), "UPLOAD_DATA");
        EXPECT_EQ(data.GetAttrib("filename"), PW2A(L"报告.doc"));
        EXPECT_EQ(data.GetAttribUL("userid"), 1001u);
        EXPECT_EQ(data.GetAttribUL("dstid"), 1002u);
        std::uint32_t n = 0;
        const char* bytes = data.GetAttribDT(n);
        // The payload is the offset and length words, 8 bytes, followed by 4096 bytes of the file:
        // 4104 in all.
        ASSERT_EQ(n, 8u + 4096);
        EXPECT_EQ(std::string(bytes, n), Block(0, file.substr(0, 4096)));
        // Counts file bytes only, without the 8 bytes of header.
        EXPECT_EQ(upload.GetSent(), 4096u);
        if (finished)
            upload.SetFinished();
        upload.Stop();
        // The row is dropped exactly once whether or not the upload finished; only the UPLOAD_STOP
        // command depends on that.
        EXPECT_EQ(owner.dropped, 1);
        ASSERT_EQ(owner.sent.size(), finished ? 1u : 2u);
        if (!finished) {
            EXPECT_EQ(owner.sent[1].GetCmd(), "UPLOAD_STOP");
            EXPECT_EQ(owner.sent[1].GetAttrib("filename"), PW2A(L"报告.doc"));
        }
    }
}

}  // namespace
