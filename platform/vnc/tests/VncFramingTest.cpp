// The layer's frames over the host's channel and its start data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VncFraming.h"

namespace kvvnc {
namespace {

// A frame as the reader reported it, with the payload copied so that it can be compared after Feed
// returns.
struct Seen {
    FrameType type;
    std::uint32_t conn;
    std::string payload;
    bool operator==(const Seen&) const = default;
};

// Cuts the stream as a channel might: 14 bytes in pieces of 5 arrive as 5, 5 and 4. piece must not
// be 0, or the loop would not advance.
std::vector<Seen> ReadAll(CFrameReader& r, const std::vector<std::uint8_t>& bytes, std::size_t piece)
{
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        r.Feed(bytes.data() + at, std::min(piece, bytes.size() - at),
               [&](FrameType t, std::uint32_t c, const std::uint8_t* p, std::size_t n) {
                   seen.push_back(Seen{t, c, std::string(reinterpret_cast<const char*>(p), n)});
               });
    return seen;
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(VncFraming, HeaderIsTagTypeConnectionAndLengthBigEndian)
{
    const auto f = MakeFrame(FrameType::kData, 0x01020304, "xyz", 3);
    // Eleven bytes of header: two of tag, one of type, four of connection, four of length, then
    // the payload.
    EXPECT_EQ(f, (std::vector<std::uint8_t>{'K', 'V', 3, 1, 2, 3, 4, 0, 0, 0, 3, 'x', 'y', 'z'}));
}

TEST(VncFraming, FramesSurviveAnySplitAndSkipWhatIsNotOurs)
{
    const auto open = MakeFrame(FrameType::kOpen, 7);
    const auto data = MakeFrame(FrameType::kData, 7, "RFB 003.008\n", 12);
    const auto close = MakeFrame(FrameType::kClose, 7);
    auto truncated = MakeFrame(FrameType::kData, 6, "lost bytes", 10);
    truncated.resize(truncated.size() - 4);
    auto oversize = MakeFrame(FrameType::kData, 6);
    oversize[7] = 0x7f;  // a length far above the largest payload
    auto badType = MakeFrame(FrameType::kAck, 6);
    badType[2] = 9;
    // The same three frames must come out of each case: the reader drops the damaged part, finds
    // the next tag and loses nothing behind it.
    const std::vector<Seen> wanted{
        {FrameType::kOpen, 7, ""}, {FrameType::kData, 7, "RFB 003.008\n"}, {FrameType::kClose, 7, ""}};
    // In the cut-short case 5 of 11 header bytes are kept, so the data frame's first 6 bytes
    // complete a false header whose length reads 0x03000000. The data frame must still be found
    // inside it.
    struct Case {
        const char* note;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"clean", Cat({open, data, close})},
        {"garbage in front", Cat({{'x', 'K', 'z', 0, 1}, open, data, close})},
        {"frame cut short by a broken link", Cat({open, {truncated.begin(), truncated.begin() + 5}, data, close})},
        {"length out of range", Cat({oversize, open, data, close})},
        {"unknown type", Cat({badType, open, data, close})},
    };
    for (const auto& c : cases) {
        // Pieces of 1 split the stream inside tag, header and payload; 4096 gives the whole stream
        // to one Feed.
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            CFrameReader r;
            EXPECT_EQ(ReadAll(r, c.bytes, piece), wanted) << c.note << ", pieces of " << piece;
        }
    }
}

TEST(VncInitData, OnlyOurTagAndLengthAreTaken)
{
    const auto good = MakeInitData(InitData{"Ab3dE6gH", 1024, 768});
    ASSERT_EQ(good.size(), kInitDataSize);
    InitData d;
    ASSERT_TRUE(ParseInitData(good.data(), good.size(), d));
    EXPECT_EQ(d.password, "Ab3dE6gH");
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);

    // The good data with one thing changed at a time, so a refusal can be put down to that.
    auto otherTag = good;
    otherTag[0] = 'X';
    auto otherVersion = good;
    otherVersion[4] = 2;
    auto noPassword = MakeInitData(InitData{"", 10, 10});
    auto longer = good;
    longer.push_back(0);
    const struct {
        const char* note;
        std::vector<std::uint8_t> bytes;
    } bad[] = {{"tag", otherTag},
               {"version", otherVersion},
               {"empty password", noPassword},
               {"one byte more", longer},
               {"one byte less", {good.begin(), good.end() - 1}},
               {"empty", {}}};
    for (const auto& b : bad)
        EXPECT_FALSE(ParseInitData(b.bytes.data(), b.bytes.size(), d)) << b.note;
    // A null pointer with a length above zero must be refused before a byte is read.
    EXPECT_FALSE(ParseInitData(nullptr, 17, d));
}

TEST(VncInitData, EachShareGetsItsOwnPassword)
{
    const std::string a = RandomPassword(), b = RandomPassword();
    EXPECT_EQ(a.size(), 8u);
    EXPECT_NE(a, b);
    // isalnum is undefined for most negative values, which a plain char may hold, hence the cast.
    for (char c : a)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << a;
}

}  // namespace
}  // namespace kvvnc
