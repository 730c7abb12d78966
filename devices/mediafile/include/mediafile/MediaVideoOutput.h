#pragma once
// The video window of a file: shows every presented picture inside the
// owner's video parent. The program's is the video library's render window
// in a box of its own that the owner moves and hides; tests record.
//
// Threads: made, placed, shown and destroyed on the owner's thread; Push on
// the video thread, never at once with the destruction.
#include <cstdint>
#include <functional>
#include <memory>

namespace mediafile {

class IMediaVideoOutput {
public:
    virtual ~IMediaVideoOutput() = default;
    // An I420 picture of the output's size.
    virtual void Push(const std::uint8_t* i420, std::uint32_t length) = 0;
    virtual void SetPosition(int x, int y, int width, int height) = 0;
    virtual void Show(bool show) = 0;
};

// An output for pictures of width x height; null when none can be shown.
using MediaVideoOutputFactory = std::function<std::unique_ptr<IMediaVideoOutput>(int width, int height)>;

}  // namespace mediafile
