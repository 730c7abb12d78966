#pragma once
// A camera as the capture graph sees it: the formats it offers, its current
// format, inputs and controls, and a stream of samples on a thread of its
// own. Two kinds exist: V4L2 devices (through libavdevice) and the synthetic
// test-pattern camera that is always there.
//
// Threads: everything but the sample callback on the building thread; the
// callback on the camera's streaming thread. Stop waits for that thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/VideoTypes.h"

namespace videoctrl {

struct CameraFormat {
    COLOR_SPACE_TYPE colourSpace = COLOR_SPACE_I420;
    int width = 0;
    int height = 0;
    bool operator==(const CameraFormat&) const = default;
};

// A control of the camera's property page: integers become sliders,
// booleans check boxes.
struct CameraControl {
    enum Kind { Integer, Boolean };
    std::uint32_t id = 0;
    std::string name;  // UTF-8
    Kind kind = Integer;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int value = 0;
};

class ICameraSource {
public:
    // One sample and its real length (Motion JPEG samples vary).
    using SampleFn = std::function<void(const std::uint8_t* data, std::uint32_t length)>;

    virtual ~ICameraSource() = default;
    // What the camera offers, in its own order.
    virtual std::vector<CameraFormat> Formats() = 0;
    // The format the camera is set to now; false when it cannot be read.
    virtual bool CurrentFormat(CameraFormat& format) = 0;
    // Analogue inputs in front of the camera (0 when it has none).
    virtual int InputCount() = 0;
    virtual bool RouteInput(int index) = 0;
    // Sets the format and rate the stream will run at.
    virtual bool Open(const CameraFormat& format, int fps) = 0;
    virtual bool Start(SampleFn onSample) = 0;
    virtual void Stop() = 0;
    virtual std::vector<CameraControl> Controls() = 0;
    virtual bool SetControl(std::uint32_t id, int value) = 0;
};

// The formats the capture graph negotiates, in the order tried.
constexpr COLOR_SPACE_TYPE kNegotiatedSpaces[] = {COLOR_SPACE_I420, COLOR_SPACE_YUY2, COLOR_SPACE_RGB24,
                                                  COLOR_SPACE_MJPG};

// The format to run a camera at for a wanted size: the first colour space
// in the order above that is offered at exactly that size; otherwise the
// camera's current format when it is one of the four (the converter then
// scales). False when neither is possible.
bool NegotiateFormat(const std::vector<CameraFormat>& offered, const CameraFormat* current, int width, int height,
                     CameraFormat& chosen);

// --- device list: card channels, V4L2 capture devices, the synthetic camera ---

// Capture-card channels in front of the cameras (0 while the card is not
// initialised).
int CardChannelCount();
// V4L2 capture devices (/dev/video* whose capabilities say capture), in
// number order, and the synthetic camera after them.
int CameraCount();
// The camera's name in the ANSI code page, at most 255 bytes cut at a
// character boundary; false for an index outside the list.
bool CameraName(int camera, std::string& name);
// Opens camera number n; null when there is none.
std::unique_ptr<ICameraSource> OpenCamera(int camera);

// The name as the list gives it: converted from UTF-8, cut to at most 255
// bytes without splitting a character of the ANSI code page.
std::string DeviceNameToAnsi(const std::string& utf8);

}  // namespace videoctrl
