#pragma once
// One libavcodec video encoder at a fixed picture size: I420 in, one packet
// out per picture. The slot classes of the codec library sit on it, and so
// does the capture-card layer, whose channels encode with the same x264.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

struct AVEncoderSettings {
    const char* codec = nullptr;  // libavcodec encoder name
    int maxKeyInterval = 0;
    int minKeyInterval = 0;
    int quantiser = 0;  // > 0: every picture at this fixed quantiser
    int threads = 1;    // 0: as many as libavcodec chooses
    int fps = 15;       // the time base: 1 / fps
    // A VBV limit in bits per second and its buffer in bits (0: none).
    std::int64_t maxBitRate = 0;
    int bufferBits = 0;
    // Options of the encoder itself (preset, crf, ...).
    std::vector<std::pair<std::string, std::string>> options;
};

class CAVVideoEncoder {
public:
    CAVVideoEncoder() = default;
    ~CAVVideoEncoder();
    CAVVideoEncoder(const CAVVideoEncoder&) = delete;
    CAVVideoEncoder& operator=(const CAVVideoEncoder&) = delete;

    // Opens (again) for width x height; false for a size that is not
    // positive and even or an encoder that will not open.
    bool Open(std::int32_t width, std::int32_t height, const AVEncoderSettings& settings);
    void Close();
    // The encode slot of every encoder (see VideoCodec.h).
    bool Encode(const std::uint8_t* picture, const std::int32_t* length, std::uint8_t* out, std::int32_t* outLength,
                bool* keyFrame);

private:
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    int m_quality = 0;  // lambda of the fixed quantiser, 0 for none
    std::int64_t m_pts = 0;
};
