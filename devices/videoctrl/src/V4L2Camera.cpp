/*
 * Finds Video4Linux capture devices and reads pictures from one of them. The class keeps its own
 * handle, m_fd, for ioctl queries of formats, inputs and controls, while the pictures come through
 * libavdevice, which opens the device path a second time. Open merely notes format and rate; Start
 * passes them to libavdevice and launches Run, which hands each packet to the callback until Stop
 * or a read error. If the device could not be opened or cannot capture, m_fd is -1 and the methods
 * that use it return empty or failing results.
 */
#include "videoctrl/V4L2Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "avcommon/AVLibrary.h"

namespace videoctrl {

namespace {

// A signal can interrupt an ioctl before it has done its work; EINTR therefore means try again,
// not failure.
int Ioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Leaves space unset on false, so callers must test the result before using it.
bool SpaceOf(std::uint32_t pixelformat, COLOR_SPACE_TYPE& space)
{
    switch (pixelformat) {
    case V4L2_PIX_FMT_YUV420:
        space = COLOR_SPACE_I420;
        return true;
    case V4L2_PIX_FMT_YUYV:
        space = COLOR_SPACE_YUY2;
        return true;
    case V4L2_PIX_FMT_BGR24:
        space = COLOR_SPACE_RGB24;
        return true;
    case V4L2_PIX_FMT_MJPEG:
        space = COLOR_SPACE_MJPG;
        return true;
    default:
        return false;
    }
}

// libavdevice's name of the input format of a colour space.
const char* InputFormatName(COLOR_SPACE_TYPE space)
{
    // Covers the same four colour spaces that SpaceOf yields, so what Formats lists can also be
    // started. Open and Start refuse on null.
    switch (space) {
    case COLOR_SPACE_I420:
        return "yuv420p";
    case COLOR_SPACE_YUY2:
        return "yuyv422";
    case COLOR_SPACE_RGB24:
        return "bgr24";
    case COLOR_SPACE_MJPG:
        return "mjpeg";
    default:
        return nullptr;
    }
}

bool IsCapture(int fd)
{
    v4l2_capability cap{};
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0)
        return false;
    // capabilities describes the whole device and device_caps just this node. One camera may have
    // several nodes, some without pictures, so the node's own flags count wherever the driver
    // supplies them.
    const std::uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    return caps & V4L2_CAP_VIDEO_CAPTURE;
}

}  // namespace

std::vector<std::string> V4L2CaptureDevices()
{
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // With the error code, a /dev that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        // Accepts "video" followed by digits alone, which is also what std::stoi below relies on.
        if (name.rfind("video", 0) != 0 || name.size() == 5 ||
            !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string path = entry.path().string();
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // Devices that cannot be opened, for instance for lack of permission, are left out of the
        // list.
        if (fd < 0)
            continue;
        if (IsCapture(fd))
            found.emplace_back(std::stoi(name.substr(5)), path);
        close(fd);
    }
    // Sorts by number, not by text, so video2 comes before video10.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found)
        paths.push_back(std::move(f.second));
    return paths;
}

std::string V4L2CardName(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    v4l2_capability cap{};
    std::string name;
    // card is a fixed array; the bounded length keeps the read inside it even without a
    // terminating zero.
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0)
        name.assign(reinterpret_cast<const char*>(cap.card),
                    strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
    close(fd);
    return name;
}

CV4L2Camera::CV4L2Camera(std::string path) : m_path(std::move(path))
{
    m_fd = open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A node that is no capture device is treated like one that failed to open.
    if (m_fd >= 0 && !IsCapture(m_fd)) {
        close(m_fd);
        m_fd = -1;
    }
}

CV4L2Camera::~CV4L2Camera()
{
    Stop();
    if (m_fd >= 0)
        close(m_fd);
}

