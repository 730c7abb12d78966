// Audio packets reach a player channel from peers, recordings and files:
// any bytes must be played, concealed or ignored without fault, and a pull
// delivers exactly the block asked for or nothing.
//
// Input: packets (FuzzFrames.h); after each, one or two pulls of 20 ms.
#include "AudioPlayerChannel.h"
#include "AudioPlayoutMgr.h"
#include "EchoProcessor.h"

#include "FuzzFrames.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

class CQuiet : public IAudioPlayerChannelNotify {
public:
    void OnAudioPlayerEvent(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    if (size > (1u << 16))
        return 0;
    static CEchoProcessor processor(16000, 20, 640);
    static CAudioPlayoutMgr playout(processor);
    static CQuiet notify;
    auto* player = new CAudioPlayerChannel(playout, notify);
    std::vector<short> pcm(320 + 16, 0x7EEE);
    int n = 0;
    ForEachFrame(data, size, [&](const std::uint8_t* packet, std::int32_t length) {
        player->PlayAudioPacket(reinterpret_cast<const char*>(packet), length);
        for (int pull = 0; pull <= (n++ & 1); ++pull) {
            const int delivered = player->PullPcm(pcm.data(), 640);
            if (delivered != 0 && delivered != 640)
                __builtin_trap();
            for (std::size_t i = 320; i < pcm.size(); ++i)
                if (pcm[i] != 0x7EEE)
                    __builtin_trap();
        }
    });
    player->GetAudioLevel();
    player->Release();
    return 0;
}
