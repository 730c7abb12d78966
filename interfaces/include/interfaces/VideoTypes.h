#pragma once
// The video vocabulary shared by everything that captures, encodes, sends,
// stores or plays video: the five choices (codec, picture size, quality,
// frame rate, colour space), their conversions, and VIDEO_FRAME_HEAD, the
// header in front of every encoded frame.
//
// The header is a wire and file format and travels unchanged through the
// media transport, recordings and stream files; it is read and written here
// field by field, multi-byte fields big-endian. The readers and writers are
// plain functions on bytes, callable from any thread.
#include <cstddef>
#include <cstdint>

#include "interfaces/KVExport.h"

// The choices travel as 32-bit signed integers in function arguments and
// settings files; inside a frame header the codec is one byte.
enum KVVIDEO_CODEC_TYPE : std::int32_t {
    VIDEO_CODEC_WMV9 = 0,
    VIDEO_CODEC_MPEG4 = 1,
    VIDEO_CODEC_XVID = 2,
    VIDEO_CODEC_H264 = 3,
    // The capture card's own encoded stream: no encoder object makes it, the
    // card maker's stream player plays it.
    VIDEO_CODEC_CARD = 4,
    // No codec opened yet.
    VIDEO_CODEC_NONE = 5,
};

enum KVVIDEO_SIZE_TYPE : std::int32_t {
    VIDEO_SIZE_160X120 = 0,
    VIDEO_SIZE_176X144 = 1,
    VIDEO_SIZE_240X176 = 2,
    VIDEO_SIZE_320X240 = 3,
    VIDEO_SIZE_352X288 = 4,
    VIDEO_SIZE_640X480 = 5,
    // 640 x 480 for cameras and encoders as well; only capture cards give it
    // a picture of its own (4CIF). Settings files store the number, so both
    // values stay.
    VIDEO_SIZE_4CIF = 6,
};

// 0 is the lowest quality, 5 the highest. Only the WMV9 encoder and the
// capture card use it.
enum KVVIDEO_QUALITY_TYPE : std::int32_t {
    VIDEO_QUALITY_0 = 0,
    VIDEO_QUALITY_1 = 1,
    VIDEO_QUALITY_2 = 2,
    VIDEO_QUALITY_3 = 3,
    VIDEO_QUALITY_4 = 4,
    VIDEO_QUALITY_5 = 5,
};

// Named after the capture card's rates; cameras run values 2 to 5 all at 15
// frames per second.
enum FRAME_RATE_TYPE : std::int32_t {
    FRAME_RATE_5 = 0,
    FRAME_RATE_10 = 1,
    FRAME_RATE_15 = 2,
    FRAME_RATE_20 = 3,
    FRAME_RATE_25 = 4,
    FRAME_RATE_30 = 5,
};

enum COLOR_SPACE_TYPE : std::int32_t {
    // Planar 4:2:0: Y (w x h), U, V (each w/2 x h/2), rows top-down.
    COLOR_SPACE_I420 = 0,
    // Packed B, G, R, rows bottom-up as in a bitmap.
    COLOR_SPACE_RGB24 = 1,
    // Packed B, G, R and an unread fourth byte, rows bottom-up.
    COLOR_SPACE_RGB32 = 2,
    // Packed 4:2:2, Y0 U Y1 V, rows top-down.
    COLOR_SPACE_YUY2 = 3,
    // Like I420 with the V plane before the U plane.
    COLOR_SPACE_YV12 = 4,
    // One Motion JPEG frame per sample.
    COLOR_SPACE_MJPG = 5,
};

// The camera and encoder picture size of a size choice: true and both
// outputs set for 0 to 6; false for any other value, outputs untouched.
KVVIDEOCTRL_API bool VideoSizeConvert(KVVIDEO_SIZE_TYPE type, std::uint16_t& width, std::uint16_t& height);
// The camera frame rate of a rate choice: true and the output set for 0 to
// 5; false for any other value, output untouched.
KVVIDEOCTRL_API bool VideoFrameRateConvert(FRAME_RATE_TYPE type, std::uint8_t& fps);

// The WMV9 encoder's quality setting of a quality choice (80 for a value out
// of the table).
constexpr int WMV9QualitySetting(KVVIDEO_QUALITY_TYPE quality)
{
    return quality >= VIDEO_QUALITY_0 && quality <= VIDEO_QUALITY_5 ? 65 + 5 * quality : 80;
}

