/*
 * Puts a frame head and one encoded picture end to end in a buffer that is kept between calls, so
 * a returned frame is valid only until the next Build.
 */
#include "videoctrl/VideoFrameBuilder.h"

#include <cstring>
#include <new>

namespace videoctrl {

const std::uint8_t* CVideoFrameBuilder::Build(const VIDEO_FRAME_HEAD& head, const std::uint8_t* picture,
                                              std::uint32_t n, std::uint32_t& length)
{
    length = 0;
    // Keeps n + 2048 below from wrapping around 32 bits.
    if (!picture || n > 0xFFFFFFFFu - 2048)
        return nullptr;
    // A picture of 10000 bytes allocates 12048, and later ones up to 11024 bytes reuse that
    // buffer.
    if (m_size < n + 1024) {
        m_buffer.reset(new (std::nothrow) std::uint8_t[n + 2048]);
        m_size = m_buffer ? n + 2048 : 0;
        if (!m_buffer)
            return nullptr;
    }
    const std::size_t headSize = WriteVideoFrameHead(head, m_buffer.get(), m_size);
    std::memcpy(m_buffer.get() + headSize, picture, n);
    length = static_cast<std::uint32_t>(headSize + n);
    return m_buffer.get();
}

}  // namespace videoctrl
