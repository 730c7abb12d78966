#pragma once
// Far ends of a call's local channels for the tests: enabled sinks that
// count what the channel hands them (from any thread).
#include <atomic>

#include "media/AudioSink.h"
#include "media/VideoSink.h"

namespace calltest {

class CAudioEnd : public CAudioSink {
public:
    explicit CAudioEnd(CAudioChannel& c) : CAudioSink(c, 7) { m_bEnable = true; }
    void OnAudioChannelData(const void*, int) override { ++packets; }
    std::uint32_t GetBufferingFrameCount() override { return 0; }
    std::atomic<int> packets{0};
};

class CVideoEnd : public CVideoSink {
public:
    explicit CVideoEnd(CVideoChannel& c) : CVideoSink(c, 7) { m_bEnable = true; }
    void OnVideoChannelData(const void*, int) override { ++frames; }
    std::uint32_t GetBufferingFrameCount() override { return 0; }
    std::atomic<int> frames{0};
};

}  // namespace calltest
