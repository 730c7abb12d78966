#include "EmfWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

class CLeWriter {
public:
    explicit CLeWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void U16(std::uint16_t v)
    {
        m_out.push_back(static_cast<std::uint8_t>(v));
        m_out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
    {
        I32(l);
        I32(t);
        I32(r);
        I32(b);
    }

private:
    std::vector<std::uint8_t>& m_out;
};

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrStretchDibits = 81;
constexpr std::uint32_t kHeaderBytes = 108;
constexpr std::uint32_t kDibRecordBytes = 80;
constexpr std::uint32_t kBitmapInfoBytes = 40;
constexpr std::uint32_t kEofBytes = 20;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// 0.01 mm of a pixel edge at dpi, rounded up so that the reader's pixels of
// the frame (rounded down) come back to the same edge.
std::int32_t FrameUnits(std::int64_t pixels, int dpi)
{
    return static_cast<std::int32_t>((pixels * 2540 + dpi - 1) / dpi);
}

}  // namespace

std::vector<std::uint8_t> BuildPageEmf(const std::uint8_t* pixels, int width, int height, int stride, int dpi)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t bitsBytes = rowBytes * static_cast<std::uint32_t>(height);
    const std::uint32_t dibBytes = kDibRecordBytes + kBitmapInfoBytes + bitsBytes;
    const std::uint32_t total = kHeaderBytes + dibBytes + kEofBytes;
    std::vector<std::uint8_t> f;
    f.reserve(total);
    CLeWriter w(f);

    // EMR_HEADER. The reference device: 254 mm of dpi x 10 pixels, exactly
    // the rendering resolution.
    w.U32(kEmrHeader);
    w.U32(kHeaderBytes);
    w.Rect(0, 0, width - 1, height - 1);
    w.Rect(0, 0, FrameUnits(width - 1, dpi), FrameUnits(height - 1, dpi));
    w.U32(0x464D4520);  // " EMF"
    w.U32(0x00010000);  // version
    w.U32(total);
    w.U32(3);  // records
    w.U16(1);  // handles: the metafile's own
    w.U16(0);
    w.U32(0);  // description length
    w.U32(0);  // description offset
    w.U32(0);  // palette entries
    w.I32(dpi * 10);
    w.I32(dpi * 10);
    w.I32(254);
    w.I32(254);
    w.U32(0);  // pixel format size
    w.U32(0);  // pixel format offset
    w.U32(0);  // no OpenGL
    w.I32(254000);
    w.I32(254000);

    // EMR_STRETCHDIBITS: the whole raster at the origin, one to one.
    w.U32(kEmrStretchDibits);
    w.U32(dibBytes);
    w.Rect(0, 0, width - 1, height - 1);
    w.I32(0);  // xDest
    w.I32(0);  // yDest
    w.I32(0);  // xSrc
    w.I32(0);  // ySrc
    w.I32(width);
    w.I32(height);
    w.U32(kDibRecordBytes);  // offBmiSrc
    w.U32(kBitmapInfoBytes);
    w.U32(kDibRecordBytes + kBitmapInfoBytes);  // offBitsSrc
    w.U32(bitsBytes);
    w.U32(0);  // DIB_RGB_COLORS
    w.U32(kSrcCopy);
    w.I32(width);
    w.I32(height);
    // BITMAPINFOHEADER: bottom-up rows of blue, green, red.
    w.U32(kBitmapInfoBytes);
    w.I32(width);
    w.I32(height);
    w.U16(1);
    w.U16(24);
    w.U32(0);  // BI_RGB
    w.U32(bitsBytes);
    w.I32(dpi * 10000 / 254);  // pixels per metre
    w.I32(dpi * 10000 / 254);
    w.U32(0);
    w.U32(0);
    const std::size_t bitsAt = f.size();
    f.resize(bitsAt + bitsBytes, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(height - 1 - y) * stride;
        std::uint8_t* dst = f.data() + bitsAt + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, src + 4 * x, 4);
            dst[3 * x] = static_cast<std::uint8_t>(v);
            dst[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
        }
    }

    // EMR_EOF without a palette.
    w.U32(kEmrEof);
    w.U32(kEofBytes);
    w.U32(0);
    w.U32(16);
    w.U32(kEofBytes);
    return f;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}
