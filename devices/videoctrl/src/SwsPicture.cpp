/*
 * Holds one picture in the aligned form the scaler works on and copies it from and to tightly
 * packed bytes. SetI420 or SetPacked describes the planes and has Lay place them in one buffer;
 * this must come before either copy.
 */
#include "videoctrl/SwsPicture.h"

#include "videoctrl/I420Convert.h"

#include <algorithm>

namespace videoctrl {

namespace {

constexpr std::size_t kAlign = 64;

constexpr std::size_t RoundUp(std::size_t n)
{
    // Rounds up to a multiple of 64: 640 stays 640, 641 becomes 704.
    return (n + kAlign - 1) / kAlign * kAlign;
}

}  // namespace

void CSwsPicture::SetI420(int width, int height, int columns)
{
    // columns is the room reserved for a row and may exceed the width, but never falls below it.
    columns = std::max(columns, width);
    m_layout[0] = {width, height, columns};
    m_layout[1] = m_layout[2] = {width / 2, height / 2, (columns + 1) / 2};
    Lay(3);
}

void CSwsPicture::SetPacked(int width, int height, int bytesPerPixel, int columns)
{
    m_layout[0] = {width * bytesPerPixel, height, std::max(columns, width) * bytesPerPixel};
    Lay(1);
}

void CSwsPicture::Lay(int count)
{
    m_count = count;
    std::size_t offsets[3] = {};
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t stride = RoundUp(static_cast<std::size_t>(m_layout[i].roomBytes));
        offsets[i] = total;
        m_strides[i] = static_cast<int>(stride);
        // The extra row keeps accesses just past a plane's last row inside the buffer.
        total += stride * (static_cast<std::size_t>(m_layout[i].rows) + 1);
    }
    // kAlign spare bytes to move the first plane onto a boundary.
    if (m_bytes.size() < total + kAlign)
        m_bytes.assign(total + kAlign, 0);
    // The buffer only grows, and growing may move it, so the plane pointers are worked out anew
    // after each layout.
    const auto base = reinterpret_cast<std::uintptr_t>(m_bytes.data());
    std::uint8_t* first = m_bytes.data() + (RoundUp(base) - base);
    for (int i = 0; i < 4; ++i) {
        m_planes[i] = i < count ? first + offsets[i] : nullptr;
        if (i >= count)
            m_strides[i] = 0;
    }
}

std::size_t CSwsPicture::TightSize() const
{
    // For I420 at 640 x 480: 307200 + 2 * 76800 = 460800 bytes, without any padding.
    std::size_t n = 0;
    for (int i = 0; i < m_count; ++i)
        n += static_cast<std::size_t>(m_layout[i].rowBytes) * m_layout[i].rows;
    return n;
}

void CSwsPicture::CopyFrom(const std::uint8_t* tight, bool flip)
{
    // Each plane is flipped within itself, while the planes keep their order in the tight bytes.
    for (int i = 0; i < m_count; ++i) {
        const Plane& p = m_layout[i];
        CopyPlane(m_planes[i], m_strides[i], tight, p.rowBytes, p.rowBytes, p.rows, flip);
        tight += static_cast<std::size_t>(p.rowBytes) * p.rows;
    }
}

void CSwsPicture::CopyTo(std::uint8_t* tight, bool flip) const
{
    for (int i = 0; i < m_count; ++i) {
        const Plane& p = m_layout[i];
        CopyPlane(tight, p.rowBytes, m_planes[i], m_strides[i], p.rowBytes, p.rows, flip);
        tight += static_cast<std::size_t>(p.rowBytes) * p.rows;
    }
}

}  // namespace videoctrl
