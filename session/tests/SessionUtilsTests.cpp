// The session's text and file functions and the chat-picture road, without a
// display.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ChatPicture.h"
#include "SessionFiles.h"
#include "SessionText.h"
#include "TempFolder.h"
#include "base/Base64.h"
#include "base/TextConv.h"
#include "base/Zip.h"
#include "trace/TraceStream.h"

namespace {

// All three tables are plain value checks without files or a display; each row names its input on
// failure, so one wrong entry does not hide the others.
TEST(SessionText, SizesDatesNumbersAndExtensions)
{
    // The unit is chosen before rounding. 1048575 is still below 1048576, so it stays in KB and
    // rounds up to 1024.00KB, and 4294967295 prints as 4096.00MB because there is no larger unit.
    // 10 bytes are 0.0098 KB and round to 0.01.
    struct Size {
        double bytes;
        const wchar_t* text;
    } sizes[] = {
        {0, L"0.00KB"},
        {10, L"0.01KB"},
        {1536, L"1.50KB"},
        {1048575, L"1024.00KB"},
        {1048576, L"1.00MB"},
        {5.5 * 1048576, L"5.50MB"},
        {4294967295.0, L"4096.00MB"},
    };
    for (const Size& s : sizes)
        EXPECT_EQ(SizeToText(s.bytes), s.text) << s.bytes;

    // The result starts at the last dot and includes it, so "b.tar.gz" gives ".gz" and "x." gives
    // a lone dot. A name without a dot comes back whole instead of empty, so callers cannot take a
    // non-empty result as proof of an extension.
    struct Ext {
        const wchar_t* path;
        const wchar_t* ext;
    } exts[] = {
        {L"报告.doc", L".doc"},
        {L"a/b.tar.gz", L".gz"},
        {L"录音.KVA", L".KVA"},
        {L"README", L"README"},
        {L"/home/u/.profile", L".profile"},
        {L"x.", L"."},
        {L"", L""},
    };
    for (const Ext& e : exts)
        EXPECT_EQ(GetFileExtension(e.path), e.ext) << e.path;

    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March. The expected text shows
    // that no field is padded with zeros.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 0;
    t.tm_sec = 9;
    EXPECT_EQ(FormatDateTimeText(t), L"2024年3月5日7时0分9秒");
    // The largest 32-bit value would come out as -1 if it passed through a signed int on the way.
    EXPECT_EQ(UIntToText(4294967295u), "4294967295");
}

// A size of 0 does not tell a missing file from a folder: both give 0, and only FileExists
// separates them. It answers true for a folder too, and false for an empty path.
TEST(SessionFiles, ExistingAndMissingFiles)
{
    CTempFolder dir;
    const std::string file = dir / "文件.bin";
    // The stream is a temporary that ends with this statement, so all 1234 bytes are flushed
    // before the size is asked for.
    std::ofstream(file, std::ios::binary) << std::string(1234, 'x');
    EXPECT_TRUE(FileExists(FSPath2WCS(file)));
    EXPECT_EQ(GetFileSize32(FSPath2WCS(file)), 1234u);
    EXPECT_TRUE(FileExists(FSPath2WCS(dir.Path())));
    EXPECT_EQ(GetFileSize32(FSPath2WCS(dir.Path())), 0u);
    const std::wstring missing = FSPath2WCS(dir / "missing.txt");
    EXPECT_FALSE(FileExists(missing));
    EXPECT_EQ(GetFileSize32(missing), 0u);
    EXPECT_FALSE(FileExists(L""));
}

// Fills a picture with a fixed pattern, so that a failing comparison repeats with the same bytes
// on the next run.
CRgbPixels Picture(std::uint32_t w, std::uint32_t h)
{
    CRgbPixels p;
    p.width = w;
    p.height = h;
    // One factor is widened first, so the product is computed in size_t and not in 32 bits.
    p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // The cast keeps the low 8 bits: byte 9 is 9 * 29 + 1 = 262, stored as 6.
    for (std::size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = static_cast<std::uint8_t>(i * 29 + i / 7);
    return p;
}

// Drops the three low bits of each byte, which the 16-bit pixels of the chat picture cannot carry.
// 8 and 15 both become 1, so colours that differ only by that loss compare as equal.
std::vector<std::uint8_t> Top5(const std::vector<std::uint8_t>& v)
{
    std::vector<std::uint8_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = v[i] >> 3;
    return out;
}

// Points the trace at a log inside the test's own folder, so a test can count the lines its calls
// left there. GoogleTest builds a new fixture for each test, which means each one starts with its
// own log.
class ChatPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TraceSetLevel(6);
        TraceSetFlags(TRACE_LOGFILE);
        TraceSetLogPath(log);
    }
    // The trace settings belong to no object and would outlive the fixture, so they are put back
    // here; otherwise later tests would go on writing to this log.
    void TearDown() override
    {
        TraceSetLevel(0);
        TraceSetFlags(0);
        TraceSetLogPath("");
    }
    // Rereads the whole log at each call. A log that was never created gives an empty list, the
    // same as one without lines.
    std::vector<std::string> TraceLines() const
    {
        std::ifstream in(log);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    static std::string Text(const std::vector<std::uint8_t>& block) { return EncodeBase64(block.data(), block.size()); }
    // Puts a little-endian length before the given bytes: 300 becomes 2C 01 00 00. The length is
    // not checked against the rest, which lets the tests announce a false one.
    static std::vector<std::uint8_t> SizedBlock(std::uint32_t raw, const std::vector<std::uint8_t>& rest)
    {
        std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8),
                                       static_cast<std::uint8_t>(raw >> 16), static_cast<std::uint8_t>(raw >> 24)};
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    }

    // Must stay above the log path, whose initialiser uses it: members are built in the order of
    // their declaration.
    CTempFolder dir;
    std::string log = dir / "trace.log";
};

