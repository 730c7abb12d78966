#pragma once
// The one call of every libavcodec decoder in the codec layers: one encoded
// frame in, the first picture or block of samples it gives out.
#include <cstdint>
#include <functional>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Copies the frame into packet (with the zeroed padding libavcodec's
// bitstream readers may look into), sends it and hands the first output to
// take, whose answer is the result; further output of the same frame (a
// damaged one can give several) is dropped, so the next frame's output is
// its own. False when the decoder refuses the frame or gives nothing.
bool AVDecodeOne(AVCodecContext* ctx, AVPacket* packet, AVFrame* output, const std::uint8_t* frame,
                 std::int32_t length, const std::function<bool(const AVFrame&)>& take);
