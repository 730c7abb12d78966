/*
 * Chooses the backend for streams and device queries, and maps a row of the capture list to the
 * backend's device number.
 */
#include "AudioDevices.h"

#include "PaBackend.h"

#include <atomic>

namespace {

// Atomic because the backend may be looked up on several threads.
std::atomic<IAudioBackend*> g_testBackend{nullptr};

}  // namespace

void SetAudioBackendForTest(IAudioBackend* backend)
{
    g_testBackend = backend;
}

IAudioBackend& CurrentAudioBackend()
{
    if (IAudioBackend* backend = g_testBackend.load())
        return *backend;
    return PortAudioBackend();
}

std::vector<AudioCaptureDevice> CaptureDeviceList()
{
    return CurrentAudioBackend().CaptureDevices();
}

std::string CaptureDeviceName(const AudioCaptureDevice& device)
{
    if (device.hostApi.empty())
        return device.name;
    return device.name + "(" + device.hostApi + ")";
}

int CaptureDeviceFor(int row)
{
    const std::vector<AudioCaptureDevice> devices = CaptureDeviceList();
    if (devices.empty())
        return -1;
    // A row out of range, such as 5 of 3 devices, falls back to row 0, the default input.
    if (row < 0 || row >= static_cast<int>(devices.size()))
        row = 0;
    return devices[static_cast<std::size_t>(row)].device;
}