std::vector<CameraFormat> CV4L2Camera::Formats()
{
    std::vector<CameraFormat> formats;
    // The driver is asked for index 0, 1, 2 and so on until it refuses; pixel formats without a
    // matching colour space are skipped.
    for (std::uint32_t i = 0; m_fd >= 0; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(m_fd, VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        COLOR_SPACE_TYPE space;
        if (!SpaceOf(desc.pixelformat, space))
            continue;
        for (std::uint32_t s = 0;; ++s) {
            v4l2_frmsizeenum size{};
            size.index = s;
            size.pixel_format = desc.pixelformat;
            if (Ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                break;
            // Discrete sizes come one per index, so the loop goes on to the next.
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                formats.push_back(
                    {space, static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
                continue;
            }
            // A range of sizes: every table size inside it is offered.
            static const int table[][2] = {{160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {640, 480}};
            for (const auto& t : table) {
                const auto& r = size.stepwise;
                const std::uint32_t w = static_cast<std::uint32_t>(t[0]), h = static_cast<std::uint32_t>(t[1]);
                // A size must lie in the range and on the step grid. With a minimum width of 160
                // and a step of 32, 240 is out (80 % 32 = 16) and 320 is in (160 % 32 = 0). A step
                // of 0 is tested first to avoid dividing by it.
                if (w >= r.min_width && w <= r.max_width && h >= r.min_height && h <= r.max_height &&
                    (r.step_width == 0 || (w - r.min_width) % r.step_width == 0) &&
                    (r.step_height == 0 || (h - r.min_height) % r.step_height == 0))
                    formats.push_back({space, t[0], t[1]});
            }
            // A range is described completely by its first entry, so there is no further index to
            // ask for.
            break;
        }
    }
    return formats;
}

bool CV4L2Camera::CurrentFormat(CameraFormat& format)
{
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_fd < 0 || Ioctl(m_fd, VIDIOC_G_FMT, &f) < 0)
        return false;
    COLOR_SPACE_TYPE space;
    if (!SpaceOf(f.fmt.pix.pixelformat, space))
        return false;
    format = {space, static_cast<int>(f.fmt.pix.width), static_cast<int>(f.fmt.pix.height)};
    return true;
}

int CV4L2Camera::InputCount()
{
    int count = 0;
    // Inputs are numbered without gaps, so the first refused index is the count.
    for (std::uint32_t i = 0; m_fd >= 0; ++i) {
        v4l2_input input{};
        input.index = i;
        if (Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) < 0)
            break;
        ++count;
    }
    return count;
}

bool CV4L2Camera::RouteInput(int index)
{
    return m_fd >= 0 && Ioctl(m_fd, VIDIOC_S_INPUT, &index) == 0;
}

bool CV4L2Camera::Open(const CameraFormat& format, int fps)
{
    if (m_fd < 0 || !InputFormatName(format.colourSpace))
        return false;
    // The device is not touched here; format and rate take effect in Start, so Open has to come
    // first.
    m_format = format;
    m_fps = fps > 0 ? fps : 15;
    return true;
}

bool CV4L2Camera::Start(SampleFn onSample)
{
    // Ends an earlier stream, so the thread is gone and m_input is closed before both are set
    // anew.
    Stop();
    const char* pixel = InputFormatName(m_format.colourSpace);
    if (m_fd < 0 || !pixel || !onSample)
        return false;
    // The camera's stream is read by libavdevice, loaded with the first.
    const AVLibrary* av = LoadAVLibrary();
    const AVDeviceLibrary* avd = LoadAVDeviceLibrary();
    if (!av || !avd)
        return false;
    // A function-local static is initialised once per process, even if several cameras start at
    // the same time.
    static const bool registered = [avd] {
        avd->avdevice_register_all();
        return true;
    }();
    (void)registered;
    const AVInputFormat* v4l2 = avd->av_find_input_format("video4linux2");
    if (!v4l2)
        return false;
    AVDictionary* options = nullptr;
    const std::string size = std::to_string(m_format.width) + "x" + std::to_string(m_format.height);
    av->av_dict_set(&options, "video_size", size.c_str(), 0);
    av->av_dict_set(&options, "input_format", pixel, 0);
    av->av_dict_set(&options, "framerate", std::to_string(m_fps).c_str(), 0);
    // The ioctl handle is let go while libavdevice streams: some drivers
    // give the stream only to a handle of its own.
    const int rc = avd->avformat_open_input(&m_input, m_path.c_str(), v4l2, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it has to be
    // freed on success and on failure.
    av->av_dict_free(&options);
    if (rc < 0) {
        m_input = nullptr;
        return false;
    }
    // Callback and stop flag must be in place before the thread starts, as Run uses them at once.
    m_onSample = std::move(onSample);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CV4L2Camera::Stop()
{
    // Run looks at m_stop between reads, so the join can last until the current read returns. The
    // input may be closed only after the join, because Run reads from it. Closing sets m_input to
    // null, which makes a second Stop harmless.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // An open input implies the libraries.
    if (m_input)
        LoadAVDeviceLibrary()->avformat_close_input(&m_input);
}

void CV4L2Camera::Run()
{
    // Started only with the libraries loaded.
    const AVLibrary* av = LoadAVLibrary();
    const AVDeviceLibrary* avd = LoadAVDeviceLibrary();
    AVPacket* packet = av->av_packet_alloc();
    std::vector<std::uint8_t> flipped;
    // Rows of 3 bytes per pixel without padding; stride and picture matter for RGB24 only.
    const std::size_t stride = static_cast<std::size_t>(m_format.width) * 3;
    const std::size_t picture = stride * static_cast<std::size_t>(m_format.height);
    while (packet && !m_stop) {
        const int rc = avd->av_read_frame(m_input, packet);
        // No frame is ready yet: wait 2 ms, then look at m_stop again.
        if (rc == AVERROR(EAGAIN)) {
            usleep(2000);
            continue;
        }
        // Any other error ends the thread's loop for good; samples resume only with a new Start.
        if (rc < 0)
            break;
        // Each sample goes on with its own length: Motion JPEG frames vary.
        const std::uint8_t* data = packet->data;
        std::uint32_t length = static_cast<std::uint32_t>(packet->size);
        if (m_format.colourSpace == COLOR_SPACE_RGB24 && packet->size >= 0 &&
            static_cast<std::size_t>(packet->size) >= picture) {
            // RGB24 samples are passed on bottom-up, which is what CI420Converter expects when it
            // flips them back. Row 0 goes to the last row, and bytes beyond the picture are
            // dropped. A packet too short for a whole picture skips this and goes on as it is,
            // with its true length.
            flipped.resize(picture);
            for (int r = 0; r < m_format.height; ++r)
                std::memcpy(flipped.data() + static_cast<std::size_t>(m_format.height - 1 - r) * stride,
                            packet->data + static_cast<std::size_t>(r) * stride, stride);
            data = flipped.data();
            length = static_cast<std::uint32_t>(picture);
        }
        // The data belongs to the packet or to flipped and is valid only during the call; a
        // receiver that needs it longer must copy it.
        m_onSample(data, length);
        av->av_packet_unref(packet);
    }
    av->av_packet_free(&packet);
}

std::vector<CameraControl> CV4L2Camera::Controls()
{
    std::vector<CameraControl> controls;
    v4l2_queryctrl q{};
    // With this flag the driver returns the first control whose id is higher than the given one,
    // so the walk begins at 0 and needs no list of ids.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (m_fd >= 0 && Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) == 0) {
        // Only controls that can be set, and whose value is a plain number or a switch, are
        // listed; menus and buttons are not.
        if (!(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
            (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN)) {
            CameraControl c;
            c.id = q.id;
            c.name.assign(reinterpret_cast<const char*>(q.name),
                          strnlen(reinterpret_cast<const char*>(q.name), sizeof q.name));
            c.kind = q.type == V4L2_CTRL_TYPE_BOOLEAN ? CameraControl::Boolean : CameraControl::Integer;
            c.minimum = q.minimum;
            c.maximum = q.maximum;
            // A step of at least 1 spares users of the list a zero or negative step.
            c.step = q.step > 0 ? q.step : 1;
            v4l2_control value{};
            value.id = q.id;
            // If the current value cannot be read, the driver's default stands in for it.
            c.value = Ioctl(m_fd, VIDIOC_G_CTRL, &value) == 0 ? value.value : q.default_value;
            controls.push_back(std::move(c));
        }
        // The driver has replaced q.id with the id it found. Without the flag set again, the next
        // query would return the same control and the loop would not end.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool CV4L2Camera::SetControl(std::uint32_t id, int value)
{
    v4l2_control c{};
    c.id = id;
    c.value = value;
    // The value is not compared with the control's range here; the driver decides whether to take
    // it.
    return m_fd >= 0 && Ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0;
}

}  // namespace videoctrl
