#pragma once
// The local hub of one file stream (a one-to-one offer or transfer, a
// file-sharing block): the desktop channel's twin (DesktopChannel.h) over
// file frames. Its GetBufferingFrameCount also counts the attached
// receiver's upstream queue, and Connect answers true.
//
// Threads: as the desktop channel.
#include <atomic>
#include <cstdint>

#include "interfaces/KVExport.h"
#include "media/StreamChannel.h"

class CFileSink;
class CFileReceiver;

class KVLIBMC_API CFileChannel {
public:
    static constexpr std::uint32_t kMaxBufferingFrames = CChannelSinks<CFileSink>::kMaxBufferingFrames;

    explicit CFileChannel(std::uint32_t id = 0);
    CFileChannel(const CFileChannel& other);
    CFileChannel& operator=(const CFileChannel& other);
    virtual ~CFileChannel();

    virtual bool Connect();
    virtual void ReleaseConnections();
    virtual bool IsEmpty();
    virtual void AddFileSink(std::uint32_t id, CFileSink* sink);
    virtual void RemoveFileSink(std::uint32_t id);
    virtual void OnFileChannelData(const void* data, int len);
    virtual std::uint32_t GetFileChannelID();
    virtual std::uint32_t GetFileSinkCount();
    virtual bool IsDirty();
    virtual std::uint32_t GetBufferingFrameCount();
    virtual void OnFileSinkData(const void* data, int len) = 0;
    virtual void AttachFileReceiver(CFileReceiver* receiver);
    virtual void DetachFileReceiver(CFileReceiver* receiver);
    virtual bool HasFileReceiver();

private:
    kvmedia::CStreamChannel<CFileSink, CFileReceiver> m_core;
    std::atomic<bool> m_registered{false};
};
