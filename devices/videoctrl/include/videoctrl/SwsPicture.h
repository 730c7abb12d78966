#pragma once
// CSwsPicture: a picture laid out as libswscale may touch it. Its vector
// loops read and write whole blocks of pixels past the last one of a row (a
// 42-pixel RGB24 row gets 48 pixels written) and it writes the first row
// given first, so an exactly sized buffer written bottom-up through a
// negative stride overflows at its end. Here every row's stride is rounded
// up to 64 bytes, the planes start on 64-byte boundaries and each is
// followed by a spare row; pictures of exact size (a peer's, the encoders',
// the renderer's) go in and out through copies. A same-size conversion is
// best told a width of whole blocks (RoundedWidth): libswscale's vector
// packers finish a row's last partial block on another path, which writes
// the last pixels of a BGR24 row in R, G, B order. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace videoctrl {

// Bytes past a picture's last row that libswscale may write, or read, when
// it works on a caller's buffer in place: a buffer meant for that has them
// to spare.
constexpr std::size_t kSwsTailBytes = 256;

class CSwsPicture {
public:
    // A width rounded up to whole blocks of 16 pixels.
    static int RoundedWidth(int width) { return (width + 15) / 16 * 16; }

    // Three planes of 4:2:0: Y, then two chroma planes of half the even
    // width and height. Rows have room for columns pixels (at least width)
    // that libswscale may be told; the copies take width.
    void SetI420(int width, int height, int columns);
    // One plane of packed pixels.
    void SetPacked(int width, int height, int bytesPerPixel, int columns);

    std::uint8_t* const* Planes() { return m_planes; }
    const int* Strides() const { return m_strides; }
    // The same picture without padding: rows back to back, planes one after
    // another.
    std::size_t TightSize() const;
    // From and into such a picture of TightSize() bytes; with flip row r of
    // each plane comes from its row rows - 1 - r.
    void CopyFrom(const std::uint8_t* tight, bool flip);
    void CopyTo(std::uint8_t* tight, bool flip) const;

private:
    struct Plane {
        int rowBytes = 0;
        int rows = 0;
        int roomBytes = 0;
    };
    void Lay(int count);

    Plane m_layout[3];
    int m_count = 0;
    std::vector<std::uint8_t> m_bytes;
    std::uint8_t* m_planes[4] = {};
    int m_strides[4] = {};
};

}  // namespace videoctrl
