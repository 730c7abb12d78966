#pragma once
// The encode manager: I420 pictures of one size in, encoded pictures out,
// with key frames on request. It writes no frame header; its callers do.
//
// Threads: one thread at a time; RequestKeyFrame from any thread.
#include <cstdint>

#include "interfaces/KVExport.h"
#include "interfaces/VideoTypes.h"

class KV_INTERFACE IVideoEncodeMgr {
public:
    // Releases the codec object and deletes the manager.
    virtual void Release() = 0;
    // The picture and its length, the output and its capacity (the encoded
    // length on return), and the key flag: on return true when the output
    // is a key frame. A key frame requested (at creation or by
    // RequestKeyFrame) stays requested until one comes out.
    virtual bool EncodeFrame(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                             std::int32_t* outLength, bool* keyFrame) = 0;
    // The next encoded picture is a key frame.
    virtual void RequestKeyFrame() = 0;
    // The deleting destructor, used by Release.
    virtual void DeleteThis() = 0;

protected:
    ~IVideoEncodeMgr() = default;
};

// An encoder of codec 1 (MPEG-4), 2 (Xvid) or 3 (H.264) opened at that size;
// the quality is used by codec 0 only. Null for any other codec, for codec 0
// (this system has no Windows Media Video 9 encoder) and when the encoder
// cannot be opened.
KVVIDEOCTRL_API IVideoEncodeMgr* CreateVideoEncodeMgr(KVVIDEO_CODEC_TYPE codec, std::uint16_t width,
                                                      std::uint16_t height, KVVIDEO_QUALITY_TYPE quality);
