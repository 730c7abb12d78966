#pragma once
// The sound system in use and its capture-device list: the default input
// first (the settings' device 0), then the other inputs. Caller threads.
#include "audioctrl/AudioBackend.h"

#include <string>
#include <vector>

// The list as the device functions show it.
std::vector<AudioCaptureDevice> CaptureDeviceList();
// "<device>(<host API>)", the host-API part only when it is known.
std::string CaptureDeviceName(const AudioCaptureDevice& device);
// The backend's device for a row of the list: the default's for -1 or a
// row that does not exist (also -1 when the list is empty).
int CaptureDeviceFor(int row);
