#pragma once
// CVideoOutputPin: the push source's only pin, "Video Output". It holds the
// picture format and stamps each pushed picture for the surface: the first
// push is the time origin, and a push more than 1000 ms after the previous
// one starts a new segment as a discontinuity.
//
// Threads: SetFormat on the building thread; Push on the pushing thread,
// one at a time (the graph serialises them with its tear-down).
#include <cstdint>

#include "videoctrl/VideoSurface.h"

namespace videoctrl {

class CVideoOutputPin {
public:
    static constexpr const char* kName = "Video Output";
    // The renderer's one buffer: larger pictures cannot be delivered.
    static constexpr std::uint32_t kBufferSize = 4 * 1024 * 1024;

    // False for a colour space the renderer has no FourCC for (RGB32 among
    // them) or a size that is not positive.
    bool SetFormat(int width, int height, COLOR_SPACE_TYPE colourSpace);
    const VideoSurfaceFormat& Format() const { return m_format; }

    // Stamps the picture with tick t (ms) and delivers it to surface; false
    // when refused (4 MiB or more, null, empty).
    bool Push(IVideoSurface& surface, const std::uint8_t* data, std::uint32_t length, std::uint32_t tick);

    std::uint32_t FirstTick() const { return m_first; }
    std::uint32_t LastTick() const { return m_last; }

private:
    VideoSurfaceFormat m_format;
    bool m_pushed = false;
    std::uint32_t m_first = 0;
    std::uint32_t m_last = 0;
};

}  // namespace videoctrl
