#pragma once
// Plane copies and the fixed-size conversions between I420 and the packed
// colour spaces. Packed RGB pictures have rows bottom-up, YUY2 and I420
// top-down. The functions keep no state and run on any thread.
#include <cstdint>
#include <vector>

#include "interfaces/VideoTypes.h"
#include "videoctrl/SwsPicture.h"

struct SwsContext;

namespace videoctrl {

// Bytes of a picture of that colour space and size (0 for MJPG and any
// unknown value: its samples vary).
std::uint32_t PictureSize(COLOR_SPACE_TYPE type, std::uint32_t width, std::uint32_t height);

// Copies width bytes of each of rows rows; with flip destination row r
// comes from source row rows - 1 - r.
void CopyPlane(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width, int rows,
               bool flip);

// Copies w bytes of each of the h luma rows and w/2 of each of the h/2 rows
// of both chroma planes; with flip, destination row r comes from source row
// h - 1 - r (h/2 - 1 - r in the chroma planes).
void CopyI420Planes(std::uint8_t* dstY, std::uint8_t* dstU, std::uint8_t* dstV, int dstStride, int dstUVStride,
                    const std::uint8_t* srcY, const std::uint8_t* srcU, const std::uint8_t* srcV, int srcStride,
                    int srcUVStride, int width, int height, bool flip);

// Same-size conversions with point sampling and a scaler of their own for
// each call. The RGB sources are bottom-up: with flip they come out upright.
bool ConvertRGB24ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool flip);
bool ConvertRGB32ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool flip);
bool ConvertYUY2ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst);
// I420 into a bottom-up RGB24 picture of width x height x 3 bytes.
bool ConvertI420ToRGB24(int width, int height, const std::uint8_t* src, std::uint8_t* dst);

// The play path's I420 (or YV12) to RGB24 conversion, keeping one scaler
// for as long as the size stays. One thread at a time.
class CPictureToRGB {
public:
    CPictureToRGB() = default;
    ~CPictureToRGB();
    CPictureToRGB(const CPictureToRGB&) = delete;
    CPictureToRGB& operator=(const CPictureToRGB&) = delete;

    // A planar 4:2:0 picture (I420, or YV12 with the planes swapped) into
    // packed RGB24 of width x height x 3 bytes, rows bottom-up when bottomUp,
    // else top-down in R, G, B order (as an image of the window toolkit
    // holds it). False, and nothing written, for an odd or oversized size,
    // another colour space, or a source or destination of fewer bytes than
    // the size needs. libswscale works on the caller's buffers in place only
    // when their rows are whole blocks of 16 pixels and kSwsTailBytes more
    // are given; otherwise it touches only buffers of this object.
    bool Convert(COLOR_SPACE_TYPE type, int width, int height, const std::uint8_t* src, std::size_t srcLength,
                 std::uint8_t* dst, std::size_t dstLength, bool bottomUp);

private:
    SwsContext* m_sws = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    CSwsPicture m_in;
    CSwsPicture m_out;
};

}  // namespace videoctrl
