#pragma once
// The family of file receivers (IFileReceiver.h): the notify, the local
// channel it is attached to from creation to release, its id (drawn from the
// process's file-receiver ids), and what the local relay's file part calls on
// the UDP and peer-to-peer kinds (connect and keep-alive answers and session
// packets from the sink, the relay thread's sending pass).
//
// Threads: the relay's calls on the media socket's receive thread (under the
// relay's receiver lock) and DoSendData on the relay thread; OnFileChannelData
// on the owner's feeding thread under the channel's receiver lock.
#include <atomic>
#include <cstdint>

#include "media/IFileReceiver.h"
#include "media/MediaIds.h"

class CFileChannel;

class CFileReceiver : public IFileReceiver {
public:
    CFileReceiver(IFileReceiverNotify& notify, CFileChannel& channel);
    ~CFileReceiver() override;
    CFileReceiver(const CFileReceiver&) = delete;
    CFileReceiver& operator=(const CFileReceiver&) = delete;

    // The base only detaches from the channel.
    void ReleaseConnections() override;
    virtual std::uint32_t GetFileChannelID();
    virtual std::uint32_t GetFileReceiverID();
    // A frame fed into the channel, to go upstream.
    virtual void OnFileChannelData(const void* data, int len) = 0;
    // Upstream frames waiting in the receiver.
    virtual std::uint32_t GetBufferingFrameCount() = 0;

    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedKeepAliveACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedData(std::uint32_t, const char*, int, std::uint32_t, std::uint16_t) {}
    virtual bool DoSendData() { return false; }

    void Attach();

protected:
    IFileReceiverNotify& m_notify;
    CFileChannel& m_channel;

private:
    CMediaId m_id{EMediaIdKind::FileReceiver};
    std::atomic<bool> m_attached{false};
};
