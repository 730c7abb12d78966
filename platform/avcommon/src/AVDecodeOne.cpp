/*
 * Sends one packet, then receives until the decoder has no more to give, with each call made
 * through the table from LoadAVLibrary.
 */
#include "avcommon/AVDecodeOne.h"

#include <cstring>

#include "avcommon/AVLibrary.h"

bool AVDecodeOne(AVCodecContext* ctx, AVPacket* packet, AVFrame* output, const std::uint8_t* frame, std::int32_t length,
                 const std::function<bool(const AVFrame&)>& take)
{
    const AVLibrary* av = LoadAVLibrary();
    if (!av || av->av_new_packet(packet, length) < 0)
        return false;
    std::memcpy(packet->data, frame, static_cast<std::size_t>(length));
    const int sent = av->avcodec_send_packet(ctx, packet);
    // Done before the result is checked, so both paths free the copy; the decoder holds its own
    // reference if it needs one.
    av->av_packet_unref(packet);
    if (sent < 0)
        return false;
    bool taken = false;
    bool first = true;
    // Runs on after the first output, because frames left inside would come out with the next
    // packet.
    while (av->avcodec_receive_frame(ctx, output) >= 0) {
        if (first)
            taken = take(*output);
        first = false;
        av->av_frame_unref(output);
    }
    return taken;
}
