#pragma once
// One far consumer of an audio channel: a relay-made UDP sink for a remote
// receiver, or a sender to a platform relay. The channel hands every encoded
// packet to each of its sinks.
//
// A sink joins its channel through Attach once it is fully built (never from
// this base's constructor: the encoding thread could reach a half-built sink)
// and leaves it in ReleaseConnections.
//
// Threads: OnAudioChannelData on the owner's encoding thread, under the
// channel's lock; the rest from the relay's threads and the owner's.
#include <atomic>
#include <cstdint>

#include "interfaces/KVExport.h"
#include "media/MediaIds.h"

class CAudioChannel;

class KVLIBMC_API CAudioSink {
public:
    CAudioSink(CAudioChannel& channel, std::uint32_t userId);
    virtual ~CAudioSink();
    CAudioSink(const CAudioSink&) = delete;
    CAudioSink& operator=(const CAudioSink&) = delete;

    // Leaves the channel; a second call does nothing.
    virtual void ReleaseConnections();
    virtual bool IsEnable();
    virtual std::uint32_t GetAudioSinkID();
    virtual std::uint32_t GetAudioChannelID();
    virtual bool IsDisconnected();
    virtual void OnAudioChannelData(const void* data, int len) = 0;
    virtual std::uint32_t GetBufferingFrameCount() = 0;
    virtual std::uint32_t GetUserID();

    // Joins the channel under the sink id.
    void Attach();

protected:
    CAudioChannel& m_channel;
    std::atomic<bool> m_bEnable{false};

private:
    CMediaId m_id{EMediaIdKind::AudioSink};
    const std::uint32_t m_userId;
    std::atomic<bool> m_attached{false};
};
