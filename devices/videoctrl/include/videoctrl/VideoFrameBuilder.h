#pragma once
// Puts VIDEO_FRAME_HEAD in front of an encoded picture in a buffer that
// lives from frame to frame and only grows: when it holds fewer than
// n + 1024 bytes it is made n + 2048 long.
//
// Threads: the one frame thread of its manager. Exported for the media-file
// library, whose frames are built the same way.
#include <cstdint>
#include <memory>

#include "interfaces/KVExport.h"
#include "interfaces/VideoTypes.h"

namespace videoctrl {

class KVVIDEOCTRL_API CVideoFrameBuilder {
public:
    // The frame (header and picture) in the buffer; null when the buffer
    // cannot be had.
    const std::uint8_t* Build(const VIDEO_FRAME_HEAD& head, const std::uint8_t* picture, std::uint32_t n,
                              std::uint32_t& length);
    std::uint32_t Capacity() const { return m_size; }

private:
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint32_t m_size = 0;
};

}  // namespace videoctrl
