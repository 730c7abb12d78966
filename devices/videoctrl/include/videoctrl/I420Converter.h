#pragma once
// CI420Converter: one source colour space and size into I420 of the
// encoder's size, keeping its scaler (and Motion JPEG decoder) for its life.
// One thread at a time.
#include <cstdint>
#include <vector>

#include "interfaces/I420Converter.h"
#include "videoctrl/SwsPicture.h"

struct SwsContext;
class IMJPGDecoder;

namespace videoctrl {

class CI420Converter final : public II420Converter {
public:
    CI420Converter() = default;
    ~CI420Converter();
    CI420Converter(const CI420Converter&) = delete;
    CI420Converter& operator=(const CI420Converter&) = delete;

    // False for a colour space other than I420, RGB24, RGB32, YUY2 and MJPG,
    // a size that is not positive and even, or a scaler that cannot be made.
    bool Create(COLOR_SPACE_TYPE source, int srcWidth, int srcHeight, int dstWidth, int dstHeight);

    void Release() override;
    bool ConvertToI420(const std::uint8_t* src, std::uint32_t srcLength, std::uint8_t* dst,
                       std::uint32_t* dstLength) override;
    void DeleteThis() override { delete this; }

    COLOR_SPACE_TYPE Source() const { return m_source; }

private:
    // From m_in, laid out for the source, into dst of the destination size.
    bool Scale(std::uint8_t* dst);

    SwsContext* m_sws = nullptr;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    COLOR_SPACE_TYPE m_source = COLOR_SPACE_I420;
    IMJPGDecoder* m_mjpg = nullptr;
    // The decoded Motion JPEG picture, kept from frame to frame.
    std::vector<std::uint8_t> m_decoded;
    CSwsPicture m_in;
    CSwsPicture m_out;
};

}  // namespace videoctrl
