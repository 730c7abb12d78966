#pragma once
// The local hub of one desktop-sharing stream. The owner derives from it,
// feeds its frames (screen updates, or a viewer's input going upstream) into
// OnDesktopChannelData, and takes every frame from the far ends in its
// OnDesktopSinkData. Connect registers the channel with the local relay, so
// that remote receivers (UDP and TCP sinks), senders to a platform relay and
// a local receiver can find it; ReleaseConnections unregisters it and drops
// the relay sinks made on it (those of other channels stay). The owner
// releases senders and receivers on the channel before deleting it.
//
// Owners pace what they feed on GetBufferingFrameCount: the backlog of the
// slowest sink, 0 when one is idle or there is none, never above 8192.
//
// Threads: the owner's thread feeds and releases the channel; sinks and
// receivers come and go on the relay's and the connections' threads;
// OnDesktopSinkData runs on those threads, never on the user-interface one.
#include <atomic>
#include <cstdint>

#include "interfaces/KVExport.h"
#include "media/StreamChannel.h"

class CDesktopSink;
class CDesktopReceiver;

class KVLIBMC_API CDesktopChannel {
public:
    static constexpr std::uint32_t kMaxBufferingFrames = CChannelSinks<CDesktopSink>::kMaxBufferingFrames;

    explicit CDesktopChannel(std::uint32_t id = 0);
    // A copy names the same channel, unregistered and without consumers.
    CDesktopChannel(const CDesktopChannel& other);
    CDesktopChannel& operator=(const CDesktopChannel& other);
    virtual ~CDesktopChannel();

    virtual void Connect();
    virtual void ReleaseConnections();
    virtual bool IsEmpty();
    virtual void AddDesktopSink(std::uint32_t id, CDesktopSink* sink);
    virtual void RemoveDesktopSink(std::uint32_t id);
    virtual void OnDesktopChannelData(const void* data, int len);
    virtual std::uint32_t GetDesktopChannelID();
    virtual std::uint32_t GetDesktopSinkCount();
    virtual bool IsDirty();
    virtual std::uint32_t GetBufferingFrameCount();
    // One frame from a far end.
    virtual void OnDesktopSinkData(const void* data, int len) = 0;
    virtual void AttachToDesktopReceiver(CDesktopReceiver* receiver);
    virtual void DetachToDesktopReceiver(CDesktopReceiver* receiver);
    virtual bool HasDesktopReceiver();

private:
    kvmedia::CStreamChannel<CDesktopSink, CDesktopReceiver> m_core;
    std::atomic<bool> m_registered{false};
};
