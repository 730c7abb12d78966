/*
 * Exercises one download from search hit to finished file: choosing blocks, buffering and writing
 * them, keeping the XML state file, checking the hash and moving the result. The fixture gives a
 * test a cache folder for the .part and .part.met files, a folder for finished files and a fake
 * host that records announcements and withdrawals. Start opens a download and keeps its bytes in
 * source; FetchAll then acts as the remote side by copying the picked ranges out of source, so
 * changing source between the two calls simulates bad data. Tests of picking or buffering call
 * PickBlocks, StoreBlock and WriteBuffered themselves. The XML reader and writer behind the state
 * file are also tested on their own.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <set>

#include "ContentHash.h"
#include "DownloadFile.h"
#include "FileShareTestSupport.h"
#include "SearchFile.h"
#include "XmlDocument.h"
#include "base/TestClock.h"

namespace {

using Gap = CDownloadFile::Gap;

// Copies the gaps into an ordered set so that comparisons do not depend on the order the file
// keeps them in. Equal gaps collapse into one, so a duplicate entry would not show up in a
// comparison.
std::set<Gap> GapSet(CDownloadFile& file)
{
    const auto gaps = file.Gaps();
    return std::set<Gap>(gaps.begin(), gaps.end());
}

// The text form of the digest is what the tests put into the filehash attribute, and it also forms
// the names of the files in the cache folder.
std::string HashOf(const std::vector<std::uint8_t>& bytes)
{
    CContentHasher hasher;
    FileDigest digest{};
    hasher.Update(bytes.data(), bytes.size());
    hasher.Final(digest);
    return DigestToText(digest, true);
}

// Goes through a packet, as a search answer would, so the hit is built from attributes. The hash
// is passed on unchecked, which lets a test hand over a malformed one.
CSearchFile Hit(const std::string& hash, std::uint32_t size, const std::string& name)
{
    CCmdPacket packet;
    packet.PutAttrib("filehash", hash);
    packet.PutAttribUL("filesize", size);
    packet.PutAttrib("filename", name);
    return CSearchFile(packet);
}

// Widens each character with a zero high byte, which is little-endian UTF-16 for ASCII input and
// for nothing else. No byte order mark is added, so the exact comparisons in these tests also
// require the state file to have none.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A download folder and a cache folder, and a file of known bytes to fetch.
class PartFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(root.N("cache"));
        std::filesystem::create_directory(root.N("done"));
    }
    // Replaces source, so a second call in the same test leaves an earlier download without its
    // bytes. The function returns a value, which rules out ASSERT here: if OpenNew fails, the test
    // is marked as failed but the caller still receives the file.
    std::unique_ptr<CDownloadFile> Start(const std::vector<std::uint8_t>& bytes, const std::string& name)
    {
        source = bytes;
        auto file =
            std::make_unique<CDownloadFile>(host, Hit(HashOf(bytes), static_cast<std::uint32_t>(bytes.size()), name));
        EXPECT_TRUE(file->OpenNew());
        return file;
    }
    // Everything the file still misses, fetched in picking order.
    void FetchAll(CDownloadFile& file)
    {
        // The source claims to have the whole file, so picking ends when nothing is left to ask
        // for and not because a part is unavailable.
        CBlockSource from;
        from.hasPart.assign(file.GetPartCount(), true);
        // A stopped download's transfers end.
        while (!file.IsStopped()) {
            std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
            if (!file.PickBlocks(from, blocks, 3))
                break;
            for (auto& block : blocks) {
                // Both ends of a block are inclusive, hence the added one: a block from 0 to 20479
                // is stored as 20480 bytes.
                file.StoreBlock(block->last - block->first + 1, source.data() + block->first, block->first, block->last,
                                block.get());
                // A requested range is not offered again until it is dropped. Dropping it here
                // means that bytes which were not accepted can be picked in a later round.
                file.DropRequested(block->first, block->last);
            }
        }
        // Small files never reach the size at which the buffer is written on its own. A 5000-byte
        // download would stay unfinished in memory without this call.
        file.WriteBuffered();
    }
    // With no name this is the folder itself, with a trailing slash, which the tests use to check
    // that nothing was left behind.
    std::string Cache(const std::string& name = "") const { return root.N("cache/" + name); }
    std::string Done(const std::string& name = "") const { return root.N("done/" + name); }

    CTempFolder root;
    // Built from root, so it has to be declared after it. The cache path ends in a slash and the
    // finished folder does not, which is why the announcement test adds one before comparing.
    CFakeDownloadHost host{root.W() + L"cache/", root.W() + L"done"};
    // What the remote side would send. The expected hash is computed in Start, so later changes to
    // these bytes make the download fail its check.
    std::vector<std::uint8_t> source;
};

// Works on files built from the host alone, so that MarkMissing and MarkReceived act on nothing
// but the gaps a row lists.
TEST_F(PartFile, GapsMergeAndSplitAsRangesOfFirstAndLastByte)
{
    // Overlapping gaps merge, touching ones do not: marking 50 to 250 missing joins 0-99 and
    // 200-299 into 0-299, while marking 100 to 199 leaves three neighbouring entries. Receiving a
    // range trims or splits what it meets: 10 to 19 taken out of 0-99 leaves 0-9 and 20-99.
    // Receiving bytes that are already there changes nothing.
    struct Row {
        std::vector<Gap> start;
        bool missing;
        Gap range;
        std::set<Gap> after;
    } rows[] = {
        {{{0, 99}, {200, 299}}, true, {50, 250}, {{0, 299}}},
        {{{0, 99}, {200, 299}}, true, {100, 199}, {{0, 99}, {100, 199}, {200, 299}}},
        {{{0, 99}}, true, {10, 20}, {{0, 99}}},
        {{{10, 20}}, true, {0, 99}, {{0, 99}}},
        {{{0, 99}}, false, {10, 19}, {{0, 9}, {20, 99}}},
        {{{0, 99}}, false, {0, 99}, {}},
        {{{0, 99}, {200, 299}}, false, {50, 249}, {{0, 49}, {250, 299}}},
        {{{0, 99}}, false, {100, 199}, {{0, 99}}},
    };
    for (const Row& row : rows) {
        CDownloadFile file(host);
        for (const Gap& gap : row.start)
            file.MarkMissing(gap.first, gap.second);
        if (row.missing)
            file.MarkMissing(row.range.first, row.range.second);
        else
            file.MarkReceived(row.range.first, row.range.second);
        EXPECT_EQ(GapSet(file), row.after) << row.range.first << "-" << row.range.second;
    }
}

TEST_F(PartFile, BlocksStayInsideTheirPartAndTheirBlockAndCoverTheFileOnce)
{
    // The sizes sit on the edges: a single byte, one block plus one byte, exactly one part, and
    // two parts with a short third. A part of 1048576 bytes is 51 blocks of 20480 and a rest of
    // 4096, so even a full part ends in a short block.
    for (std::uint32_t size : {1u, 20481u, 1048576u, 2u * 1048576u + 12345u}) {
        SCOPED_TRACE(size);
        auto file = Start(Pattern(size, size), "f.bin");
        CBlockSource from;
        from.hasPart.assign(file->GetPartCount(), true);
        std::vector<std::unique_ptr<tagRequestedBlock>> all;
        // Nothing is stored here, so the gaps stay as they are and only the marks of earlier
        // requests keep a range from being picked twice. The blocks gather in one vector until the
        // picker has nothing left to give.
        while (file->PickBlocks(from, all, 3)) {
        }
        std::vector<std::uint8_t> covered(size, 0);
        std::uint32_t lastEnd = 0;
        for (const auto& block : all) {
            // Rounds down to the first byte of the part. Block borders are counted from there and
            // not from the start of the file, because a part is not a whole number of blocks: the
            // second part begins a new block at 1048576, which is no multiple of 20480.
            const std::uint32_t partFirst = block->first / kPartSize * kPartSize;
            EXPECT_EQ(block->first / kPartSize, block->last / kPartSize);
            EXPECT_EQ((block->first - partFirst) / 20480, (block->last - partFirst) / 20480);
            // A one-byte block only where one byte is all that is left: the
            // file's last.
            EXPECT_TRUE(block->last > block->first || block->first == size - 1);
            // Has to stop the test, since the loop below uses these offsets as indexes into
            // covered.
            ASSERT_LT(block->last, size);
            for (std::uint32_t i = block->first; i <= block->last; ++i)
                ++covered[i];
            lastEnd = std::max(lastEnd, block->last);
        }
        EXPECT_EQ(lastEnd, size - 1);
        EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](std::uint8_t n) { return n == 1; }));
    }
}

TEST_F(PartFile, ARangeShrunkToOneByteIsNotAskedFor)
{
    // One byte of a block is free beside a block already asked for: the
    // block's front, then its end.
    struct Row {
        // The byte taken out before picking, so that the request covers the other 20479 bytes.
        // With 0 the request is 1 to 20479; marking 0 to 5 missing then makes the whole block a
        // gap again, of which byte 0 alone is not asked for. With 20479 the request is 0 to 20478
        // and the free byte is the last one.
        std::uint32_t received;
        Gap missing;
    } rows[] = {{0, {0, 5}}, {20479, {10, 20479}}};
    for (const Row& row : rows) {
        auto file = Start(Pattern(20480), "f.bin");
        file->MarkReceived(row.received, row.received);
        CBlockSource from;
        from.hasPart.assign(1, true);
        std::vector<std::unique_ptr<tagRequestedBlock>> asked;
        ASSERT_TRUE(file->PickBlocks(from, asked, 1));
        // The difference of inclusive ends is one less than the length, so 20478 stands for 20479
        // bytes.
        ASSERT_EQ(asked[0]->last - asked[0]->first, 20478u);
        file->MarkMissing(row.missing.first, row.missing.second);
        ASSERT_EQ(GapSet(*file), (std::set<Gap>{{0, 20479}}));
        // A fresh source carries no current part over from the first pick, so the refusal below
        // comes from the state of the file.
        CBlockSource again;
        again.hasPart.assign(1, true);
        std::vector<std::unique_ptr<tagRequestedBlock>> more;
        EXPECT_FALSE(file->PickBlocks(again, more, 1)) << row.received;
        file->DropRequested(asked[0]->first, asked[0]->last);
        // Once the request is dropped the full block is free and the same source gets it. This
        // shows that the refusal above was due to the single free byte and not to the source.
        EXPECT_TRUE(file->PickBlocks(again, more, 1));
        // Both rows use the same bytes and therefore the same hash and cache file names. The files
        // are discarded here so that the next row starts from a new download.
        file->Close(true);
    }
}

TEST_F(PartFile, PickingIsRepeatableFromItsSeed)
{
    const std::vector<std::uint8_t> bytes = Pattern(8 * 1048576);
    // Returns the parts in the order they were chosen. The file is discarded at the end, because
    // the next call opens a download with the same hash.
    auto order = [&](std::uint32_t seed) {
        CDownloadFile file(host, Hit(HashOf(bytes), static_cast<std::uint32_t>(bytes.size()), "s.bin"));
        EXPECT_TRUE(file.OpenNew());
        file.SetRandomSeed(seed);
        CBlockSource from;
        from.hasPart.assign(8, true);
        std::vector<std::uint16_t> parts;
        for (int i = 0; i < 8; ++i) {
            std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
            EXPECT_TRUE(file.PickBlocks(from, blocks, 1));
            parts.push_back(from.currentPart);
            // Forgets the part the source was working on, so that the next call has to choose one
            // again. Without this the picks could stay within a single part and say nothing about
            // the seed.
            from.currentPart = CBlockSource::kNoPart;
        }
        file.Close(true);
        return parts;
    };
    const auto a = order(7);
    EXPECT_EQ(a, order(7));
    std::set<std::uint16_t> distinct(a.begin(), a.end());
    // Eight picks must touch eight parts: a part already begun is not chosen again while untouched
    // ones remain.
    EXPECT_EQ(distinct.size(), 8u);
    // Eight parts can be ordered in 40320 ways, so two seeds giving the same order would point to
    // a seed that is ignored.
    EXPECT_NE(a, order(8));
}

TEST_F(PartFile, StateFileBytes)
{
    const std::string hash = "0123456789ABCDEF0123456789ABCDEF";
    // In memory a gap ends at its last byte, in the file at the byte after it, so 0-99 is written
    // with a GapEnd of 100. Quotes and angle brackets in a name have already become dashes, while
    // the ampersand and apostrophe survive and are written as entities. Characters outside ASCII
    // become decimal references: 报 is U+62A5, which is 25253.
    struct Row {
        std::string name;
        std::vector<Gap> gaps;
        std::string xml;
    } rows[] = {
        {"a.txt",
         {{0, 99}, {200, 299}},
         "<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
             "\" FileName=\"a.txt\" FileSize=\"1000\" TransferredSize=\"0\"><FileGap GapStart=\"0\" GapEnd=\"100\"/>"
             "<FileGap GapStart=\"200\" GapEnd=\"300\"/></MET>"},
        {"a.txt",
         {},
         "<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
             "\" FileName=\"a.txt\" FileSize=\"1000\" TransferredSize=\"0\"/>"},
        {"\"x\" & 'y' <z>.txt",
         {},
         "<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
             "\" FileName=\"-x- &amp; &apos;y&apos; -z-.txt\" FileSize=\"1000\" "
             "TransferredSize=\"0\"/>"},
        {"报告.doc",
         {},
         "<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
             "\" FileName=\"&#25253;&#21578;.doc\" FileSize=\"1000\" TransferredSize=\"0\"/>"},
    };
    for (const Row& row : rows) {
        CDownloadFile named(host, Hit(hash, 1000, PW2A(UTF82WCS(row.name))));
        ASSERT_TRUE(named.OpenNew());
        // A new download starts with everything missing, so the range is cleared before the gaps
        // of the row are put in. Marking bytes received by hand does not count as transfer, which
        // is why TransferredSize stays 0.
        named.MarkReceived(0, 999);
        for (const Gap& gap : row.gaps)
            named.MarkMissing(gap.first, gap.second);
        ASSERT_TRUE(named.SaveState());
        const std::string bytes = ReadFile(Cache(hash + ".part.met"));
        EXPECT_EQ(bytes, Utf16(row.xml)) << row.xml;
        named.Close(true);
    }
}

TEST(XmlDocument, WritesEveryTextBackAsItWas)
{
    // Covers markup characters, a character beyond the 16-bit range and doubled backslashes, which
    // must come back as two and not as one.
    const std::wstring texts[] = {L"plain", L"\"quoted\" <tag> & 'apos'", L"报告 \U0001F600", L"/a\\\\b/"};
    for (const std::wstring& text : texts) {
        CXmlElement root(L"ShareDir");
        root.AddChild(L"Dir").SetAttribute(L"Path", text);
        const std::u16string document = WriteXmlDocument(root);
        // The writer emits ASCII and nothing else. Other characters appear as numeric references,
        // so the text survives whatever the unit size of wchar_t is.
        for (char16_t unit : document)
            EXPECT_LT(unit, 128);
        CXmlElement back;
        ASSERT_TRUE(ParseXmlDocument(document, back));
        ASSERT_EQ(back.Children().size(), 1u);
        // Attribute names are matched without regard to case: it is written as Path and found as
        // both path and PATH. The pointer is checked first because the next line dereferences it.
        ASSERT_NE(back.Children()[0].Attribute(L"path"), nullptr);
        EXPECT_EQ(*back.Children()[0].Attribute(L"PATH"), text);
    }
    CXmlElement root(L"ShareDir");
    root.AddChild(L"Dir").SetAttribute(L"Path", L"\"<>");
    EXPECT_EQ(WriteXmlDocument(root), u"<?xml version=\"1.0\"?><ShareDir><Dir Path=\"&quot;&lt;&gt;\"/></ShareDir>");
    // One fault each: no XML declaration, a version without quotes, an unknown entity, a closing
    // tag that does not match the open element, and a declaration with no element after it.
    for (const char16_t* bad : {u"<ShareDir/>", u"<?xml version=1?><a/>", u"<?xml version=\"1.0\"?><a b=\"&bogus;\"/>",
                                u"<?xml version=\"1.0\"?><a><b></a>", u"<?xml version=\"1.0\"?>"}) {
        CXmlElement parsed;
        EXPECT_FALSE(ParseXmlDocument(bad, parsed));
    }
}

TEST_F(PartFile, ReadingRulesOfTheStateFile)
{
    const std::string hash = "0123456789ABCDEF0123456789ABCDEF";
    const std::string head = "<?xml version=\"1.0\"?>";
    // The second row shows what is tolerated: blanks before the declaration, a comment, a DOCTYPE,
    // single quotes, other case and unknown children. In its name the leading blank goes, the
    // double blank shrinks to one and the trailing one stays. In the third row the later FileName
    // wins, the empty gap and the one beyond the size are dropped, and 900 to 5000 is cut to
    // 900-999. The gap without an end and the one after it add nothing.
    struct Row {
        std::string xml;
        // False for a file without an XML declaration, without a name, with a size of zero, with a
        // hash other than the one in its file name, with another root element, or with a root that
        // is never closed.
        bool loads;
        std::wstring name;
        std::set<Gap> gaps;
    } rows[] = {
        {head + "<MET FileHash=\"" + hash +
             "\" FileName=\"a.txt\" FileSize=\"1000\"><FileGap GapStart=\"0\" "
             "GapEnd=\"100\"/></MET>",
         true,
         L"a.txt",
         {{0, 99}}},
        {"  \t" + head + "<!-- note --><!DOCTYPE met><met filehash='" + hash +
             "' FILENAME=' two  blanks&nbsp;x ' filesize='1000'><filegap gapstart='10' gapend='20'/>"
             "<Other/></met>",
         true,
         L"two blanks x ",
         {{10, 19}}},
        {head + "<MET FileHash=\"" + hash +
             "\" FileName=\"a\" FileName=\"b.txt\" FileSize=\"1000\"><FileGap "
             "GapStart=\"0\" GapEnd=\"0\"/><FileGap GapStart=\"1000\" GapEnd=\"1010\"/><FileGap GapStart=\"900\" "
             "GapEnd=\"5000\"/><FileGap GapStart=\"5\"/><FileGap GapStart=\"0\" GapEnd=\"5\"/></MET>",
         true,
         L"b.txt",
         {{900, 999}}},
        {"<MET FileHash=\"" + hash + "\" FileName=\"a.txt\" FileSize=\"1000\"/>", false, L"", {}},
        {head + "<MET FileHash=\"" + hash + "\" FileSize=\"1000\"/>", false, L"", {}},
        {head + "<MET FileHash=\"" + hash + "\" FileName=\"a.txt\" FileSize=\"0\"/>", false, L"", {}},
        {head + "<MET FileHash=\"FEDCBA9876543210FEDCBA9876543210\" FileName=\"a.txt\" FileSize=\"10\"/>",
         false,
         L"",
         {}},
        {head + "<PART FileHash=\"" + hash + "\" FileName=\"a.txt\" FileSize=\"1000\"/>", false, L"", {}},
        {head + "<MET FileHash=\"" + hash + "\" FileName=\"a.txt\" FileSize=\"1000\">", false, L"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        // The data file is there at its full 1000 bytes for each row. A refusal therefore comes
        // from the state file, and no gap is added for missing length.
        WriteFile(Cache(hash + ".part"), Pattern(1000));
        WriteFile(Cache(hash + ".part.met"), Utf16(row.xml));
        CDownloadFile file(host);
        EXPECT_EQ(file.LoadState(FSPath2WCS(Cache(hash + ".part.met"))), row.loads);
        if (row.loads) {
            EXPECT_EQ(file.GetName(), row.name);
            EXPECT_EQ(GapSet(file), row.gaps);
            EXPECT_EQ(file.GetSize(), 1000u);
        } else {
            // Refused before a data path was set: nothing is deleted.
            file.Close(true);
            EXPECT_TRUE(std::filesystem::exists(Cache(hash + ".part.met")));
        }
        // A refused file has already been closed above, so this also runs Close a second time on
        // the same object.
        file.Close(false);
    }
}

// The cases share one hash and one pair of cache files and build on each other, so their order
// matters.
TEST_F(PartFile, LoadingMeetsTheDataFileAsItIs)
{
    const std::vector<std::uint8_t> bytes = Pattern(3 * 1048576);
    const std::string hash = HashOf(bytes);
    const std::string met = Cache(hash + ".part.met");
    // Each use overwrites the state file. The odd transferred size of 77 matches no amount of
    // data, so finding it again proves that it was read and not worked out from the gaps.
    auto state = [&](const std::string& gaps) {
        WriteFile(met, Utf16("<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
                             "\" FileName=\"big.bin\" FileSize=\"3145728\" TransferredSize=\"77\">" + gaps + "</MET>"));
    };
    // A data file one part long: the rest is a gap; one part complete.
    WriteFile(Cache(hash + ".part"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1048576));
    state("<FileGap GapStart=\"3145000\" GapEnd=\"3145100\"/>");
    {
        CDownloadFile file(host);
        ASSERT_TRUE(file.LoadState(FSPath2WCS(met)));
        // The saved gap, 3145000 to 3145099, lies inside the stretch the short data file lacks, so
        // both end up as one gap from 1048576 to the last byte.
        EXPECT_EQ(GapSet(file), (std::set<Gap>{{1048576, 3145727}}));
        EXPECT_EQ(file.GetStatus(), CDownloadFile::kPartComplete);
        EXPECT_EQ(file.GetTransferred(), 77u);
        file.Close(false);
    }
    // A data file longer than the size is cut.
    std::vector<std::uint8_t> longer = bytes;
    // The 500 extra bytes differ from the pattern and lie beyond the declared size. The gap of
    // bytes 0 to 9 in the state file keeps the download unfinished, so it stays in the cache
    // folder where its length can be checked.
    longer.resize(bytes.size() + 500, 0x55);
    WriteFile(Cache(hash + ".part"), longer);
    state("<FileGap GapStart=\"0\" GapEnd=\"10\"/>");
    {
        CDownloadFile file(host);
        ASSERT_TRUE(file.LoadState(FSPath2WCS(met)));
        EXPECT_EQ(std::filesystem::file_size(Cache(hash + ".part")), bytes.size());
        EXPECT_EQ(file.GetStatus(), CDownloadFile::kPartComplete);
        file.Close(false);
    }
    // No gaps and the full length: finished at once.
    WriteFile(Cache(hash + ".part"), bytes);
    WriteFile(met, Utf16("<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
                         "\" FileName=\"big.bin\" FileSize=\"3145728\"/>"));
    {
        CDownloadFile file(host);
        ASSERT_TRUE(file.LoadState(FSPath2WCS(met)));
        // Finishing happens within LoadState: the data matches its hash, goes to the finished
        // folder under its real name, and the state file is removed.
        EXPECT_EQ(file.GetStatus(), CDownloadFile::kComplete);
        EXPECT_EQ(ReadFile(Done("big.bin")), std::string(bytes.begin(), bytes.end()));
        EXPECT_FALSE(std::filesystem::exists(met));
    }
    // Without its data file the state file goes.
    state("");
    {
        // The previous case moved the data file away, so the state file just written stands alone.
        CDownloadFile file(host);
        EXPECT_FALSE(file.LoadState(FSPath2WCS(met)));
        file.Close(true);
        EXPECT_FALSE(std::filesystem::exists(met));
    }
    // A state file not named after its hash, or too big, is left alone.
    const std::string wrongName = Cache("notes.part.met");
    WriteFile(wrongName, Utf16("<?xml version=\"1.0\"?><MET FileHash=\"" + hash +
                               "\" FileName=\"big.bin\" FileSize=\"3145728\"/>"));
    // The data file lies beside it under the matching name, which leaves the mismatch between name
    // and hash as the reason for the refusal.
    WriteFile(Cache("notes.part"), bytes);
    CDownloadFile misnamed(host);
    EXPECT_FALSE(misnamed.LoadState(FSPath2WCS(wrongName)));
    std::string huge =
        Utf16("<?xml version=\"1.0\"?><MET FileHash=\"" + hash + "\" FileName=\"big.bin\" FileSize=\"3145728\"/>");
    // Blanks after the closed root element leave the XML itself as it was, so it is the length of
    // the file that gets it refused.
    huge.append(1048576, ' ');
    WriteFile(met, huge);
    WriteFile(Cache(hash + ".part"), bytes);
    CDownloadFile oversized(host);
    EXPECT_FALSE(oversized.LoadState(FSPath2WCS(met)));
    oversized.Close(true);
    EXPECT_TRUE(std::filesystem::exists(met));
}

TEST_F(PartFile, FinishedFilesTakeTheFirstFreeName)
{
    // The number goes before the last dot, so a.b.c becomes a.b(1).c. A number already there is
    // counted up instead of a second one being added: report(3).doc gives report(4).doc. Empty
    // brackets count as no number yet and become (1).
    struct Row {
        std::string name;
        std::vector<std::string> existing;
        std::string target;
    } rows[] = {
        {"report.doc", {}, "report.doc"},
        {"report.doc", {"report.doc"}, "report(1).doc"},
        {"report.doc", {"report.doc", "report(1).doc"}, "report(2).doc"},
        {"report(3).doc", {"report(3).doc"}, "report(4).doc"},
        {"report().doc", {"report().doc"}, "report(1).doc"},
        {"notes", {"notes"}, "notes(1)"},
        {"a.b.c", {"a.b.c"}, "a.b(1).c"},
    };
    int seed = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& name : row.existing)
            WriteFile(Done(name), "old");
        // A new seed per row gives new bytes and a new hash, so a file left over from an earlier
        // row could not pass for this one.
        auto file = Start(Pattern(5000, static_cast<std::uint32_t>(++seed)), row.name);
        FetchAll(*file);
        ASSERT_EQ(file->GetStatus(), CDownloadFile::kComplete);
        EXPECT_EQ(file->GetPath(), FSPath2WCS(Done(row.target)));
        // The number appears in the path on disk alone; the download keeps the name it was asked
        // for.
        EXPECT_EQ(file->GetName(), UTF82WCS(row.name));
        EXPECT_EQ(ReadFile(Done(row.target)), std::string(source.begin(), source.end()));
        for (const std::string& name : row.existing)
            EXPECT_EQ(ReadFile(Done(name)), "old");
        // Neither the data file nor the state file may remain once the download is finished.
        EXPECT_TRUE(std::filesystem::is_empty(Cache()));
        // Removes the folder along with its contents, so it is made again: the host still points
        // to this path for the next row.
        std::filesystem::remove_all(Done());
        std::filesystem::create_directory(Done());
    }
}

TEST_F(PartFile, HostileNamesStayOneNameInTheDownloadFolder)
{
    const std::string longName(300, 'x');
    // Slashes of both kinds become dashes, so a path turns into one harmless-looking name in the
    // same folder. Control characters are dropped. A name that is empty or consists of one or two
    // dots gets a fixed substitute. The long name is cut to 251 characters plus its four-character
    // extension, 255 in all, the usual limit for a file name on Linux.
    struct Row {
        std::string name;
        std::string target;
    } rows[] = {
        {"../../.bashrc", "..-..-.bashrc"},
        {"a/b", "a-b"},
        {"a\\b", "a-b"},
        {"..", "未命名"},
        {".", "未命名"},
        {"", "未命名"},
        {"tab\there\x01.txt", "tabhere.txt"},
        {longName + ".txt", std::string(251, 'x') + ".txt"},
    };
    int seed = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = Start(Pattern(300, static_cast<std::uint32_t>(++seed)), row.name);
        FetchAll(*file);
        ASSERT_EQ(file->GetStatus(), CDownloadFile::kComplete);
        EXPECT_EQ(file->GetPath(), FSPath2WCS(Done(row.target)));
        EXPECT_EQ(ReadFile(Done(row.target)), std::string(source.begin(), source.end()));
        // Counts the entries so that an extra file or folder made on the way would be noticed as
        // well as a wrong name.
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Done())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
        std::filesystem::remove_all(Done());
        std::filesystem::create_directory(Done());
    }
    // Hits that are no file to download make no part file.
    for (const CSearchFile& hit : {Hit(HashOf(Pattern(10)), 0, "zero.txt"), Hit("../../x", 10, "bad.txt")}) {
        CDownloadFile refused(host, hit);
        EXPECT_FALSE(refused.OpenNew());
    }
    EXPECT_TRUE(std::filesystem::is_empty(Cache()));
    // A name with a NUL in it stops there.
    CCmdPacket packet;
    packet.PutAttrib("filehash", HashOf(Pattern(10)));
    packet.PutAttribUL("filesize", 10);
    // The length of 15 is given because a plain literal would end at the NUL: six characters, the
    // NUL and the eight after it.
    packet.PutAttrib("filename", std::string("ok.txt\0/../../x", 15));
    CDownloadFile file(host, CSearchFile(packet));
    EXPECT_EQ(file.GetName().find(L'/'), std::wstring::npos);
}

TEST_F(PartFile, AFileNotMatchingItsHashIsNotMovedAndIsWithdrawn)
{
    std::vector<std::uint8_t> bytes = Pattern(3 * 1048576, 5);
    auto file = Start(bytes, "movie.avi");
    // The data that comes differs in one byte of the last part.
    source[2 * 1048576 + 10] ^= 0x40;
    // The hash was fixed in Start, before the byte was changed. The mismatch can show only when
    // the last part is in and the whole file is hashed.
    FetchAll(*file);
    // The hash covers the whole file and cannot tell which part is bad, so the two good parts are
    // given up as well. Stopping matters too: FetchAll loops until the file stops or has nothing
    // to pick, and would otherwise fetch the same bad bytes again.
    EXPECT_EQ(file->GetStatus(), CDownloadFile::kNoPartComplete);
    EXPECT_TRUE(file->IsStopped());
    EXPECT_EQ(GapSet(*file), (std::set<Gap>{{0, 3u * 1048576 - 1}}));
    EXPECT_FALSE(std::filesystem::exists(Done("movie.avi")));
    // The file was announced when its first part was complete, long before the mismatch was found.
    // The withdrawal has to name the same hash to undo that.
    ASSERT_EQ(host.added.size(), 1u);
    ASSERT_EQ(host.deleted.size(), 1u);
    EXPECT_EQ(host.deleted[0].GetAttrib("filehash"), HashOf(bytes));
    // The state file says so too: a restart fetches everything again.
    CDownloadFile reloaded(host);
    // Closed without discarding, before the second object opens the same files. The path stays
    // readable afterwards and still names the data file in the cache folder.
    file->Close(false);
    ASSERT_TRUE(reloaded.LoadState(file->GetPath() + L".met"));
    EXPECT_EQ(GapSet(reloaded), (std::set<Gap>{{0, 3u * 1048576 - 1}}));
    reloaded.Close(false);
}

TEST_F(PartFile, TheFirstCompletePartIsAnnouncedOnce)
{
    auto file = Start(Pattern(2 * 1048576 + 100, 9), "clip.mp3");
    CBlockSource from;
    // The file has three parts, the last of 100 bytes, and the source offers the first one.
    // Picking ends when that part is fully requested.
    from.hasPart = {true, false, false};
    for (;;) {
        std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
        if (!file->PickBlocks(from, blocks, 3))
            break;
        for (auto& block : blocks)
            file->StoreBlock(block->last - block->first + 1, source.data() + block->first, block->first, block->last,
                             block.get());
    }
    // Data still in memory does not count as a complete part. Either nothing has been announced
    // yet or the buffer has already been written out.
    EXPECT_TRUE(host.added.empty() || file->GetBufferedBytes() == 0);
    file->WriteBuffered();
    ASSERT_EQ(host.added.size(), 1u);
    const CCmdPacket& packet = host.added[0];
    EXPECT_EQ(packet.GetAttrib("filehash"), HashOf(source));
    EXPECT_EQ(packet.GetAttrib("filename"), "clip.mp3");
    EXPECT_EQ(packet.GetAttribUL("filesize"), 2u * 1048576 + 100);
    EXPECT_EQ(packet.GetAttrib("filetype"), "Audio");
    // The folder given is the one for finished files, although the data still lies in the cache
    // folder at this point.
    EXPECT_EQ(packet.GetAttrib("filedir"), WCS2FSPath(host.completedFolder) + "/");
    // One bit per part, the lowest for the first part: three parts fit into one byte, and with
    // part 0 complete its value is 1.
    EXPECT_EQ(file->PartMap(), std::vector<std::uint8_t>{1});
    // The part map of a 9 MiB file takes two bytes.
    CDownloadFile nine(host, Hit(HashOf(Pattern(10)), 9 * 1048576, "nine.bin"));
    ASSERT_TRUE(nine.OpenNew());
    EXPECT_EQ(nine.PartMap().size(), 2u);
    nine.Close(true);
    file->Close(true);
}

TEST_F(PartFile, BufferedDataIsWrittenPastTheThresholdOrAfterAMinute)
{
    CTestClock clock;
    auto file = Start(Pattern(1048576, 3), "a.bin");
    std::uint32_t at = 0;
    // Continues where the last call ended. The amount has to be a multiple of 20480, as the loop
    // advances by whole blocks. The blocks are passed without a request.
    auto store = [&](std::uint32_t bytes) {
        for (std::uint32_t end = at + bytes; at < end; at += 20480)
            file->StoreBlock(20480, source.data() + at, at, at + 20479, nullptr);
    };
    store(12 * 20480);
    EXPECT_EQ(file->GetBufferedBytes(), 12u * 20480);
    store(20480);  // 266,240 bytes: past the threshold at once
    EXPECT_EQ(file->GetBufferedBytes(), 0u);
    EXPECT_EQ(file->GetTransferred(), 13u * 20480);
    store(20480);
    // No time passes on the test clock, so any number of ticks must leave the block in memory.
    for (int i = 0; i < 20; ++i)
        file->Tick();
    EXPECT_EQ(file->GetBufferedBytes(), 20480u);
    clock.Advance(60001);
    // Several ticks are given, since a single one need not be the one that looks at the time.
    for (int i = 0; i < 10; ++i)
        file->Tick();
    EXPECT_EQ(file->GetBufferedBytes(), 0u);
    // What the buffer holds is served from it, the rest from the file.
    store(20480);
    std::vector<std::uint8_t> read(3 * 20480);
    // Fifteen blocks have been stored by now. Those with index 12 and 13 are on disk and 14 is
    // still in memory, so the read has to join both sources without a seam.
    ASSERT_TRUE(file->ReadRange(read.data(), 12 * 20480, 15 * 20480 - 1));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), source.begin() + 12 * 20480));
    // A block already held is dropped and only counted.
    EXPECT_EQ(file->StoreBlock(100, source.data(), 0, 99, nullptr), 0u);
    file->Close(true);
}

TEST_F(PartFile, AWriteTheDiskRefusesLeavesAGapAndStops)
{
    auto file = Start(Pattern(1048576, 4), "a.bin");
    // The file-size limit makes every write past 64 KiB fail as a full disk
    // would.
    struct sigaction ignore {};
    struct sigaction old {};
    // By default this signal ends the process. Ignoring it turns a write past the limit into an
    // ordinary error that the download can handle.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The hard limit stays as it was, because an ordinary process could not raise it again
    // afterwards.
    small.rlim_cur = 65536;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Thirteen blocks, 266,240 bytes, are enough to trigger a write while the limit is in force.
    // It is lifted before the checks, so that later writes of the test are not cut off.
    for (std::uint32_t at = 0; at < 13 * 20480; at += 20480)
        file->StoreBlock(20480, source.data() + at, at, at + 20479, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_TRUE(file->IsStopped());
    const auto gaps = GapSet(*file);
    // Bytes from 65,536 on did not reach the disk and are missing again.
    std::uint64_t missing = 0;
    for (const Gap& gap : gaps)
        missing += gap.second - gap.first + 1;
    // A lower bound of 983,040 bytes: the download may also give up bytes from before the limit if
    // they belonged to the write that failed.
    EXPECT_GE(missing, 1048576u - 65536u);
    EXPECT_FALSE(file->IsRangeComplete(65536, 65536, false));
    const std::string written = ReadFile(Cache(PW2A(file->GetHash()) + ".part"));
    // Samples a byte in each 4096 and checks the promise that matters: what the download claims to
    // hold is on disk and correct. The length is checked first because the data file may be
    // shorter than the claim.
    for (std::uint32_t i = 0; i < 1048576; i += 4096)
        if (file->IsRangeComplete(i, i, false)) {
            ASSERT_LT(i, written.size());
            EXPECT_EQ(static_cast<std::uint8_t>(written[i]), source[i]) << i;
        }
    file->Close(true);
}

TEST_F(PartFile, BarSpansShowGapsRequestedAndDone)
{
    auto file = Start(Pattern(1000), "a.bin");
    file->MarkReceived(0, 499);
    CBlockSource from;
    from.hasPart = {true};
    std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
    ASSERT_TRUE(file->PickBlocks(from, blocks, 1));
    // Written straight into the picked block. FillBar sees it, so the download and the caller
    // refer to the same block object.
    blocks[0]->received = 100;
    CBarShader shader;
    file->FillBar(shader, 100, 10, true);
    // Done up to 499, the gap from 500 asked for, 100 bytes of it come.
    const std::map<std::uint32_t, BarColour> expected{
        {0, BarRgb(0, 0, 0)}, {500, BarRgb(255, 0, 0)}, {600, BarRgb(255, 208, 0)}, {1000, 0}};
    EXPECT_EQ(shader.Spans(), expected);
    // 500 of 1000 bytes are done, so half of a width of 100. The 100 bytes received for the open
    // request are not counted.
    EXPECT_EQ(file->CompletedLineWidth(100), 50);
    file->DropRequested(blocks[0]->first, blocks[0]->last);
    file->Close(true);
}

}  // namespace
