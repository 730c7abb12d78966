#include "avcommon/AVDecodeOne.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

bool AVDecodeOne(AVCodecContext* ctx, AVPacket* packet, AVFrame* output, const std::uint8_t* frame,
                 std::int32_t length, const std::function<bool(const AVFrame&)>& take)
{
    if (av_new_packet(packet, length) < 0)
        return false;
    std::memcpy(packet->data, frame, static_cast<std::size_t>(length));
    const int sent = avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    if (sent < 0)
        return false;
    bool taken = false;
    bool first = true;
    while (avcodec_receive_frame(ctx, output) >= 0) {
        if (first)
            taken = take(*output);
        first = false;
        av_frame_unref(output);
    }
    return taken;
}
