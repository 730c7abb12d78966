// The play manager gets frames from peers, recordings and files: truncated
// frames, garbage pictures, unknown codecs and key frames that change size
// on every frame must be dropped or played without fault, reading nothing
// past a frame and holding bounded memory. The pictures go to a recording
// surface; rebuilds queued for the creating thread run between frames.
//
// Input: frames (FuzzFrames.h).
#include "FuzzFrames.h"

#include <cstddef>
#include <cstdint>

#include "RecordingSurface.h"
#include "base/HeadlessLoop.h"
#include "videoctrl/VideoPlayMgr.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

class Notify final : public IVideoPlayMgrNotify {
public:
    void OnVideoPlayState(bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    videotest::RecordingFactory factory;
    factory.log->keepBytes = false;
    Notify notify;
    IVideoPlayMgr* player = videoctrl::CreatePlayMgr(notify, nullptr, factory);
    ForEachFrame(data, size, [&](const std::uint8_t* frame, std::int32_t length) {
        player->PlayVideoFrame(frame, static_cast<std::uint32_t>(length));
        loop.RunPending();
    });
    player->Release();
    return 0;
}
