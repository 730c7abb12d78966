#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/Zip.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns what ZipCompress/ZipDeCompress hand out.
struct Block {
    std::unique_ptr<unsigned char[]> data;
    std::uint32_t len = 0;
    Bytes bytes() const { return Bytes(data.get(), data.get() + len); }
};

Block Compress(const Bytes& in)
{
    unsigned char* out = nullptr;
    Block b;
    b.len = ZipCompress(in.data(), static_cast<std::uint32_t>(in.size()), &out);
    b.data.reset(out);
    return b;
}

struct Plain {
    std::unique_ptr<char[]> data;
    std::uint32_t len = 0;
    char* raw = reinterpret_cast<char*>(0x1);  // tells "untouched" from "set to null"
    Bytes bytes() const
    {
        return Bytes(reinterpret_cast<unsigned char*>(data.get()), reinterpret_cast<unsigned char*>(data.get()) + len);
    }
};

Plain Decompress(const Bytes& in, std::uint32_t limit = kZipDeCompressDefaultLimit)
{
    Plain p;
    char* out = p.raw;
    p.len = ZipDeCompress(reinterpret_cast<const char*>(in.data()), static_cast<std::uint32_t>(in.size()), &out, limit);
    p.raw = out;
    if (p.len > 0)
        p.data.reset(out);
    return p;
}

Bytes Random(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(gen());
    return b;
}

Bytes Text(std::size_t n)
{
    const std::string line = "<cmd=MESSAGE><fromuid=1001><touid=1002><vud=VUD_IM><text=hello, meeting at 10>";
    Bytes b;
    while (b.size() < n)
        b.insert(b.end(), line.begin(), line.end());
    b.resize(n);
    return b;
}

TEST(ZipCompress, SmallBlocksAreStored)
{
    const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Block b = Compress(ten);
    ASSERT_EQ(b.len, 11u);
    Bytes expected = {0};
    expected.insert(expected.end(), ten.begin(), ten.end());
    EXPECT_EQ(b.bytes(), expected);

    EXPECT_EQ(Compress(Bytes(16, 0)).bytes()[0], 0);  // 16 bytes: still stored
    EXPECT_EQ(Compress(Bytes(17, 0)).bytes()[0], 1);  // 17 zeros deflate
}

TEST(ZipCompress, NullOrEmptyGivesNothing)
{
    unsigned char* out = nullptr;
    const unsigned char byte = 0;
    EXPECT_EQ(ZipCompress(nullptr, 10, &out), 0u);
    EXPECT_EQ(ZipCompress(&byte, 0, &out), 0u);
    EXPECT_EQ(out, nullptr);
}

// Peers decode a zlib stream ended by a sync flush: zlib header, no final
// block, no Adler-32 trailer.
TEST(ZipCompress, DeflatedFormIsASyncFlushedZlibStream)
{
    const Bytes zeros(100000, 0);
    Block b = Compress(zeros);
    ASSERT_GT(b.len, 7u);
    EXPECT_LT(b.len, 1000u);
    const Bytes bytes = b.bytes();
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0x78);  // deflate, 32 KiB window
    EXPECT_EQ(bytes[2], 0xDA);  // level 9
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF}));

    // Plain zlib sees a stream that has not ended.
    z_stream zs{};
    ASSERT_EQ(inflateInit(&zs), Z_OK);
    Bytes out(200000);
    zs.next_in = const_cast<Bytef*>(bytes.data() + 1);
    zs.avail_in = b.len - 1;
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&zs, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(zs.total_out, zeros.size());
    inflateEnd(&zs);

    Plain p = Decompress(bytes);
    EXPECT_EQ(p.bytes(), zeros);
}

TEST(ZipCompress, IncompressibleInputIsStored)
{
    const Bytes noise = Random(1000000, 7);
    Block b = Compress(noise);
    ASSERT_EQ(b.len, noise.size() + 1);
    EXPECT_EQ(b.data[0], 0);
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), b.data.get() + 1));
}

