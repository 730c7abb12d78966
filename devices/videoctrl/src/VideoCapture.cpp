#include <atomic>

#include "interfaces/IVideoCap.h"
#include "videoctrl/CameraSource.h"

namespace {
std::atomic<bool> g_ready{false};
}

// Capture-card channels join the list once a card is taken in here.
bool VideoCaptureDeviceInit(bool)
{
    g_ready = true;
    return true;
}

void VideoCaptureDeviceUninit()
{
    g_ready = false;
}

bool IsVideoCaptureDeviceReady()
{
    return g_ready;
}

int VideoCaptureDeviceCount()
{
    return videoctrl::CardChannelCount() + videoctrl::CameraCount();
}

bool VideoCaptureDeviceName(int index, std::string& name)
{
    const int cards = videoctrl::CardChannelCount();
    if (index < 0)
        return false;
    if (index < cards) {
        name = "Hikvision Encode Channel:" + std::to_string(index);
        return true;
    }
    return videoctrl::CameraName(index - cards, name);
}
