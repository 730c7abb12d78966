#pragma once
// One libavcodec video decoder at a fixed picture size: one encoded frame
// in, its I420 picture out. The slot classes of the library sit on it.
#include <cstddef>
#include <cstdint>

#include "I420Output.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CAVVideoDecoder {
public:
    CAVVideoDecoder() = default;
    ~CAVVideoDecoder();
    CAVVideoDecoder(const CAVVideoDecoder&) = delete;
    CAVVideoDecoder& operator=(const CAVVideoDecoder&) = delete;

    struct Options {
        // The stream's sequence header, for a codec that needs it from
        // outside the frames.
        const std::uint8_t* sequenceHeader = nullptr;
        std::size_t sequenceHeaderLength = 0;
        // Refuse a picture the decoder had to conceal parts of, instead of
        // showing it.
        bool refuseDamaged = false;
    };

    // Opens (again) the named libavcodec decoder for width x height.
    bool Open(const char* codec, std::int32_t width, std::int32_t height, const Options& options);
    bool Open(const char* codec, std::int32_t width, std::int32_t height) { return Open(codec, width, height, {}); }
    void Close();
    bool IsOpen() const { return m_ctx != nullptr; }
    // The decode slot of every decoder (see VideoCodec.h).
    bool Decode(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out, std::int32_t* outLength);

private:
    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_picture = nullptr;
    CI420Output m_output;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    bool m_refuseDamaged = false;
};
