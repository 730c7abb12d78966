/*
 * Packs pictures into chat text and unpacks them again. On the way out, RGB rows become a BMP
 * block, are compressed behind a four-byte length and end as Base64; the way back runs the same
 * steps in reverse. Each stage needs the whole result of the one before, and the first failure
 * ends the work with an empty or false result. The compressed block can also be made and opened on
 * its own, without the Base64 step.
 */
#include "ChatPicture.h"

#include <memory>

#include "base/Base64.h"
#include "base/Zip.h"
#include "trace/TraceStream.h"
#include "uibase/ZipData.h"

std::uint32_t ZipBmpBlock(const std::vector<std::uint8_t>& bmp, std::vector<std::uint8_t>& block)
{
    // Cleared first, so a failing return cannot leave an earlier block behind.
    block.clear();
    if (bmp.empty() || bmp.size() > 0xFFFFFFFFu)
        return 0;
    unsigned char* packed = nullptr;
    const std::uint32_t n = ZipData(bmp.data(), static_cast<std::uint32_t>(bmp.size()), &packed);
    // Ownership is taken before the result is tested, so the array is freed on every path.
    std::unique_ptr<unsigned char[]> owner(packed);
    if (n == 0 || !packed)
        return 0;
    block.resize(static_cast<std::size_t>(n) + 4);
    const auto raw = static_cast<std::uint32_t>(bmp.size());
    // The length goes in byte by byte, so the order does not depend on the machine: 1000000
    // (0x0F4240) is stored as 40 42 0F 00.
    block[0] = static_cast<std::uint8_t>(raw);
    block[1] = static_cast<std::uint8_t>(raw >> 8);
    block[2] = static_cast<std::uint8_t>(raw >> 16);
    block[3] = static_cast<std::uint8_t>(raw >> 24);
    std::copy(packed, packed + n, block.begin() + 4);
    return static_cast<std::uint32_t>(block.size());
}

namespace {

std::uint32_t StoredLength(const std::uint8_t* block)
{
    // The top byte is cast before its shift, since as a signed int a value of 0x80 or more would
    // run into the sign bit. The caller must have made sure of four bytes.
    return block[0] | (block[1] << 8) | (block[2] << 16) | (static_cast<std::uint32_t>(block[3]) << 24);
}

// The unpacked bytes of a compressed picture block in a new array, or null.
// The length is the peer's word: nothing is allocated for more than the cap
// every unpacking of the suite keeps, and the bytes must come to exactly it.
std::unique_ptr<char[]> Unpack(const std::uint8_t* block, std::uint32_t size, std::uint32_t& raw)
{
    raw = 0;
    // Without this test the length would be read past the end, and size - 4 would wrap to a huge
    // count.
    if (!block || size < 4)
        return nullptr;
    const std::uint32_t want = StoredLength(block);
    if (want == 0 || want > kZipDeCompressDefaultLimit)
        return nullptr;
    char* out = nullptr;
    const std::uint32_t n = ZipDeCompress(reinterpret_cast<const char*>(block + 4), size - 4, &out, want);
    std::unique_ptr<char[]> owner(out);
    if (!out || n != want)
        return nullptr;
    raw = want;
    return owner;
}

}  // namespace

std::uint32_t UnZipSizedData(const std::uint8_t* block, std::uint32_t size, std::vector<std::uint8_t>& out)
{
    // Emptied before anything can fail, so a return of 0 goes with an empty result.
    out.clear();
    std::uint32_t raw = 0;
    const std::unique_ptr<char[]> bytes = Unpack(block, size, raw);
    if (!bytes)
        return 0;
    out.assign(bytes.get(), bytes.get() + raw);
    return raw;
}

std::string EncodeChatPicture(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bmp;
    // At 16 bits per pixel the colours are reduced, so the decoded picture need not match the
    // source rows exactly.
    if (!WriteBmpBlock(rgb, width, height, 16, bmp))
        return {};
    std::vector<std::uint8_t> block;
    if (ZipBmpBlock(bmp, block) == 0)
        return {};
    return EncodeBase64(block.data(), block.size());
}

bool DecodeChatPicture(std::string_view text, CRgbPixels& out)
{
    std::vector<unsigned char> block;
    if (DecodeBase64(text, block) == 0) {
        KV_TRACE(1, "chat picture: no Base64 (%zu characters)\n", text.size());
        return false;
    }
    if (block.size() < 4) {
        KV_TRACE(1, "chat picture: block of %zu bytes is short\n", block.size());
        return false;
    }
    // Unpack makes the same test; it is made here first so that the trace can tell a refused
    // length from corrupt packing.
    const std::uint32_t want = StoredLength(block.data());
    if (want == 0 || want > kZipDeCompressDefaultLimit) {
        KV_TRACE(1, "chat picture: length %u beyond the cap\n", want);
        return false;
    }
    std::uint32_t raw = 0;
    const std::unique_ptr<char[]> bmp = Unpack(block.data(), static_cast<std::uint32_t>(block.size()), raw);
    if (!bmp) {
        KV_TRACE(1, "chat picture: packing corrupt (%zu bytes for %u)\n", block.size(), want);
        return false;
    }
    if (!ReadBmpBlock(reinterpret_cast<const std::uint8_t*>(bmp.get()), raw, out)) {
        KV_TRACE(1, "chat picture: BMP block of %u bytes does not read\n", raw);
        return false;
    }
    return true;
}
