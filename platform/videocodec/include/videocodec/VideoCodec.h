#pragma once
// KVVideoCodec: the video encoders and decoders of the suite, a layer over
// FFmpeg's libavcodec (x264 and Xvid through it) and libswscale. The video
// library calls the objects by slot, so the order of the operations in each
// class below is part of the interface.
//
// Pictures are I420 (Y, then U, then V; w x h x 3 / 2 bytes). Lengths are
// 32-bit; an output length is the capacity on entry and the bytes written on
// return. One picture in, one out: an encode returns the bitstream of the
// picture given, a decode the picture of the frame given (no frame threads,
// no B-frames, low delay). A coder works at the size it was opened with: a
// picture of another length, a decoded picture of another size or output
// beyond the capacity gives false, and nothing is written past the capacity.
// Null pointers and lengths of 0 or less give false.
//
// Threads: a coder object belongs to one thread at a time; different objects
// may run on different threads at once.
#include <cstdint>

#define KVVIDEOCODEC_API __attribute__((visibility("default")))

// --- encoders ---
// Encode (slot 1 of every encoder): picture, its length, output, output
// length, key flag. A set key flag on entry orders a key frame; on return the
// flag tells whether the bitstream written is a key frame (the packet's own
// flag). A key frame carries its stream headers in band (SPS and PPS, or the
// MPEG-4 VOL), so a decoder can start at any key frame.

// Windows Media Video 9. FFmpeg has no such encoder: CreateWMV9Encoder
// returns null, and no object of this class exists.
class IWMV9Encoder {
public:
    // width, height, frame rate (15), key interval in seconds (5), quality
    // setting (65 to 90).
    virtual bool Open(std::int32_t width, std::int32_t height, std::int32_t fps, std::int32_t keySeconds,
                      std::int32_t quality) = 0;
    virtual bool Encode(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength, bool* keyFrame) = 0;
    // Not called by the suite; keeps Close and Release at slots 3 and 4.
    virtual void Reserved() = 0;
    virtual void Close() = 0;
    virtual void Release() = 0;

protected:
    ~IWMV9Encoder() = default;
};

// MPEG-4 video, ISO/IEC 14496-2 (libavcodec's own encoder).
// Open(w, h, 100, 5, 8): the key interval at most 100 and at least 5 frames
// (a scene cut may start one early), fixed quantiser 8, no B-frames, the VOL
// header before every key frame, 15 frames per second.
class IMpeg4Encoder {
public:
    virtual bool Open(std::int32_t width, std::int32_t height, std::int32_t maxKeyInterval,
                      std::int32_t minKeyInterval, std::int32_t quantiser) = 0;
    virtual bool Encode(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength, bool* keyFrame) = 0;
    // Ends the coding; Open may start it again.
    virtual void Close() = 0;
    // Closes and deletes the object.
    virtual void Release() = 0;

protected:
    ~IMpeg4Encoder() = default;
};

// H.264 through x264. Open(w, h, 100, 5, 26): key interval at most 100 and
// at least 5 frames, constant rate factor 26, preset veryfast, tune
// zerolatency, no B-frames, a forced key frame is an IDR, SPS and PPS in band
// before every IDR, time base 1/15.
class IX264Encoder {
public:
    virtual bool Open(std::int32_t width, std::int32_t height, std::int32_t maxKeyInterval,
                      std::int32_t minKeyInterval, std::int32_t crf) = 0;
    virtual bool Encode(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength, bool* keyFrame) = 0;
    // Closes and deletes the object.
    virtual void Release() = 0;

protected:
    ~IX264Encoder() = default;
};

// MPEG-4 video through Xvid. Open(w, h, 8): fixed quantiser 8, a key frame
// every 100 frames at most, no B-frames, the VOL header before every key
// frame, 15 frames per second.
class IXvidEncoder {
public:
    virtual bool Open(std::int32_t width, std::int32_t height, std::int32_t quantiser) = 0;
    virtual bool Encode(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength, bool* keyFrame) = 0;
    // Closes and deletes the object.
    virtual void Release() = 0;

protected:
    ~IXvidEncoder() = default;
};

// --- decoders ---
// Decode (slot 1 of every decoder): one encoded frame (the length is read,
// never changed), output, output length; true when the output holds the
// w x h I420 picture of that frame. A frame that gives no picture, a picture
// of another size and corrupt input give false.

// Windows Media Video 9 (libavcodec's wmv3). Frames carry no sequence
// header, so the decoder assumes a fixed Main-profile one (no B-frames, loop
// filter on); streams made with other sequence settings do not decode.
class IWMV9Decoder {
public:
    // width, height, then two numbers the layer does not use (0, 0).
    virtual bool Open(std::int32_t width, std::int32_t height, std::int32_t unused1, std::int32_t unused2) = 0;
    virtual bool Decode(const std::uint8_t* frame, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength) = 0;
    // Ends the decoding; Open may start it again.
    virtual void Close() = 0;
    // Closes and deletes the object.
    virtual void Release() = 0;

protected:
    ~IWMV9Decoder() = default;
};

class IMpeg4Decoder {
public:
    virtual bool Open(std::int32_t width, std::int32_t height) = 0;
    virtual bool Decode(const std::uint8_t* frame, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength) = 0;
    virtual void Close() = 0;
    virtual void Release() = 0;

protected:
    ~IMpeg4Decoder() = default;
};

class IH264Decoder {
public:
    virtual bool Open(std::int32_t width, std::int32_t height) = 0;
    virtual bool Decode(const std::uint8_t* frame, std::int32_t* length, std::uint8_t* out,
                        std::int32_t* outLength) = 0;
    virtual void Close() = 0;
    virtual void Release() = 0;

protected:
    ~IH264Decoder() = default;
};

// Xvid streams are MPEG-4 video: libavcodec's mpeg4 decodes them. The
// frame length is passed by value.
class IXvidDecoder {
public:
    virtual bool Open(std::int32_t width, std::int32_t height) = 0;
    virtual bool Decode(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out,
                        std::int32_t* outLength) = 0;
    // Closes and deletes the object.
    virtual void Release() = 0;

protected:
    ~IXvidDecoder() = default;
};

// One Motion JPEG frame (a whole JPEG, any chroma layout) into a w x h I420
// picture, converted by libswscale to limited range. A JPEG cut before its
// end-of-image marker gives false.
class IMJPGDecoder {
public:
    virtual bool Decode(const std::uint8_t* jpeg, std::int32_t length, std::uint8_t* out,
                        std::int32_t* outLength) = 0;
    virtual void Release() = 0;

protected:
    ~IMJPGDecoder() = default;
};

// Each factory returns a new object, or null when it cannot be made.
KVVIDEOCODEC_API IWMV9Encoder* CreateWMV9Encoder();
KVVIDEOCODEC_API IMpeg4Encoder* CreateMpeg4Encoder();
KVVIDEOCODEC_API IX264Encoder* CreateX264Encoder();
KVVIDEOCODEC_API IXvidEncoder* CreateXvidEncoder();
KVVIDEOCODEC_API IWMV9Decoder* CreateWMV9Deocder();
KVVIDEOCODEC_API IMpeg4Decoder* CreateMpeg4Decoder();
KVVIDEOCODEC_API IH264Decoder* CreateH264Deocder();
KVVIDEOCODEC_API IXvidDecoder* CreateXvidDecoder();
// The MJPG decoder is bound to its picture size at creation; null for a
// size that is not positive and even.
KVVIDEOCODEC_API IMJPGDecoder* CreateMJPGDecoder(std::int32_t width, std::int32_t height);
