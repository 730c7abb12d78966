#pragma once
// The family of audio receivers: the state every kind shares and the calls
// the local relay's audio part makes on the kinds that listen through the
// media socket (UDP and peer-to-peer receivers, found by their receiver id).
//
// Threads: the relay's calls on the media socket's receive thread; the
// interface from the owner's thread; the flags are atomics.
#include <atomic>
#include <cstdint>

#include "media/IAudioReceiver.h"
#include "media/MediaIds.h"

class CAudioReceiver : public IAudioReceiver {
public:
    CAudioReceiver(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId)
        : m_notify(notify), m_channelId(channelId), m_userId(userId)
    {
    }
    virtual ~CAudioReceiver() = default;

    bool IsEnable() override { return m_bEnable.load(); }
    std::uint32_t GetAudioChannelID() const { return m_channelId; }
    std::uint32_t GetAudioReceiverID() const { return m_id.Get(); }
    virtual std::uint32_t GetAudioSinkID() = 0;

    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedEnableACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedDisableACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedData(std::uint32_t, const char*, int, std::uint32_t, std::uint16_t) {}

protected:
    IAudioReceiverNotify& m_notify;
    std::atomic<bool> m_bEnable{true};
    const std::uint32_t m_channelId;
    const std::uint32_t m_userId;

private:
    CMediaId m_id{EMediaIdKind::AudioReceiver};
};
