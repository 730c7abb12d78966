#pragma once
// The capture manager: one camera or capture-card channel turned into a
// stream of encoded frames with VIDEO_FRAME_HEAD in front, with a live
// preview in a window of the caller; and the device list it picks the
// source from. A card channel encodes by itself: its frames carry codec 4
// and sequence 0.
//
// Threads: CreateVideoCaptureMgr and every IVideoCap operation on the
// caller's (user-interface) thread, which must have a thread loop for the
// preview. IVideoCapNotify::IsVideoCapEnable and OnVideoCapData run on the
// camera's streaming thread or the card channel's thread, never on the
// caller's: the notify side is thread-safe, and must not release the
// manager from there. OnVideoCapState runs on the caller's thread.
#include <cstdint>
#include <string>

#include "interfaces/KVExport.h"
#include "interfaces/VideoTypes.h"

class wxWindow;
class wxDC;

class KV_INTERFACE IVideoCapNotify {
public:
    // One encoded frame, header included; the buffer is the manager's and
    // valid only during the call.
    virtual void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) = 0;
    // True once the source is open; false when the manager is released
    // (also by a failed creation).
    virtual void OnVideoCapState(bool open) = 0;
    // Asked for every camera sample that passed the frame-rate throttle and
    // every raw card picture: false drops the sample before conversion, or
    // stops the card's encoder (the preview goes on).
    virtual bool IsVideoCapEnable() = 0;

protected:
    ~IVideoCapNotify() = default;
};

class KV_INTERFACE IVideoCap {
public:
    // Moves the preview inside its window; 1 when moved, 0 without one.
    virtual int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    // Tears everything down, reports OnVideoCapState(false) and deletes the
    // manager.
    virtual void Release() = 0;
    virtual void RequestKeyFrame() = 0;
    // The camera's own controls in a modal dialog over the preview window;
    // nothing for a camera without controls or a card channel.
    virtual void ShowDevicePropertyPage() = 0;
    // Cameras here have no crossbar, card channels no pages: nothing is
    // shown.
    virtual void ShowCrossbarPropertyPage() = 0;
    // A card channel's current picture as a JPEG file; false for a camera:
    // its preview keeps no picture of its own.
    virtual bool SaveSnapshot(const std::wstring& path) = 0;
    // A card channel's preview repainted; 0 for a camera.
    virtual int RepaintVideo(wxWindow* window, wxDC* dc) = 0;
    // Always false for a card channel.
    virtual bool IsDenoise() = 0;
    // From the next frame on; nothing for a card channel.
    virtual void SetDenoise(bool on) = 0;
    virtual bool IsDeinterlace() = 0;
    // Camera: the de-interlace filter from the next frame on. Card: the
    // card's own de-interlacer, which works at DCIF and 4CIF only (the flag
    // is kept at every size).
    virtual void SetDeinterlace(bool on) = 0;

protected:
    ~IVideoCap() = default;
};

// Opens device number index of the device list with the preview in window
// (null: no preview; a card channel needs one) and reports
// OnVideoCapState(true); on failure (an index outside the list, a camera
// that offers none of I420, YUY2, RGB24 and MJPG, a codec without an
// encoder, a card channel in use or one the card will not set up) reports
// OnVideoCapState(false) once and returns null. A card channel takes size,
// rate and quality only (a card stream is always codec 4).
KVVIDEOCTRL_API IVideoCap* CreateVideoCaptureMgr(wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec,
                                                 KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate,
                                                 KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace,
                                                 IVideoCapNotify& notify);

// The device list: capture-card channels first ("Hikvision Encode
// Channel:" and the index), then the V4L2 cameras in number order, then the
// synthetic "Test Pattern Camera". Enumerated anew at every call.
KVVIDEOCTRL_API int VideoCaptureDeviceCount();
// The device's name in the ANSI code page; false for an index outside the
// list.
KVVIDEOCTRL_API bool VideoCaptureDeviceName(int index, std::string& name);

// The video capture devices of the process: set up once at start-up (true
// also initialises the capture card from section "CaptureCard" of
// "KVCfg.ini" beside the program) and released at exit, which closes the
// card channels still open (their managers are released afterwards).
// User-interface thread.
KVVIDEOCTRL_API bool VideoCaptureDeviceInit(bool withCards);
KVVIDEOCTRL_API void VideoCaptureDeviceUninit();
KVVIDEOCTRL_API bool IsVideoCaptureDeviceReady();
