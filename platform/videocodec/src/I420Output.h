#pragma once
// Writes a decoded picture into a caller's I420 buffer: planes copied when
// the decoder gave limited-range I420, converted by libswscale from any
// other layout (JPEG's 4:2:2 and 4:4:4, full range, grey).
#include <cstdint>

struct AVFrame;
struct SwsContext;

class CI420Output {
public:
    CI420Output() = default;
    ~CI420Output();
    CI420Output(const CI420Output&) = delete;
    CI420Output& operator=(const CI420Output&) = delete;

    // False, nothing written, when the picture is not width x height or the
    // capacity is smaller than the I420 picture; else outLength := its size.
    bool Write(const AVFrame& picture, std::int32_t width, std::int32_t height, std::uint8_t* out,
               std::int32_t* outLength);

private:
    // The scaler for that source, made again when the source changes.
    bool Scaler(int format, bool fullRange, std::int32_t width, std::int32_t height);

    SwsContext* m_scaler = nullptr;
    int m_format = -1;
    bool m_fullRange = false;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};