// The odd width matters: 61 pixels of 2 bytes are 122 bytes, so the rows need padding that the
// decoder has to skip again.
TEST_F(ChatPictureTest, RoundTripKeepsTheFiveFiveFivePixels)
{
    const CRgbPixels p = Picture(61, 17);
    const std::string text = EncodeChatPicture(p.rgb.data(), p.width, p.height);
    ASSERT_FALSE(text.empty());
    // The block inside: [u32 length of the BMP block][packed BMP block].
    std::vector<unsigned char> block;
    ASSERT_GT(DecodeBase64(text, block), 4u);
    const std::uint32_t raw = block[0] | (block[1] << 8) | (block[2] << 16) | (block[3] << 24);
    // 54 bytes of headers, then 17 rows padded to a multiple of 4 bytes: (976 + 31) / 32 * 4 =
    // 124, which makes 54 + 2108 = 2162.
    EXPECT_EQ(raw, 54u + ((16u * 61 + 31) / 32 * 4) * 17);

    CRgbPixels back;
    ASSERT_TRUE(DecodeChatPicture(text, back));
    EXPECT_EQ(back.width, 61u);
    EXPECT_EQ(back.height, 17u);
    EXPECT_EQ(Top5(back.rgb), Top5(p.rgb));
    EXPECT_TRUE(TraceLines().empty());
}

