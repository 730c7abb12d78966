#pragma once
// Picture conversion of the video library: every camera or file picture
// becomes I420 of the encoder's size before it is encoded.
//
// Threads: a converter belongs to one thread at a time; ConvertToI420 may be
// called from any thread.
#include <cstdint>

#include "interfaces/KVExport.h"
#include "interfaces/VideoTypes.h"

// Converts one source picture into an I420 picture of the destination size
// (bilinear scaling when the sizes differ, point sampling when they are
// equal). Bottom-up RGB sources come out upright.
class KV_INTERFACE II420Converter {
public:
    // Frees the scaler and the Motion JPEG decoder; the object stays until
    // DeleteThis.
    virtual void Release() = 0;
    // The source and its length; the destination receives destination
    // width x height x 3 / 2 bytes (*dstLength, the capacity, must hold
    // them and is left as it is). False for a source shorter than its
    // format and size need, a Motion JPEG frame that does not decode (the
    // destination is then left unwritten) or a scaler that produced nothing.
    virtual bool ConvertToI420(const std::uint8_t* src, std::uint32_t srcLength, std::uint8_t* dst,
                               std::uint32_t* dstLength) = 0;
    virtual void DeleteThis() = 0;

protected:
    ~II420Converter() = default;
};

// A converter from I420, RGB24, RGB32, YUY2 or MJPG at the source size to
// I420 at the destination size; null for any other colour space, a size
// that is not positive or a scaler that cannot be made. The owner calls
// Release and then DeleteThis.
KVVIDEOCTRL_API II420Converter* CreateI420Converter(COLOR_SPACE_TYPE source, std::int32_t srcWidth,
                                                    std::int32_t srcHeight, std::int32_t dstWidth,
                                                    std::int32_t dstHeight);

// One uncompressed picture (RGB24, RGB32 or YUY2 of exactly its size) into
// a new I420 picture of the same size. *out is set to null and *outLength to
// 0 first; on success *out holds a new[] array of width x height x 3 / 2
// bytes that the caller frees with delete[], and *outLength its size. Any
// other colour space or a length that does not match gives false without
// allocating.
KVVIDEOCTRL_API bool ConvertToI420(std::uint16_t width, std::uint16_t height, const std::uint8_t* src,
                                   std::uint32_t length, COLOR_SPACE_TYPE type, std::uint8_t** out,
                                   std::uint32_t& outLength);
