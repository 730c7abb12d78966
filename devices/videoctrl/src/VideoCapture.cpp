/*
 * Keeps the ready flag of video capture and presents card channels and cameras as one list of
 * devices, with the cards first.
 */
#include <atomic>

#include "interfaces/IVideoCap.h"
#include "videoctrl/CameraSource.h"
#include "videoctrl/CardChannel.h"

namespace {
std::atomic<bool> g_ready{false};
}

bool VideoCaptureDeviceInit(bool withCards)
{
    if (withCards)
        videoctrl::CCardChannel::InitCard();
    g_ready = true;
    return true;
}

void VideoCaptureDeviceUninit()
{
    videoctrl::CCardChannel::UninitCard();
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
    // Cameras are numbered after the cards: with 4 channels, index 3 is the last channel and index
    // 4 is camera 0.
    const int cards = videoctrl::CardChannelCount();
    if (index < 0)
        return false;
    if (index < cards) {
        name = "Hikvision Encode Channel:" + std::to_string(index);
        return true;
    }
    return videoctrl::CameraName(index - cards, name);
}
