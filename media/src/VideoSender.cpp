/*
 * Joins a video channel to a transport. An inner sink takes the channel's frames and hands them to
 * the derived sender's SendFrame while its transport is enabled; the channel's questions about
 * state and queue length go the same way.
 */
#include "media/VideoSender.h"

#include "media/VideoChannel.h"

class CVideoSender::CSink final : public CVideoSink {
public:
    CSink(CVideoChannel& channel, CVideoSender& sender) : CVideoSink(channel, 0), m_sender(sender) {}
    bool IsEnable() override { return m_sender.IsTransportEnable(); }
    void OnVideoChannelData(const void* data, int len) override
    {
        if (m_sender.IsTransportEnable() && data && len > 3)
            m_sender.SendFrame(static_cast<const char*>(data), len);
    }
    std::uint32_t GetBufferingFrameCount() override { return m_sender.QueuedFrames(); }

private:
    CVideoSender& m_sender;
};

// The sink receives a sender still under construction, so it may only store the reference.
CVideoSender::CVideoSender(CVideoChannel& channel, IVideoSenderNotify& notify)
    : m_notify(notify), m_sink(std::make_unique<CSink>(channel, *this))
{
}

CVideoSender::~CVideoSender()
{
    // Runs after the derived part is gone, so derived senders detach earlier themselves; Detach
    // must therefore bear being called twice.
    Detach();
}

void CVideoSender::Attach()
{
    m_sink->Attach();
}

void CVideoSender::Detach()
{
    m_sink->ReleaseConnections();
}

std::uint32_t CVideoSender::GetVideoChannelID()
{
    return m_sink->GetVideoChannelID();
}

std::uint32_t CVideoSender::GetVideoSinkID()
{
    return m_sink->GetVideoSinkID();
}