// The codec a camera is encoded with for a codec setting: the setting
// when this system can encode it (MPEG-4, Xvid, H.264), else H.264. The
// settings' default and the video wizard's only entry are 0, Windows Media
// Video 9, which has no encoder here; peers decode H.264 by the codec of
// each frame's header.
constexpr KVVIDEO_CODEC_TYPE EncodableVideoCodec(int setting)
{
    return setting == VIDEO_CODEC_MPEG4 || setting == VIDEO_CODEC_XVID || setting == VIDEO_CODEC_H264
               ? static_cast<KVVIDEO_CODEC_TYPE>(setting)
               : VIDEO_CODEC_H264;
}

// The capture card's quantiser of a quality choice (16 for a value out of
// the table).
constexpr int CardQuantiser(KVVIDEO_QUALITY_TYPE quality)
{
    return quality >= VIDEO_QUALITY_0 && quality <= VIDEO_QUALITY_5 ? 22 - 2 * quality : 16;
}

// VIDEO_FRAME_HEAD on the wire:
//   0  1  key-frame flag (1 key, 0 other; a reader takes any non-zero as key)
//   1  2  frame sequence, big-endian
//   3  1  codec                       (key frames only)
//   4  2  picture width, big-endian   (key frames only)
//   6  2  picture height, big-endian  (key frames only)
// The encoded picture follows at once and runs to the end of the frame; the
// header carries no length.
struct VIDEO_FRAME_HEAD {
    bool keyFrame = false;
    std::uint16_t sequence = 0;
    std::uint8_t codec = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

constexpr std::size_t kVideoKeyFrameHeadSize = 8;
constexpr std::size_t kVideoFrameHeadSize = 3;

constexpr std::size_t VideoFrameHeadSize(bool keyFrame)
{
    return keyFrame ? kVideoKeyFrameHeadSize : kVideoFrameHeadSize;
}

// Writes the header (8 bytes for a key frame, 3 otherwise) at out and
// returns its length, where the picture goes; 0 and nothing written when
// the capacity is smaller.
inline std::size_t WriteVideoFrameHead(const VIDEO_FRAME_HEAD& head, std::uint8_t* out, std::size_t capacity)
{
    const std::size_t size = VideoFrameHeadSize(head.keyFrame);
    if (!out || capacity < size)
        return 0;
    out[0] = head.keyFrame ? 1 : 0;
    out[1] = static_cast<std::uint8_t>(head.sequence >> 8);
    out[2] = static_cast<std::uint8_t>(head.sequence);
    if (head.keyFrame) {
        out[3] = head.codec;
        out[4] = static_cast<std::uint8_t>(head.width >> 8);
        out[5] = static_cast<std::uint8_t>(head.width);
        out[6] = static_cast<std::uint8_t>(head.height >> 8);
        out[7] = static_cast<std::uint8_t>(head.height);
    }
    return size;
}

// A received frame taken apart. The picture points into the frame.
struct VideoFrameView {
    VIDEO_FRAME_HEAD head;
    // True when the frame is a key frame long enough to carry codec and size.
    bool hasFormat = false;
    const std::uint8_t* picture = nullptr;
    std::size_t pictureLength = 0;
};

// Reads a received frame. False for a frame every receiver ignores (3 bytes
// or fewer), view untouched. A key frame of 8 bytes or fewer carries no
// picture (pictureLength 0, picture null); one shorter than 8 bytes has no
// format either.
inline bool ReadVideoFrame(const std::uint8_t* frame, std::size_t length, VideoFrameView& view)
{
    if (!frame || length <= kVideoFrameHeadSize)
        return false;
    VideoFrameView v;
    v.head.keyFrame = frame[0] != 0;
    v.head.sequence = static_cast<std::uint16_t>(frame[1] << 8 | frame[2]);
    std::size_t start = kVideoFrameHeadSize;
    if (v.head.keyFrame) {
        if (length < kVideoKeyFrameHeadSize) {
            view = v;
            return true;
        }
        v.hasFormat = true;
        v.head.codec = frame[3];
        v.head.width = static_cast<std::uint16_t>(frame[4] << 8 | frame[5]);
        v.head.height = static_cast<std::uint16_t>(frame[6] << 8 | frame[7]);
        start = kVideoKeyFrameHeadSize;
    }
    if (length > start) {
        v.picture = frame + start;
        v.pictureLength = length - start;
    }
    view = v;
    return true;
}

// Frames lost between two received sequences: the gap minus one when the
// previous sequence was non-zero and smaller than the new one, else none
// (a wrap, a restart and a capture card's constant 0 count nothing).
constexpr std::uint32_t VideoLostFrames(std::uint16_t previous, std::uint16_t current)
{
    return previous != 0 && previous < current ? static_cast<std::uint32_t>(current - previous - 1) : 0;
}
