// The block ends of the transfers over files of a test folder: every size
// around the block size end to end, the blocks a peer must not get written,
// requests that are cut or dropped, resume by name and length, the offered
// names and the free names received files take, and the rate.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TransferBytes.h"
#include "TransferBlocks.h"
#include "TransferNames.h"
#include "base/TestClock.h"
#include "base/TextConv.h"

namespace {

using namespace transfertest;

// The reader's blocks, as the channel would carry them.
class CReader : public CSendFileReader {
public:
    // Each entry is a whole block with its 8-byte header, so a test can pass it straight to a
    // writer.
    std::vector<std::string> blocks;
    int completions = 0;

protected:
    void OnComplete() override { ++completions; }
    // Pointer and length together copy zero bytes too, and the copy stays valid after the reader
    // reuses its buffer.
    void SendBlock(const void* data, int len) override { blocks.emplace_back(static_cast<const char*>(data), len); }
    void OnProgress(std::uint32_t) override {}
};

// Queues its requests instead of sending them, so the test decides when, or whether, each one is
// answered.
class CWriter : public CRecvFileWriter {
public:
    std::deque<std::string> requests;

protected:
    void SendRequest(const void* data, int len) override { requests.emplace_back(static_cast<const char*>(data), len); }
    void OnProgress(std::uint32_t) override {}
};

// Plays both ends by hand: the writer's request goes to the reader, and the reader's block goes
// back to the writer. After each file the last request is repeated, to show that the reader can
// still serve it.
TEST(TransferBlocks, EverySizeArrivesWholeInTheFewestBlocks)
{
    // The count is the size divided by 4096, rounded up: 4096 bytes need one block, 4097 need two,
    // and an empty file needs none.
    struct Row {
        std::uint32_t size;
        std::size_t blocks;
    } rows[] = {{0, 0}, {1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {3 * 4096, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        CTempFolder dir;
        const std::string file = Pattern(row.size);
        WriteFile(dir / "source", file);
        CReader reader;
        ASSERT_TRUE(reader.Open(FSPath2WCS(dir / "source")));
        EXPECT_EQ(reader.GetSize(), row.size);
        EXPECT_EQ(reader.GetName(), L"source");
        CWriter writer;
        ASSERT_TRUE(writer.Open(row.size, FSPath2WCS(dir / "cache"), 0));
        CRecvFileWriter::EBlock last = CRecvFileWriter::EBlock::Written;
        // An empty file has nothing to ask for, so no request is made and the reader never reports
        // completion.
        if (row.size > 0) {
            writer.RequestNext();
            // Taking a block makes the writer queue its next request, and the loop ends when it
            // queues none. For 4097 bytes it asks from 0 and then from 4096, and the second block
            // carries a single byte.
            while (!writer.requests.empty()) {
                const std::string request = writer.requests.front();
                writer.requests.pop_front();
                EXPECT_EQ(request, U32(writer.Received()) + U32(4096)) << "asks for 4096 bytes from what it has";
                const std::size_t before = reader.blocks.size();
                reader.OnRequest(request.data(), static_cast<int>(request.size()));
                // Stops the test when no block came, since the next line reads the last one.
                ASSERT_EQ(reader.blocks.size(), before + 1);
                last = writer.OnBlock(reader.blocks.back().data(), static_cast<int>(reader.blocks.back().size()));
            }
            EXPECT_EQ(last, CRecvFileWriter::EBlock::Complete);
        }
        EXPECT_EQ(reader.blocks.size(), row.blocks) << "no empty block";
        EXPECT_EQ(reader.completions, row.size > 0 ? 1 : 0);
        writer.Close();
        EXPECT_EQ(ReadFile(dir / "cache"), file);
        // The sender keeps its file: the last block is served again.
        if (row.size > 0) {
            // The offset of the last block: for 4097 bytes it is (2 - 1) * 4096 = 4096.
            const std::string again = U32((static_cast<std::uint32_t>(row.blocks) - 1) * 4096) + U32(4096);
            reader.OnRequest(again.data(), 8);
            EXPECT_EQ(reader.blocks.size(), row.blocks + 1);
            EXPECT_EQ(reader.blocks.back(), reader.blocks[row.blocks - 1]);
        }
    }
}

// A bad request gets a shorter answer or none, and the reader stays open for the next one.
TEST(TransferBlocks, RequestsAreCutToTheBlockAndTheFileAndShortOnesDropped)
{
    CTempFolder dir;
    WriteFile(dir / "f", Pattern(10000));
    CReader reader;
    ASSERT_TRUE(reader.Open(FSPath2WCS(dir / "f")));
    // From 8000 only 10000 - 8000 = 2000 bytes remain, so the answer shrinks. The last row guards
    // against overflow: 0xfffffff0 + 4096 wraps in 32 bits to 4080, which would look like a place
    // inside the file.
    struct Row {
        const char* note;
        std::string request;
        int blocks;
        std::uint32_t n;
    } rows[] = {
        {"under 8 bytes", U32(0) + "abc", 0, 0},
        {"above 4096", U32(0) + U32(100000), 1, 4096},
        {"past the end of the file", U32(8000) + U32(4096), 1, 2000},
        {"at the end", U32(10000) + U32(4096), 0, 0},
        {"beyond the end", U32(0xfffffff0) + U32(4096), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        reader.blocks.clear();
        reader.OnRequest(row.request.data(), static_cast<int>(row.request.size()));
        ASSERT_EQ(static_cast<int>(reader.blocks.size()), row.blocks);
        if (row.blocks) {
            // The answer's header states the bytes really sent, not the number asked for; for the
            // cut request that is 2000.
            EXPECT_EQ(reader.blocks[0].size(), 8 + row.n);
            EXPECT_EQ(reader.blocks[0].substr(4, 4), U32(row.n));
        }
    }
    EXPECT_TRUE(reader.IsOpen());
}

// Each row meets a new writer that expects 100 bytes and has just asked from offset 0. The final
// row, 4 bytes at offset 0, is accepted, so a block shorter than the request is no reason for
// refusal by itself. Its result is Written and not Complete, as 96 bytes are still to come.
TEST(TransferBlocks, APeersBlockOutsideItsRequestIsNotWritten)
{
    const std::string four = Pattern(4);
    struct Row {
        const char* note;
        std::string block;
        CRecvFileWriter::EBlock result;
    } rows[] = {
        {"offset past the length", Block(20000, 4, four), CRecvFileWriter::EBlock::Refused},
        {"n above the bytes carried", Block(0, 4096, four), CRecvFileWriter::EBlock::Refused},
        {"n above 4096", Block(0, 5000, Pattern(5000)), CRecvFileWriter::EBlock::Refused},
        {"fewer bytes than n", Block(0, 4, "ab"), CRecvFileWriter::EBlock::Refused},
        {"an offset not asked for", Block(4096, 4, four), CRecvFileWriter::EBlock::Refused},
        {"an empty block", Block(0, 0, ""), CRecvFileWriter::EBlock::Refused},
        {"past the announced end", Block(0, 4096, Pattern(4096)), CRecvFileWriter::EBlock::Refused},
        {"under 8 bytes", "abc", CRecvFileWriter::EBlock::Refused},
        {"the block asked for", Block(0, 4, four), CRecvFileWriter::EBlock::Written},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        CTempFolder dir;
        CWriter writer;
        // 100 bytes announced.
        ASSERT_TRUE(writer.Open(100, FSPath2WCS(dir / "cache"), 0));
        // The request has to come first, so that offset 0 is what the writer is waiting for when
        // the block arrives.
        writer.RequestNext();
        EXPECT_EQ(writer.OnBlock(row.block.data(), static_cast<int>(row.block.size())), row.result);
        writer.Close();
        // A refused block must not leave even part of its data in the file.
        EXPECT_EQ(ReadFile(dir / "cache"), row.result == CRecvFileWriter::EBlock::Written ? four : "");
    }
}

// A repeated request can bring the same block twice. The copy lies behind what the writer already
// has, so it is Ignored, unlike a block ahead of the requested offset, which is Refused. The 5000
// bytes come as 4096 and 904.
TEST(TransferBlocks, AnAnswerToARepeatedRequestIsDroppedNotWrittenTwice)
{
    CTempFolder dir;
    CWriter writer;
    const std::string file = Pattern(5000);
    ASSERT_TRUE(writer.Open(5000, FSPath2WCS(dir / "cache"), 0));
    writer.RequestNext();
    const std::string first = Block(0, 4096, file.substr(0, 4096));
    EXPECT_EQ(writer.OnBlock(first.data(), static_cast<int>(first.size())), CRecvFileWriter::EBlock::Written);
    EXPECT_EQ(writer.OnBlock(first.data(), static_cast<int>(first.size())), CRecvFileWriter::EBlock::Ignored);
    const std::string second = Block(4096, 904, file.substr(4096));
    EXPECT_EQ(writer.OnBlock(second.data(), static_cast<int>(second.size())), CRecvFileWriter::EBlock::Complete);
    // The same holds once the file is complete: a late copy neither changes the file nor reports
    // completion again.
    EXPECT_EQ(writer.OnBlock(second.data(), static_cast<int>(second.size())), CRecvFileWriter::EBlock::Ignored);
    // The writer was not closed, so this also shows that the bytes can be read from disk as soon
    // as it reports Complete.
    EXPECT_EQ(ReadFile(dir / "cache"), file);
}

// The side file holds two numbers, the offset reached and the full length. The transfer resumes
// only if both are there, the length equals the one now offered, and the cache file really holds
// that many bytes; otherwise it starts again at 0.
TEST(TransferBlocks, AStoredOffsetResumesOnlyForTheSameLength)
{
    struct Row {
        const char* note;
        std::string progress;  // the side file's bytes; empty: none
        std::uint32_t cacheBytes;
        std::uint32_t length;
        std::uint32_t start;
    } rows[] = {
        {"the same name and length", U32(10000) + U32(30000), 10000, 30000, 10000},
        {"another length", U32(10000) + U32(30000), 10000, 31000, 0},
        {"a shorter file than the offset", U32(10000) + U32(30000), 10000, 5000, 0},
        {"a short side file", U32(10000), 10000, 30000, 0},
        {"no side file", "", 10000, 30000, 0},
        {"a cache file shorter than the offset", U32(10000) + U32(30000), 4000, 30000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        CTempFolder dir;
        WriteFile(dir / "a.bin", Pattern(row.cacheBytes));
        if (!row.progress.empty())
            WriteFile(dir / "a.bin.tmp", row.progress);
        CTransferFile progress;
        // A value that no row expects, so that an offset left unset would be noticed.
        std::uint32_t offset = 99;
        ASSERT_TRUE(progress.Open(FSPath2WCS(dir / "a.bin.tmp"), row.length, offset));
        CWriter writer;
        ASSERT_TRUE(writer.Open(row.length, FSPath2WCS(dir / "a.bin"), offset));
        // What counts is where the writer starts, because a cache of 4000 bytes cannot continue
        // from 10000.
        EXPECT_EQ(writer.Received(), row.start);
        writer.RequestNext();
        EXPECT_EQ(writer.requests.back(), U32(row.start) + U32(4096));
        // Storing the real start replaces a stale offset: after the row with another length the
        // side file reads 0 and 31000.
        ASSERT_TRUE(progress.WriteHeader(writer.Received()));
        progress.Close();
        EXPECT_EQ(ReadFile(dir / "a.bin.tmp"), U32(row.start) + U32(row.length)) << "the length is kept beside";
    }
}

// Only the part after the last slash or backslash is kept, and control characters are removed.
// Names that end up empty, or as one or two dots, get the fixed name, so the result cannot point
// to another folder.
TEST(TransferNames, OfferedNamesStayInTheirFolder)
{
    // Longer than the limit, so the stem must be cut while the extension stays: 251 + 4 = 255
    // bytes.
    const std::wstring longStem(300, L'x');
    struct Row {
        std::wstring offered;
        std::wstring saved;
    } rows[] = {
        {L"../../.bashrc", L".bashrc"},
        {L"a\\..\\b.txt", L"b.txt"},
        {L"/etc/passwd", L"passwd"},
        {L"", L"未命名"},
        {L"..", L"未命名"},
        {L"dir/.", L"未命名"},
        {L"a\tb\r\n.txt", L"ab.txt"},
        {L"\x01\x1f", L"未命名"},
        {L"报告.doc", L"报告.doc"},
        {longStem + L".txt", std::wstring(251, L'x') + L".txt"},
        // Three bytes a character: 84 of them and the extension fit in 255.
        {std::wstring(100, L'文') + L".txt", std::wstring(83, L'文') + L".txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(WCS2UTF8(row.offered));
        const std::wstring saved = SanitizeOfferedName(row.offered);
        EXPECT_EQ(saved, row.saved) << WCS2UTF8(saved);
        // Measured after conversion to the file system's form, because the limit counts bytes and
        // a wide character may need several.
        EXPECT_LE(WCS2FSPath(saved).size(), kMaxFileNameBytes);
    }
}

// The number goes before the first dot, not the last, so "a.b.txt" becomes "a(1).b.txt". A name
// without a dot is treated as if it were all extension and gets the number in front. Counting goes
// up from 1 until a name is free.
TEST(TransferNames, AReceivedFileTakesTheNextFreeName)
{
    struct Row {
        std::vector<std::string> present;
        std::wstring name;
        std::wstring free;
    } rows[] = {
        {{}, L"a.txt", L"a.txt"},
        {{"a.txt", "a(1).txt"}, L"a.txt", L"a(2).txt"},
        {{"a.b.txt"}, L"a.b.txt", L"a(1).b.txt"},
        {{"README"}, L"README", L"(1).README"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(WCS2UTF8(row.name));
        CTempFolder dir;
        for (const std::string& p : row.present)
            WriteFile(dir / p, "x");
        // The folder is passed with its closing slash, and the result is the name alone.
        EXPECT_EQ(MakeUniqueFileName(FSPath2WCS(dir.Path() + "/"), row.name), row.free);
    }
}

// Sizes travel as 32-bit numbers, so 4294967295 bytes is the largest file that can be announced.
// One byte more must be refused by the check and by the reader's Open alike.
TEST(TransferNames, FilesOfFourGibibytesAreNotOffered)
{
    CTempFolder dir;
    for (const auto& [size, tooLarge] :
         {std::pair<std::uintmax_t, bool>{(1ull << 32) - 1, false}, {1ull << 32, true}}) {
        WriteFile(dir / "big", "");
        // Only the length is set, so the test needs neither the time nor the disk space to write 4
        // GiB.
        std::filesystem::resize_file(dir / "big", size);  // sparse
        EXPECT_EQ(IsTooLargeToSend(FSPath2WCS(dir / "big")), tooLarge) << size;
        CReader reader;
        EXPECT_EQ(reader.Open(FSPath2WCS(dir / "big")), !tooLarge);
    }
    EXPECT_EQ(TooLargeToSendText(L"big.iso"), L"文件\"big.iso\"大于4GB，无法发送。\n—\n");
}

// Time moves only through the test clock, so the rates are exact and do not depend on the
// machine's speed. With no time passed the rate is 0 and not a division by zero.
TEST(TransferRate, DividesByTheMillisecondsThatPassed)
{
    CTestClock clock;
    CTransferRate rate;
    EXPECT_EQ(rate.GetRate(), 0) << "nothing counted";
    rate.Add(1024 * 10);
    EXPECT_EQ(rate.GetRate(), 0) << "no time passed";
    clock.Advance(500);
    EXPECT_DOUBLE_EQ(rate.GetRateKBps(), 20) << "10 KiB in half a second";
    clock.Advance(5000);
    rate.GetRateKBps();  // rolls the window over
    rate.Add(1024 * 11);
    clock.Advance(500);
    // The earlier count still weighs in after the roll: 10 + 11 = 21 KiB over 0.5 + 5 + 0.5 = 6
    // seconds, or 3.5 KiB per second.
    EXPECT_DOUBLE_EQ(rate.GetRateKBps(), 21.0 / 6);
    // GetRate counts bits where GetRateKBps counts bytes, hence 8 * 3.5 = 28.
    EXPECT_DOUBLE_EQ(rate.GetRate(), 8 * 21.0 / 6);
}

}  // namespace
