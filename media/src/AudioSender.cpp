/*
 * Joins an audio channel to a transport: the private sink sits in the channel and passes each
 * frame to the derived class's SendFrame. A derived sender calls Attach once its transport exists
 * and Detach before it takes the transport down.
 */
#include "media/AudioSender.h"

#include "media/AudioChannel.h"

class CAudioSender::CSink final : public CAudioSink {
public:
    CSink(CAudioChannel& channel, CAudioSender& sender) : CAudioSink(channel, 0), m_sender(sender) {}
    bool IsEnable() override { return m_sender.IsTransportEnable(); }
    void OnAudioChannelData(const void* data, int len) override
    {
        if (!m_sender.IsTransportEnable())
            return;
        // Counts frames handed to the transport; those arriving while it is disabled are left out.
        ++m_sender.m_sentFrames;
        m_sender.SendFrame(static_cast<const char*>(data), len);
    }
    std::uint32_t GetBufferingFrameCount() override { return m_sender.QueuedFrames(); }

private:
    CAudioSender& m_sender;
};

CAudioSender::CAudioSender(CAudioChannel& channel, IAudioSenderNotify& notify)
    : m_notify(notify), m_sink(std::make_unique<CSink>(channel, *this))
{
}

CAudioSender::~CAudioSender()
{
    // Has no effect if the derived class has detached already.
    Detach();
}

void CAudioSender::Attach()
{
    m_sink->Attach();
}

void CAudioSender::Detach()
{
    m_sink->ReleaseConnections();
}

std::uint32_t CAudioSender::GetAudioChannelID()
{
    return m_sink->GetAudioChannelID();
}

std::uint32_t CAudioSender::GetAudioSinkID()
{
    return m_sink->GetAudioSinkID();
}
