/*
 * Keeps one process-wide card: its settings, the registered callbacks and a map from handle to
 * open channel. Init loads the settings, Open needs them and a source factory to make and start a
 * channel, and Find hands out shared ownership so that a channel outlives its removal from the map
 * while a call uses it. Channel threads come back through Callbacks, which takes m_lock, so
 * nothing here joins a thread while holding that lock.
 */
#include "CardDsp.h"

#include <vector>

#include "CardConfigSource.h"

CCardDsp& CCardDsp::Instance()
{
    static CCardDsp card;
    return card;
}

int CCardDsp::Init()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_initialised) {
        m_config = CurrentCardConfig();
        m_initialised = true;
    }
    return static_cast<int>(m_config.channels.size());
}

int CCardDsp::DeInit()
{
    std::map<int, std::shared_ptr<CCardDspChannel>> open;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_initialised = false;
        m_config = {};
        m_callbacks = {};
        // The map is emptied under the lock but the channels are stopped after it: a channel
        // thread may be waiting for m_lock in Callbacks, and joining it with the lock held would
        // deadlock.
        open.swap(m_channels);
    }
    for (auto& [handle, channel] : open)
        channel->Stop();
    return 0;
}

int CCardDsp::TotalChannels()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_initialised ? static_cast<int>(m_config.channels.size()) : 0;
}

int CCardDsp::RegisterImageStream(ImageStreamCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_callbacks.image = callback;
    m_callbacks.imageContext = context;
    return 0;
}

int CCardDsp::RegisterStreamDirectRead(StreamDirectReadCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_callbacks.stream = callback;
    m_callbacks.streamContext = context;
    return 0;
}

CardCallbacks CCardDsp::Callbacks()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_callbacks;
}

int CCardDsp::Open(int channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_initialised || channel < 0 || channel >= static_cast<int>(m_config.channels.size()) || !m_factory)
        return -1;
    for (const auto& [handle, open] : m_channels)
        if (open->Index() == channel)
            return -1;
    const CardChannelConfig& config = m_config.channels[static_cast<std::size_t>(channel)];
    std::unique_ptr<ICardPictureSource> source = m_factory(channel, config.source, config.ntsc);
    if (!source)
        return -1;
    // DeInit does not reset the counter, so a handle from before it finds nothing in the map
    // afterwards.
    const int handle = m_nextHandle++;
    auto opened = std::make_shared<CCardDspChannel>(channel, handle, config.ntsc, std::move(source),
                                                    [this] { return Callbacks(); });
    // Start takes the channel's lock while the card's is held, so the lock order is card first,
    // then channel.
    opened->Start();
    m_channels.emplace(handle, std::move(opened));
    return handle;
}

int CCardDsp::Close(int handle)
{
    std::shared_ptr<CCardDspChannel> channel;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_channels.find(handle);
        // A channel's own thread cannot wait for itself to end.
        if (it == m_channels.end() || it->second->OnOwnThread())
            return -1;
        // Taking the channel out of the map under the lock means that a second Close of the same
        // handle fails instead of stopping it twice.
        channel = std::move(it->second);
        m_channels.erase(it);
    }
    channel->Stop();
    return 0;
}

std::shared_ptr<CCardDspChannel> CCardDsp::Find(int handle)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_channels.find(handle);
    return it == m_channels.end() ? nullptr : it->second;
}

bool CCardDsp::State(int channel, CardChannelState& state)
{
    std::shared_ptr<CCardDspChannel> found;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [handle, open] : m_channels)
            if (open->Index() == channel)
                found = open;
    }
    if (!found)
        return false;
    state = found->State();
    return true;
}

void CCardDsp::SetSourceFactory(CardSourceFactory factory)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_factory = std::move(factory);
}
