/*
 * Feeds byte strings to a CFrameReader in chosen slices and compares the events it reports with an
 * expected list. A stream opens with a handshake (type word, length word, data) and goes on with
 * frames (length word, payload), all words big-endian. Table cases run through Events, which turns
 * what Next returns into short strings, so a case is just its reads and their outcome. A separate
 * test reuses one reader for thousands of frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameReader.h"

namespace {

std::string Be32(std::uint32_t v)
{
    // Each cast keeps the low eight bits of the shifted value, so 1000 becomes 00 00 03 E8. The
    // braces build the string from a list of chars, which keeps zero bytes as data.
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// What the reader reports for the bytes fed, in order: "H<type>:<data>",
// "F<payload>", "E" (and nothing after an error).
std::vector<std::string> Events(CFrameReader& reader, const std::vector<std::string>& feeds)
{
    std::vector<std::string> out;
    for (const std::string& bytes : feeds) {
        reader.Feed(bytes.data(), bytes.size());
        // One read may complete several events or none, so Next is called until it wants more
        // bytes before the next slice goes in.
        for (;;) {
            CFrameReader::Event e = reader.Next();
            if (e == CFrameReader::Event::NeedMore)
                break;
            if (e == CFrameReader::Event::Error) {
                out.push_back("E");
                return out;
            }
            if (e == CFrameReader::Event::Handshake)
                out.push_back("H" + std::to_string(reader.HandshakeType()) + ":" + reader.HandshakeData());
            else
                out.push_back("F" + std::string(reader.Payload(), reader.PayloadLength()));
        }
    }
    return out;
}

std::vector<std::string> Bytewise(const std::string& s)
{
    std::vector<std::string> out;
    // The count-and-char constructor makes one-byte strings, so each byte becomes a Feed call of
    // its own.
    for (char c : s)
        out.emplace_back(1, c);
    return out;
}

struct ReaderCase {
    const char* name;
    std::vector<std::string> feeds;
    std::vector<std::string> expected;
};

class FrameReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(FrameReaderTable, ReportsWhatArrived)
{
    // The cap of 1000 applies to frame payloads: a length word of 1000 passes and 1001 is an error
    // before any payload byte arrives. Handshake data has its own limit, where 7999999 still waits
    // and 8000000 fails.
    CFrameReader reader(1000);
    EXPECT_EQ(Events(reader, GetParam().feeds), GetParam().expected);
}

const std::string kHello = Be32(0) + Be32(0);

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameReaderTable,
    ::testing::Values(
        ReaderCase{"NodeHandshake", {Be32(100) + Be32(0)}, {"H100:"}},
        ReaderCase{"HandshakeWithData", {Be32(7) + Be32(3) + "abc"}, {"H7:abc"}},
        ReaderCase{"HandshakeByteByByte", Bytewise(Be32(0) + Be32(2) + "xy"), {"H0:xy"}},
        ReaderCase{"HandshakeHeaderOnlyWaits", {Be32(0) + Be32(5) + "ab"}, {}},
        ReaderCase{"HandshakeDataTooLong", {Be32(0) + Be32(8000000)}, {"E"}},
        ReaderCase{"HandshakeDataAtLimitWaits", {Be32(0) + Be32(7999999)}, {}},
        ReaderCase{"BurstInOneRead", {kHello + Be32(1) + "a" + Be32(2) + "bc" + Be32(3) + "def"},
                   {"H0:", "Fa", "Fbc", "Fdef"}},
        ReaderCase{"FrameSplitOverManyReads", {kHello, Be32(5).substr(0, 1), Be32(5).substr(1) + "he", "l", "lo"},
                   {"H0:", "Fhello"}},
        ReaderCase{"FrameByteByByte", Bytewise(kHello + Be32(4) + "wxyz"), {"H0:", "Fwxyz"}},
        ReaderCase{"EmptyFrameIsDelivered", {kHello + Be32(0) + Be32(1) + "z"}, {"H0:", "F", "Fz"}},
        ReaderCase{"FrameAtCap", {kHello + Be32(1000) + std::string(1000, 'q')}, {"H0:", "F" + std::string(1000, 'q')}},
        ReaderCase{"FrameAboveCap", {kHello + Be32(1001)}, {"H0:", "E"}},
        ReaderCase{"HugeLengthWord", {kHello + Be32(0xFFFFFFF0u)}, {"H0:", "E"}},
        ReaderCase{"NothingAfterError", {kHello + Be32(5000), Be32(1) + "a"}, {"H0:", "E"}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(FrameReader, KeepsOneBufferOverManyFrames)
{
    CFrameReader reader(100);
    reader.Feed(kHello.data(), kHello.size());
    ASSERT_EQ(reader.Next(), CFrameReader::Event::Handshake);
    std::string frame = Be32(50) + std::string(50, 'x');
    for (int i = 0; i < 5000; ++i) {
        reader.Feed(frame.data(), frame.size());
        ASSERT_EQ(reader.Next(), CFrameReader::Event::Frame);
        // Asking again after each frame proves that its 54 bytes were used up and nothing is left
        // to be taken for a next length word.
        ASSERT_EQ(reader.Next(), CFrameReader::Event::NeedMore);
    }
    EXPECT_EQ(reader.Buffered(), 0u);
}

}  // namespace
