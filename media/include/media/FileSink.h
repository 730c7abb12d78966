#pragma once
// One far consumer of a file channel: a UDP or TCP sink the local relay
// made for a remote receiver, or a sender to a platform relay. Its id is
// drawn from the process's file-sink ids. A sink joins its channel through
// Attach once it is fully built and leaves it in ReleaseConnections.
//
// Threads: OnFileChannelData on the owner's feeding thread, under the
// channel's sink lock (a sink must not call back into the sink table there).
#include <atomic>
#include <cstdint>

#include "interfaces/KVExport.h"
#include "media/MediaIds.h"

class CFileChannel;

class KVLIBMC_API CFileSink {
public:
    explicit CFileSink(CFileChannel& channel);
    virtual ~CFileSink();
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;

    virtual void ReleaseConnections();
    virtual std::uint32_t GetFileSinkID();
    virtual std::uint32_t GetFileChannelID();
    virtual bool IsDisconnected() = 0;
    virtual void OnFileChannelData(const void* data, int len) = 0;
    virtual std::uint32_t GetBufferingFrameCount() = 0;

    void Attach();

protected:
    CFileChannel& m_channel;

private:
    CMediaId m_id{EMediaIdKind::FileSink};
    std::atomic<bool> m_attached{false};
};
