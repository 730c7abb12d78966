#pragma once
// The local hub of one outgoing audio stream. Its owner feeds every encoded
// packet in; the channel hands it to each sink in ascending sink id: the UDP
// sinks the local relay opened for remote receivers and the senders to
// platform relays. A channel registers with the local relay's audio part when
// it is made (when a relay runs) and unregisters in ReleaseConnections, after
// which the owner deletes it.
//
// Threads: OnAudioChannelData on the owner's encoding thread; sinks come and
// go on the relay's receive thread and the owner's; every call may come from
// any thread. The lock guards only the sink table.
#include <atomic>
#include <cstdint>
#include <memory>

#include "interfaces/KVExport.h"
#include "media/ChannelSinks.h"
#include "media/MediaIds.h"

class CAudioSink;

class KVLIBMC_API CAudioChannel {
public:
    static constexpr std::uint32_t kMaxBufferingFrames = CChannelSinks<CAudioSink>::kMaxBufferingFrames;

    // id 0 draws one.
    explicit CAudioChannel(std::uint32_t id = 0);
    // Unregisters when the owner did not.
    virtual ~CAudioChannel();
    CAudioChannel(const CAudioChannel&) = delete;
    CAudioChannel& operator=(const CAudioChannel&) = delete;

    // Unregisters from the local relay, which closes the channel's UDP sinks.
    virtual void ReleaseConnections();
    // Had a sink once and has none now.
    virtual bool IsEmpty();
    virtual void AddAudioSink(std::uint32_t id, CAudioSink* sink);
    virtual void RemoveAudioSink(std::uint32_t id);
    // Some sink wants the stream: capture and encode.
    virtual bool IsAudioSourceEnable();
    virtual void OnAudioChannelData(const void* data, int len);
    virtual std::uint32_t GetAudioChannelID();
    virtual std::uint32_t GetAudioSinkCount();
    virtual bool IsDirty();
    // Over the enabled sinks: 0 when one has nothing queued, else the
    // smallest count; 0 with no enabled sink.
    virtual std::uint32_t GetBufferingFrameCount();

private:
    void Unregister();

    std::unique_ptr<CMediaId> m_drawn;
    const std::uint32_t m_id;
    CChannelSinks<CAudioSink> m_sinks;
    std::atomic<bool> m_registered{false};
};
