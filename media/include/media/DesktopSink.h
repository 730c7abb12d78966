#pragma once
// One far consumer of a desktop channel: a UDP or TCP sink the local relay
// made for a remote receiver, or a sender to a platform relay. Its id is
// drawn from the process's desktop-sink ids. A sink joins its channel through
// Attach once it is fully built and leaves it in ReleaseConnections.
//
// Threads: OnDesktopChannelData on the owner's feeding thread, under the
// channel's sink lock (a sink must not call back into the sink table there).
#include <atomic>
#include <cstdint>

#include "interfaces/KVExport.h"
#include "media/MediaIds.h"

class CDesktopChannel;

class KVLIBMC_API CDesktopSink {
public:
    explicit CDesktopSink(CDesktopChannel& channel);
    virtual ~CDesktopSink();
    CDesktopSink(const CDesktopSink&) = delete;
    CDesktopSink& operator=(const CDesktopSink&) = delete;

    virtual void ReleaseConnections();
    virtual std::uint32_t GetDesktopSinkID();
    virtual std::uint32_t GetDesktopChannelID();
    virtual bool IsDisconnected() = 0;
    virtual void OnDesktopChannelData(const void* data, int len) = 0;
    virtual std::uint32_t GetBufferingFrameCount() = 0;

    void Attach();

protected:
    CDesktopChannel& m_channel;

private:
    CMediaId m_id{EMediaIdKind::DesktopSink};
    std::atomic<bool> m_attached{false};
};
