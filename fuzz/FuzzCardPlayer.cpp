// The card stream player gets codec-4 pictures from peers: garbage, cut
// frames and streams that start between key pictures must decode or be
// dropped without fault, reading nothing past what was given and holding
// bounded memory (its buffer refuses what does not fit; a stream with no
// picture boundary does not grow the parser without end).
//
// Input: frames (FuzzFrames.h), each handed to the port as one input.
#include "FuzzFrames.h"

#include <cstddef>
#include <cstdint>

#include "capturecard/CardPlayer.h"
#include "capturecard/CardTesting.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

const std::uint8_t kHeader[40] = {0x34, 0x48, 0x4B, 0x48, 0xFE, 0xB3, 0xD0, 0xD6, 0x08, 0x03, 0x04, 0x20};

void OnPicture(std::int32_t, const std::uint8_t* buffer, std::int32_t size, const FRAME_INFO* info, std::int32_t,
               std::int32_t)
{
    // Every byte of the picture is there to be read.
    volatile std::uint8_t sum = 0;
    for (std::int32_t i = 0; i < size; i += 997)
        sum = static_cast<std::uint8_t>(sum + buffer[i]);
    if (size > 0)
        sum = static_cast<std::uint8_t>(sum + buffer[size - 1] + info->width);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    constexpr std::int32_t kPort = 16;
    if (!Hik_PlayM4_OpenStream(kPort, kHeader, sizeof kHeader, 204800))
        return 0;
    Hik_PlayM4_SetDecCallBack(kPort, &OnPicture);
    Hik_PlayM4_SetStreamOpenMode(kPort, 0);
    Hik_PlayM4_Play(kPort, nullptr);
    ForEachFrame(data, size, [&](const std::uint8_t* frame, std::int32_t length) {
        if (!Hik_PlayM4_InputData(kPort, frame, static_cast<std::uint32_t>(length)) && frame) {
            WaitPlayPortIdleForTest(kPort, 10000);
            Hik_PlayM4_InputData(kPort, frame, static_cast<std::uint32_t>(length));
        }
    });
    WaitPlayPortIdleForTest(kPort, 10000);
    Hik_PlayM4_Stop(kPort);
    Hik_PlayM4_CloseStream(kPort);
    return 0;
}
