// The packing of picture blocks: what ZipData packs, UnZipData gives back
// only into a buffer of exactly its raw length.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "uibase/ZipData.h"

namespace {

TEST(ZipData, UnpacksOnlyToExactlyTheRawLength)
{
    // Six of seven bytes are the same, so the block must shrink; the others run through many
    // values, zero included.
    std::string raw(5000, '\0');
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>(i % 7 == 0 ? i : 'a');
    unsigned char* packed = nullptr;
    const std::uint32_t n = ZipData(reinterpret_cast<const unsigned char*>(raw.data()), 5000, &packed);
    // Takes over the array that ZipData allocated, so it is freed even when an assertion leaves
    // the test early.
    std::unique_ptr<unsigned char[]> owner(packed);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, 5000u);

    std::vector<unsigned char> out(5000);
    ASSERT_TRUE(UnZipData(packed, n, out.data(), 5000));
    EXPECT_EQ(std::string(out.begin(), out.end()), raw);
    std::vector<unsigned char> shorter(4999), longer(5001);
    EXPECT_FALSE(UnZipData(packed, n, shorter.data(), 4999));
    EXPECT_FALSE(UnZipData(packed, n, longer.data(), 5001));
    EXPECT_FALSE(UnZipData(packed, n / 2, out.data(), 5000)) << "half a block";
    // Only the stated length is too large. The buffer holds 5000 bytes, so the call must refuse
    // before writing.
    EXPECT_FALSE(UnZipData(packed, n, out.data(), kZipDeCompressDefaultLimit + 1)) << "beyond the cap";
    EXPECT_FALSE(UnZipData(nullptr, n, out.data(), 5000));
    // Overwriting packed loses nothing, as owner keeps the first block.
    EXPECT_EQ(ZipData(nullptr, 10, &packed), 0u);
}

}  // namespace
