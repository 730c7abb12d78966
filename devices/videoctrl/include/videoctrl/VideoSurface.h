#pragma once
// What the render graphs draw on: a surface in a window of the caller. The
// window toolkit's render window is one (the only part of the video library
// that includes the toolkit); tests give a recording one, so that the play
// and capture managers run headless.
//
// Threads: created, connected, placed, repainted and destroyed on the
// thread that built the graph; Deliver on the pushing thread (a decoder,
// camera or card thread), which copies and converts the picture there and
// never waits for the user-interface thread. The graph never calls Deliver
// and Close at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/VideoTypes.h"

class wxWindow;
class wxDC;

namespace videoctrl {

class CPictureToRGB;

// The format the output pin offers: the picture's colour space with its
// FourCC, the bitmap header's size and depth and the sample size.
struct VideoSurfaceFormat {
    int width = 0;
    int height = 0;
    COLOR_SPACE_TYPE colourSpace = COLOR_SPACE_I420;
    std::uint32_t fourcc = 0;
    int bitsPerPixel = 0;
    std::uint32_t sampleSize = 0;
};

// One pushed picture with its stream times in 100-nanosecond units.
struct VideoSample {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
};

class IVideoSurface {
public:
    virtual ~IVideoSurface() = default;
    // Accepts the pin's format; false refuses the connection.
    virtual bool Connect(const VideoSurfaceFormat& format) = 0;
    // A new segment starts (start 0, open end, rate 1) before the sample
    // that carries the discontinuity.
    virtual void NewSegment() = 0;
    virtual void Deliver(const VideoSample& sample) = 0;
    // Places the picture at that rectangle of the window; 1 when placed.
    virtual int SetVideoPosition(int x, int y, int width, int height) = 0;
    // Draws the current picture into dc; 1 when drawn, 0 with none.
    virtual int Repaint(wxDC* dc) = 0;
    // The current picture, upright R, G, B rows; false before the first.
    virtual bool CurrentImage(std::vector<std::uint8_t>& rgb, int& width, int& height) = 0;
    // A line of red text at 50 % over the top left of the picture, its
    // 20-point font sized by the vertical pixels per inch of dcWindow (the
    // surface's own window when null); an empty text clears it.
    virtual void SetOverlay(const std::wstring& text, wxWindow* dcWindow) = 0;
};

// Makes the surface for a window of the caller; null when it cannot.
class IVideoSurfaceFactory {
public:
    virtual ~IVideoSurfaceFactory() = default;
    virtual std::unique_ptr<IVideoSurface> Create(wxWindow* window) = 0;
};

// A pushed picture of the format as upright R, G, B rows (I420, YV12 and
// bottom-up RGB24); false for a sample shorter than the format.
bool SampleToRGB(const VideoSurfaceFormat& format, const std::uint8_t* data, std::uint32_t length,
                 std::vector<std::uint8_t>& rgb, CPictureToRGB& convert);

}  // namespace videoctrl
