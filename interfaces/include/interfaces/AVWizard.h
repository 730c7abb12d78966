#pragma once
// KVAVWizard: the audio and video settings wizards. Each runs modally on the
// user-interface thread; parent may be null. 1 when the user ended with
// Finish, the values then written back; 0 otherwise (Cancel, closing the
// window), the values untouched.
#include "interfaces/KVExport.h"

class wxWindow;

// The window's title, by which the main window finds a running wizard.
inline constexpr const char* kAudioWizardTitle = "音频调节向导";
inline constexpr const char* kVideoWizardTitle = "视频调节向导";

// device: row of the capture-device list; codec: 1 wide band, 0 narrow band.
// The four switches shown are the voice engine's own, changed the moment a
// box is clicked (also when the run is cancelled).
KVAVWIZARD_API int DoAudioSettingWizard(int& device, int& codec, bool& noiseSuppression, bool& gainControl,
                                        bool& echoCancellation, bool& voiceDetection, wxWindow* parent);

// rate: FRAME_RATE_TYPE, size: KVVIDEO_SIZE_TYPE, quality: KVVIDEO_QUALITY_TYPE
// (the video library's tables). The preview page runs the camera and a
// player while it is shown.
KVAVWIZARD_API int DoVideoSettingWizard(int& device, int& codec, int& rate, int& size, int& quality, bool& deinterlace,
                                        bool& denoise, wxWindow* parent);