// 184620 random bytes deflate to more than half of that, so their output
// fills the first array exactly: the decoder must not take the empty next
// step for a failure.
TEST(ZipRoundTrip, SizesAroundTheLimits)
{
    for (std::size_t n : {1u, 16u, 17u, 300u, 4096u, 65536u, 184620u, 184621u, 1000000u}) {
        for (const Bytes& in : {Text(n), Random(n, static_cast<unsigned>(n))}) {
            Block b = Compress(in);
            ASSERT_GT(b.len, 0u) << n;
            Plain p = Decompress(b.bytes());
            EXPECT_EQ(p.bytes(), in) << n;
        }
    }
}

TEST(ZipDeCompress, GrowsBeyondTheFirstArray)
{
    // Far more than 2 x input and more than 184620 bytes.
    const Bytes zeros(3000000, 0);
    Block b = Compress(zeros);
    ASSERT_EQ(b.data[0], 1);
    Plain p = Decompress(b.bytes());
    EXPECT_EQ(p.len, zeros.size());
    EXPECT_EQ(p.bytes(), zeros);
}

Bytes WithMarker(unsigned char marker, const Bytes& body)
{
    Bytes b = {marker};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(ZipDeCompress, RejectsWhatIsNotABlock)
{
    // Unknown marker: 0 and *out untouched.
    Plain p = Decompress(WithMarker(2, Text(100)));
    EXPECT_EQ(p.len, 0u);
    EXPECT_EQ(p.raw, reinterpret_cast<char*>(0x1));

    // A complete zlib stream, finished with a final block, is not this format.
    const Bytes text = Text(5000);
    Bytes full(compressBound(static_cast<uLong>(text.size())));
    uLongf fullLen = static_cast<uLongf>(full.size());
    ASSERT_EQ(compress2(full.data(), &fullLen, text.data(), static_cast<uLong>(text.size()), 9), Z_OK);
    full.resize(fullLen);
    p = Decompress(WithMarker(1, full));
    EXPECT_EQ(p.len, 0u);
    EXPECT_EQ(p.raw, nullptr);

    struct Case {
        const char* what;
        Bytes block;
    };
    const Case cases[] = {
        {"garbage after the marker", WithMarker(1, Random(500, 3))},
        {"zlib header only, no data", Bytes{1}},
        {"bad zlib header", WithMarker(1, Bytes{0x78, 0x00, 0x01, 0x02})},
        {"empty stored block", Bytes{0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decompress(c.block).len, 0u) << c.what;

    char* out = nullptr;
    EXPECT_EQ(ZipDeCompress(nullptr, 10, &out), 0u);
    const char one = 0;
    EXPECT_EQ(ZipDeCompress(&one, 0, &out), 0u);
}

// Blocks come from peers: a small block must not be able to claim unbounded
// memory.
TEST(ZipDeCompress, OutputLimit)
{
    const Bytes zeros(100000, 0);
    const Bytes deflated = Compress(zeros).bytes();
    ASSERT_EQ(deflated[0], 1);
    EXPECT_EQ(Decompress(deflated, 100000).len, 100000u);  // exactly at the limit
    Plain over = Decompress(deflated, 99999);
    EXPECT_EQ(over.len, 0u);
    EXPECT_EQ(over.raw, nullptr);
    EXPECT_EQ(Decompress(deflated, 0).len, 0u);

    const Bytes stored = Compress(Bytes(10, 'x')).bytes();
    EXPECT_EQ(Decompress(stored, 10).len, 10u);
    EXPECT_EQ(Decompress(stored, 9).len, 0u);

    // The default limit holds back a block that inflates past it.
    const Bytes bomb = Compress(Bytes(kZipDeCompressDefaultLimit + 1u, 0)).bytes();
    ASSERT_EQ(bomb[0], 1);
    ASSERT_LT(bomb.size(), 200000u);
    EXPECT_EQ(Decompress(bomb).len, 0u);
}

}  // namespace
