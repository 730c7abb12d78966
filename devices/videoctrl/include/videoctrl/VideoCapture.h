#pragma once
// The video capture devices of the process: set up once at start-up (true
// also takes in the capture-card channels) and released at exit.
// User-interface thread.
#include "interfaces/KVExport.h"

KVVIDEOCTRL_API bool VideoCaptureDeviceInit(bool withCards);
KVVIDEOCTRL_API void VideoCaptureDeviceUninit();
KVVIDEOCTRL_API bool IsVideoCaptureDeviceReady();
