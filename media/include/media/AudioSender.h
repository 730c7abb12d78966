#pragma once
// The family of audio senders. A sender is a consumer of its channel: it
// joins the channel's sink table through an inner sink (sinks and the sender
// interface answer IsEnable differently: the channel asks whether the
// transport wants frames, the owner whether it switched the sender on), and
// sends each frame while the user, the relay and the link all allow it.
//
// Threads: frames on the owner's encoding thread; the relay's commands on the
// network threads; the interface from the owner's thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "media/AudioSink.h"
#include "media/IAudioSender.h"

class CAudioChannel;

class CAudioSender : public IAudioSender {
public:
    CAudioSender(CAudioChannel& channel, IAudioSenderNotify& notify);
    ~CAudioSender() override;

    void Enable(bool enable) override { m_bUserEnable.store(enable); }
    bool IsEnable() override { return m_bUserEnable.load(); }
    std::uint32_t GetSentFrameCount() override { return m_sentFrames.load(); }

    std::uint32_t GetAudioChannelID();
    std::uint32_t GetAudioSinkID();
    // The channel's question: user enable, relay enable and a live link.
    virtual bool IsTransportEnable() = 0;

    // The local relay's dispatch, for UDP senders (found by their token);
    // the sources are the datagrams'.
    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedEnable(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedDisable(std::uint32_t, std::uint16_t) {}

protected:
    // One frame from the channel while the transport is enabled.
    virtual void SendFrame(const char* data, int len) = 0;
    virtual std::uint32_t QueuedFrames() = 0;
    void Attach();
    void Detach();

    IAudioSenderNotify& m_notify;
    std::atomic<bool> m_bUserEnable{true};
    std::atomic<bool> m_bRelayEnable{false};
    std::atomic<std::uint32_t> m_sentFrames{0};

private:
    class CSink;
    std::unique_ptr<CSink> m_sink;
};