TEST_F(ChatPictureTest, PicturesThatDoNotDecodeGiveNoPictureAndOneTraceLine)
{
    const CRgbPixels p = Picture(8, 8);
    const std::string good = EncodeChatPicture(p.rgb.data(), 8, 8);
    std::vector<unsigned char> block;
    DecodeBase64(good, block);
    const std::uint32_t rawLen = block[0] | (block[1] << 8) | (block[2] << 16) | (block[3] << 24);
    std::vector<std::uint8_t> corrupt = block;
    // Starting at 5 leaves the length and the first packed byte intact, so the block passes the
    // length check and fails only while unpacking.
    for (std::size_t i = 5; i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;
    std::vector<std::uint8_t> notBmp;
    {
        // A well-packed block whose content is no BMP block.
        const std::string junk(300, 'j');
        unsigned char* packed = nullptr;
        const std::uint32_t n = ZipCompress(reinterpret_cast<const unsigned char*>(junk.data()), 300, &packed);
        notBmp = SizedBlock(300, std::vector<std::uint8_t>(packed, packed + n));
        // ZipCompress hands over a buffer the caller must free, here after its bytes were copied
        // into the block.
        delete[] packed;
    }
    // The rows fail at successively later steps: Base64, the four length bytes, the cap, the
    // unpacking, and last the BMP itself.
    struct Case {
        const char* what;
        std::string text;
        const char* trace;
    } cases[] = {
        {"no Base64", "not*base64", "no Base64"},
        {"short block", Text({1, 2, 3}), "is short"},
        {"raw length over the cap", Text(SizedBlock(kZipDeCompressDefaultLimit + 1, {1, 0, 0})), "beyond the cap"},
        {"raw length 0", Text(SizedBlock(0, {1, 0, 0})), "beyond the cap"},
        {"corrupt stream", Text(corrupt), "packing corrupt"},
        {"raw length that does not match", Text(SizedBlock(rawLen + 1, {block.begin() + 4, block.end()})),
         "packing corrupt"},
        {"packed content that is no BMP block", Text(notBmp), "does not read"},
    };
    // The log is not cleared between cases, so the expected count grows by one with each failure.
    std::size_t lines = 0;
    for (const Case& c : cases) {
        CRgbPixels out;
        // A marker: a failed decode must leave the caller's picture as it was.
        out.width = 5;
        EXPECT_FALSE(DecodeChatPicture(c.text, out)) << c.what;
        EXPECT_EQ(out.width, 5u) << c.what;
        const std::vector<std::string> trace = TraceLines();
        ASSERT_EQ(trace.size(), ++lines) << c.what;
        EXPECT_NE(trace.back().find(c.trace), std::string::npos) << c.what << ": " << trace.back();
    }
}

TEST_F(ChatPictureTest, UnZipSizedDataRefusesWhatThePeerCannotHaveMeant)
{
    // Starts non-empty, so the check below shows that a refusal also clears old output.
    std::vector<std::uint8_t> out = {9};
    EXPECT_EQ(UnZipSizedData(nullptr, 10, out), 0u);
    const std::vector<std::uint8_t> three = {1, 2, 3};
    EXPECT_EQ(UnZipSizedData(three.data(), 3, out), 0u);
    EXPECT_TRUE(out.empty());
    // A peer asking for 4 GiB gets nothing allocated.
    const std::vector<std::uint8_t> huge = SizedBlock(0xFFFFFFFFu, {0, 'a'});
    EXPECT_EQ(UnZipSizedData(huge.data(), static_cast<std::uint32_t>(huge.size()), out), 0u);
    // At the cap exactly a stored block of that size unpacks.
    const std::vector<std::uint8_t> stored = SizedBlock(3, {0, 'a', 'b', 'c'});
    // The leading 0 belongs to the packed form and not to the content, so four packed bytes give
    // three.
    EXPECT_EQ(UnZipSizedData(stored.data(), static_cast<std::uint32_t>(stored.size()), out), 3u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // A block that unpacks to fewer bytes than it says is refused.
    const std::vector<std::uint8_t> longer = SizedBlock(4, {0, 'a', 'b', 'c'});
    // The output still holds "abc" from the call before, so finding it empty proves that the
    // refusal cleared it.
    EXPECT_EQ(UnZipSizedData(longer.data(), static_cast<std::uint32_t>(longer.size()), out), 0u);
    EXPECT_TRUE(out.empty());
}

}  // namespace
