#include "videoctrl/VideoCapture.h"

#include <atomic>

namespace {
std::atomic<bool> g_ready{false};
}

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
