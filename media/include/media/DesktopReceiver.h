#pragma once
// The family of desktop receivers (IDesktopReceiver.h): the notify, the local
// channel it is attached to from creation to release, its id (drawn from the
// process's desktop-receiver ids), and what the local relay's desktop part calls on
// the UDP and peer-to-peer kinds (connect and keep-alive answers and session
// packets from the sink, the relay thread's sending pass).
//
// Threads: the relay's calls on the media socket's receive thread (under the
// relay's receiver lock) and DoSendData on the relay thread; OnDesktopChannelData
// on the owner's feeding thread under the channel's receiver lock.
#include <atomic>
#include <cstdint>

#include "media/IDesktopReceiver.h"
#include "media/MediaIds.h"

class CDesktopChannel;

class CDesktopReceiver : public IDesktopReceiver {
public:
    CDesktopReceiver(IDesktopReceiverNotify& notify, CDesktopChannel& channel);
    ~CDesktopReceiver() override;
    CDesktopReceiver(const CDesktopReceiver&) = delete;
    CDesktopReceiver& operator=(const CDesktopReceiver&) = delete;

    // The base only detaches from the channel.
    void ReleaseConnections() override;
    virtual std::uint32_t GetDesktopChannelID();
    virtual std::uint32_t GetDesktopReceiverID();
    // A frame fed into the channel, to go upstream.
    virtual void OnDesktopChannelData(const void* data, int len) = 0;

    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedKeepAliveACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedData(std::uint32_t, const char*, int, std::uint32_t, std::uint16_t) {}
    virtual bool DoSendData() { return false; }

    void Attach();

protected:
    IDesktopReceiverNotify& m_notify;
    CDesktopChannel& m_channel;

private:
    CMediaId m_id{EMediaIdKind::DesktopReceiver};
    std::atomic<bool> m_attached{false};
};
