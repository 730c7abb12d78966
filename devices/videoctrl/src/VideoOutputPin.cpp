/*
 * Describes a picture format to a video surface and stamps the pictures pushed to it with times.
 * SetFormat fills the format and restarts the clock; Push then counts time from the first picture
 * after it and tells the surface when the stream has been interrupted.
 */
#include "videoctrl/VideoOutputPin.h"

#include "videoctrl/I420Convert.h"

namespace videoctrl {

namespace {

// The first character lands in the lowest byte: I420 gives 0x30323449.
constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

}  // namespace

bool CVideoOutputPin::SetFormat(int width, int height, COLOR_SPACE_TYPE colourSpace)
{
    if (width <= 0 || height <= 0)
        return false;
    VideoSurfaceFormat f;
    switch (colourSpace) {
    case COLOR_SPACE_I420:
        f.fourcc = FourCC('I', '4', '2', '0');
        break;
    case COLOR_SPACE_YV12:
        f.fourcc = FourCC('Y', 'V', '1', '2');
        break;
    case COLOR_SPACE_RGB24:
        f.fourcc = 0;  // BI_RGB: the RGB24 sub-type has no FourCC of its own
        break;
    default:
        return false;
    }
    f.width = width;
    f.height = height;
    f.colourSpace = colourSpace;
    // The planar formats hold 8 bits of luma and, on average, 4 bits of chroma a pixel.
    f.bitsPerPixel = colourSpace == COLOR_SPACE_RGB24 ? 24 : 12;
    f.sampleSize = PictureSize(colourSpace, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    m_format = f;
    m_pushed = false;
    m_first = m_last = 0;
    return true;
}

bool CVideoOutputPin::Push(IVideoSurface& surface, const std::uint8_t* data, std::uint32_t length,
                           std::uint32_t tick)
{
    if (!data || length == 0 || length >= kBufferSize)
        return false;
    const bool first = !m_pushed;
    if (first) {
        m_first = tick;
        m_pushed = true;
    }
    VideoSample sample;
    sample.data = data;
    sample.length = length;
    sample.syncPoint = true;
    // A tick becomes 10000 time units, so a picture 40 ticks after the first starts at 400000. The
    // unsigned difference stays right when the tick counter wraps.
    sample.start = static_cast<std::int64_t>(static_cast<std::uint32_t>(tick - m_first)) * 10000;
    sample.stop = sample.start + 1;
    // More than 1000 ticks without a picture counts as a break. A tick that runs backwards does
    // too, as its unsigned difference is huge.
    sample.discontinuity = first || static_cast<std::uint32_t>(tick - m_last) > 1000;
    if (sample.discontinuity)
        surface.NewSegment();
    surface.Deliver(sample);
    m_last = tick;
    return true;
}

}  // namespace videoctrl
