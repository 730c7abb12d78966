#pragma once
// The family of video senders: the audio senders' design over whole frames,
// with the relay's key-frame requests passed to the owner.
//
// Threads: frames on the owner's encoding thread; the relay's commands on the
// network threads; DoSendData on the relay thread; the interface from the
// owner's thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "media/IVideoSender.h"
#include "media/VideoSink.h"

class CVideoChannel;

class CVideoSender : public IVideoSender {
public:
    CVideoSender(CVideoChannel& channel, IVideoSenderNotify& notify);
    ~CVideoSender() override;

    void Enable(bool enable) override { m_bUserEnable.store(enable); }
    bool IsEnable() override { return m_bUserEnable.load(); }

    std::uint32_t GetVideoChannelID();
    std::uint32_t GetVideoSinkID();
    virtual bool IsTransportEnable() = 0;

    // The local relay's dispatch, for UDP senders.
    virtual void OnReceivedConnectACK(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedEnable(std::uint32_t, std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedDisable(std::uint32_t, std::uint16_t) {}
    virtual void OnReceivedFrameACK(const char*, int, std::uint32_t, std::uint16_t) {}
    // The relay thread's pump, for UDP senders.
    virtual bool DoSendData() { return false; }

protected:
    // One frame of more than 3 bytes while the transport is enabled.
    virtual void SendFrame(const char* data, int len) = 0;
    virtual std::uint32_t QueuedFrames() = 0;
    void Attach();
    void Detach();

    IVideoSenderNotify& m_notify;
    std::atomic<bool> m_bUserEnable{true};
    std::atomic<bool> m_bRelayEnable{false};

private:
    class CSink;
    std::unique_ptr<CSink> m_sink;
};
