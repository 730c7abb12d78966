#pragma once
// The family of video receivers: the audio receivers' state, plus what the
// local relay's video part calls on UDP and peer-to-peer receivers (their
// session packets arrive as datagrams 15).
//
// Threads: as the audio receivers (AudioReceiver.h).
#include <atomic>
#include <cstdint>

#include "media/IVideoReceiver.h"
#include "media/MediaIds.h"

class CVideoReceiver : public IVideoReceiver {
public:
    CVideoReceiver(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId)
        : m_notify(notify), m_channelId(channelId), m_userId(userId)
    {
    }
    virtual ~CVideoReceiver() = default;

    bool IsEnable() override { return m_bEnable.load(); }
    void AdjustReceiverWindow(bool) override {}
    std::uint32_t GetVideoChannelID() const { return m_channelId; }
    std::uint32_t GetVideoReceiverID() const { return m_id.Get(); }
    virtual std::uint32_t GetVideoSinkID() = 0;

    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedEnableACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedDisableACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedData(std::uint32_t, const char*, int, std::uint32_t, std::uint16_t) {}

protected:
    IVideoReceiverNotify& m_notify;
    std::atomic<bool> m_bEnable{true};
    const std::uint32_t m_channelId;
    const std::uint32_t m_userId;

private:
    CMediaId m_id{EMediaIdKind::VideoReceiver};
};
