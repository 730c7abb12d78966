#pragma once
// The local hub of one outgoing video stream: the audio channel's twin over
// whole encoded frames (each behind its video frame header), plus the key
// frame its consumers ask for.
//
// Threads: as the audio channel; OnVideoChannelData on the encoding thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "interfaces/KVExport.h"
#include "media/ChannelSinks.h"
#include "media/MediaIds.h"

class CVideoSink;

class KVLIBMC_API CVideoChannel {
public:
    static constexpr std::uint32_t kMaxBufferingFrames = CChannelSinks<CVideoSink>::kMaxBufferingFrames;

    explicit CVideoChannel(std::uint32_t id = 0);
    virtual ~CVideoChannel();
    CVideoChannel(const CVideoChannel&) = delete;
    CVideoChannel& operator=(const CVideoChannel&) = delete;

    virtual void ReleaseConnections();
    virtual bool IsEmpty();

    void AddVideoSink(std::uint32_t id, CVideoSink* sink);
    void RemoveVideoSink(std::uint32_t id);
    bool IsVideoSourceEnable();
    // The first sink (ascending id) that asks for a key frame; its request
    // is cleared by the asking, so two requests answer two calls.
    bool IsRequestKeyFrame();
    void OnVideoChannelData(const void* data, int len);
    std::uint32_t GetVideoChannelID();
    std::uint32_t GetVideoSinkCount();
    bool IsDirty();
    std::uint32_t GetBufferingFrameCount();

private:
    void Unregister();

    std::unique_ptr<CMediaId> m_drawn;
    const std::uint32_t m_id;
    CChannelSinks<CVideoSink> m_sinks;
    std::atomic<bool> m_registered{false};
};
