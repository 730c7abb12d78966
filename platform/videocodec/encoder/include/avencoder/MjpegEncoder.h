#pragma once
// A Motion JPEG encoder at a fixed size and quantiser: limited-range I420
// in (as the suite draws and decodes pictures), one baseline JPEG out per
// picture, its samples brought to the full range a JPEG holds.
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CMjpegEncoder {
public:
    CMjpegEncoder() = default;
    ~CMjpegEncoder();
    CMjpegEncoder(const CMjpegEncoder&) = delete;
    CMjpegEncoder& operator=(const CMjpegEncoder&) = delete;

    // quantiser 1 (best) to 31; false for a size that is not positive and
    // even or an encoder that will not open.
    bool Open(int width, int height, int quantiser);
    // A width x height I420 picture as one JPEG in out.
    bool Encode(const std::uint8_t* i420, std::vector<std::uint8_t>& out);

private:
    void Close();

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_toFull = nullptr;
    int m_width = 0;
    int m_height = 0;
};
