#pragma once
// The synthetic camera, "Test Pattern Camera": always present, so that tests
// and a machine without a camera have one. A moving pattern with the frame
// number drawn as 16 black or white blocks across the top, large enough to
// survive encoding; I420, YUY2 and RGB24 at every table size and MJPG at
// 640 x 480. It delivers from a thread of its own at its rate (30 frames per
// second unless a test sets another) on the base clock, so that a test
// clock drives it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "interfaces/KVExport.h"
#include "videoctrl/CameraSource.h"

namespace videoctrl {

constexpr const char* kSyntheticCameraName = "Test Pattern Camera";

// What tests set: the formats offered (empty: the default list), the
// current format, the rate, and a stall (no samples while set).
struct SyntheticCameraSettings {
    std::vector<CameraFormat> formats;
    CameraFormat current{COLOR_SPACE_YUY2, 640, 480};
    int fps = 30;
    // Unthrottled, for throughput measures: samples back to back, as fast
    // as they are taken, the first 60 made once and then repeated, so that
    // making them costs nothing of what is measured.
    bool freeRunning = false;
};
void SetSyntheticCameraSettings(const SyntheticCameraSettings& settings);
SyntheticCameraSettings GetSyntheticCameraSettings();
void StallSyntheticCamera(bool stalled);
// Called on the streaming thread with each frame number just before its
// sample is handed on (for measuring what becomes of it); empty for none.
void SetSyntheticCameraObserver(std::function<void(std::uint32_t)> observer);

// The pattern of frame number n as I420.
void DrawTestPattern(std::uint32_t n, int width, int height, std::uint8_t* i420);
// The frame number read back from an I420 picture of the pattern (after
// encoding and decoding); -1 when the blocks cannot be read. Exported for
// the programs that read it off the screen of a process holding the
// library.
KVVIDEOCTRL_API int ReadTestPatternNumber(const std::uint8_t* i420, int width, int height);

class CSyntheticCamera final : public ICameraSource {
public:
    CSyntheticCamera();
    ~CSyntheticCamera() override;

    std::vector<CameraFormat> Formats() override { return m_settings.formats; }
    bool CurrentFormat(CameraFormat& format) override;
    int InputCount() override { return 0; }
    bool RouteInput(int) override { return false; }
    bool Open(const CameraFormat& format, int fps) override;
    bool Start(SampleFn onSample) override;
    void Stop() override;
    std::vector<CameraControl> Controls() override { return {}; }
    bool SetControl(std::uint32_t, int) override { return false; }

    // Makes sample n in the open format; false when it cannot.
    bool MakeSample(std::uint32_t n, std::vector<std::uint8_t>& out);

private:
    void Run();

    SyntheticCameraSettings m_settings;
    CameraFormat m_format;
    SampleFn m_onSample;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable_any m_wake;
    bool m_stop = false;
    std::vector<std::uint8_t> m_i420;
    struct Mjpg;
    std::unique_ptr<Mjpg> m_mjpg;
    std::function<void(std::uint32_t)> m_observer;
};

}  // namespace videoctrl
