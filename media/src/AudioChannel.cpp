/*
 * Keeps the local fan-out point of one outgoing audio stream: data handed to the channel goes to
 * the sinks in m_sinks, and the questions about sinks are answered from that same table. The
 * constructor enters the channel in the local relay under its id, and Unregister takes it out
 * again, from ReleaseConnections or the destructor, whichever comes first.
 */
#include "media/AudioChannel.h"

#include "media/LocalMCUAudio.h"
#include "media/AudioSink.h"

CAudioChannel::CAudioChannel(std::uint32_t id)
    : m_drawn(id == 0 ? std::make_unique<CMediaId>(EMediaIdKind::AudioChannel) : nullptr),
      m_id(m_drawn ? m_drawn->Get() : id)
{
    if (CLocalMCUAudio* relay = CLocalMCUAudio::Instance()) {
        // Set only when a relay exists, so a channel built without one never asks for a removal.
        m_registered.store(true);
        relay->AddAudioChannel(this);
    }
}

CAudioChannel::~CAudioChannel()
{
    Unregister();
}

void CAudioChannel::Unregister()
{
    // The exchange lets one caller through, so ReleaseConnections followed by the destructor
    // removes the id once.
    if (!m_registered.exchange(false))
        return;
    if (CLocalMCUAudio* relay = CLocalMCUAudio::Instance())
        relay->RemoveAudioChannel(m_id);
}

void CAudioChannel::ReleaseConnections()
{
    Unregister();
}

bool CAudioChannel::IsEmpty()
{
    return m_sinks.IsEmpty();
}

void CAudioChannel::AddAudioSink(std::uint32_t id, CAudioSink* sink)
{
    m_sinks.Add(id, sink);
}

void CAudioChannel::RemoveAudioSink(std::uint32_t id)
{
    m_sinks.Remove(id);
}

bool CAudioChannel::IsAudioSourceEnable()
{
    return m_sinks.Any([](CAudioSink& sink) { return sink.IsEnable(); });
}

void CAudioChannel::OnAudioChannelData(const void* data, int len)
{
    // Enable state is not checked here, so a disabled sink is handed the data too.
    m_sinks.ForEach([&](CAudioSink& sink) { sink.OnAudioChannelData(data, len); });
}

std::uint32_t CAudioChannel::GetAudioChannelID()
{
    return m_id;
}

std::uint32_t CAudioChannel::GetAudioSinkCount()
{
    return m_sinks.Count();
}

bool CAudioChannel::IsDirty()
{
    return m_sinks.IsDirty();
}

std::uint32_t CAudioChannel::GetBufferingFrameCount()
{
    return m_sinks.BufferingFrameCount();
}
