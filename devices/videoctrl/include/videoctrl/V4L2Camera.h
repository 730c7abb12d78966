#pragma once
// A V4L2 capture device: formats, inputs and controls through its ioctls,
// the stream through libavdevice's video4linux2 input opened with the
// chosen format, size and rate. BGR24 rows come top-down from V4L2 and are
// turned bottom-up, as colour space 1 means.
#include <atomic>
#include <string>
#include <thread>

#include "videoctrl/CameraSource.h"

struct AVFormatContext;

namespace videoctrl {

// The V4L2 capture devices of the machine, in number order.
std::vector<std::string> V4L2CaptureDevices();
// The device's card text (UTF-8); empty when it cannot be read.
std::string V4L2CardName(const std::string& path);

class CV4L2Camera final : public ICameraSource {
public:
    explicit CV4L2Camera(std::string path);
    ~CV4L2Camera() override;

    bool IsOpen() const { return m_fd >= 0; }

    std::vector<CameraFormat> Formats() override;
    bool CurrentFormat(CameraFormat& format) override;
    int InputCount() override;
    bool RouteInput(int index) override;
    bool Open(const CameraFormat& format, int fps) override;
    bool Start(SampleFn onSample) override;
    void Stop() override;
    std::vector<CameraControl> Controls() override;
    bool SetControl(std::uint32_t id, int value) override;

private:
    void Run();

    std::string m_path;
    int m_fd = -1;
    CameraFormat m_format;
    int m_fps = 15;
    AVFormatContext* m_input = nullptr;
    SampleFn m_onSample;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

}  // namespace videoctrl
