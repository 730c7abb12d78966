#pragma once
// One far consumer of a video channel: a relay-made UDP sink for a remote
// receiver, or a sender to a platform relay. Besides the audio sink's state
// it carries a key-frame request: raised when its far end asks for one (or
// comes back after a disable), answered and cleared by the channel's
// IsRequestKeyFrame.
//
// A sink joins its channel through Attach once it is fully built and leaves
// it in ReleaseConnections.
//
// Threads: OnVideoChannelData on the owner's encoding thread, under the
// channel's lock; the flags are atomics written by the network threads.
#include <atomic>
#include <cstdint>

#include "interfaces/KVExport.h"
#include "media/MediaIds.h"

class CVideoChannel;

class KVLIBMC_API CVideoSink {
public:
    CVideoSink(CVideoChannel& channel, std::uint32_t userId);
    virtual ~CVideoSink();
    CVideoSink(const CVideoSink&) = delete;
    CVideoSink& operator=(const CVideoSink&) = delete;

    virtual void ReleaseConnections();
    virtual bool IsEnable();
    // Answers the request flag and clears it.
    virtual bool IsRequestKeyFrame();
    virtual bool IsDisconnected();
    virtual std::uint32_t GetVideoChannelID();
    virtual std::uint32_t GetVideoSinkID();
    virtual void OnVideoChannelData(const void* data, int len) = 0;
    virtual std::uint32_t GetBufferingFrameCount() = 0;
    virtual std::uint32_t GetUserID();

    void Attach();
    void OnRequestKeyFrame() { m_bRequestKeyFrame.store(true); }

protected:
    CVideoChannel& m_channel;
    std::atomic<bool> m_bEnable{false};
    std::atomic<bool> m_bRequestKeyFrame{false};

private:
    CMediaId m_id{EMediaIdKind::VideoSink};
    const std::uint32_t m_userId;
    std::atomic<bool> m_attached{false};
};
