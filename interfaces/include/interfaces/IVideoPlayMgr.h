#pragma once
// The play manager: one player per received video stream. The caller hands
// it every frame (VIDEO_FRAME_HEAD included); the player decodes and shows
// the pictures in a window of the caller and follows codec and size changes
// announced by key frames by itself.
//
// Threads: CreateVideoPlayMgr on the thread that owns the window (it must
// have a thread loop); PlayVideoFrame on the caller's receiving thread, one
// call at a time; every other operation and OnVideoPlayState on the
// creating thread. PlayVideoFrame never waits for the creating thread: the
// decoder is set up on the receiving thread, the render graph is rebuilt on
// the creating thread through its loop, and Release waits only for a
// PlayVideoFrame in progress. A card stream (codec 4) is decoded by the card
// stream player, whose pictures are shown (YV12) on its own thread.
#include <cstdint>
#include <string>

#include "interfaces/KVExport.h"
#include "interfaces/VideoTypes.h"

class wxWindow;
class wxDC;

class KV_INTERFACE IVideoPlayMgrNotify {
public:
    // True each time the player is set up for a new codec or size (decoder
    // and render graph ready); false when it is released.
    virtual void OnVideoPlayState(bool playing) = 0;

protected:
    ~IVideoPlayMgrNotify() = default;
};

class KV_INTERFACE IVideoPlayMgr {
public:
    virtual void PlayVideoFrame(const std::uint8_t* frame, std::uint32_t length) = 0;
    // Places the picture in the window; 0 (nothing) before the first key
    // frame: callers place it again on OnVideoPlayState(true).
    virtual int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void Release() = 0;
    // The current picture as a 32-bit bitmap file; false without one.
    virtual bool SaveSnapshot(const std::wstring& path) = 0;
    virtual int RepaintVideo(wxWindow* window, wxDC* dc) = 0;
    // A line of red text over the picture (window: for its resolution);
    // nothing before the first key frame.
    virtual void SetOSDText(wxWindow* window, const std::wstring& text) = 0;
    virtual void ClearOSDText() = 0;
    // The size the render graph was last built for (0 before).
    virtual std::uint16_t GetVideoWidth() = 0;
    virtual std::uint16_t GetVideoHeight() = 0;
    // Frames are dropped until the next key frame.
    virtual void ResetDecoder() = 0;

protected:
    ~IVideoPlayMgr() = default;
};

// A player showing its pictures in window; null when the calling thread has
// no thread loop (OnVideoPlayState(false) is reported then).
KVVIDEOCTRL_API IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window);
