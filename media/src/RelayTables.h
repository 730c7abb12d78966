#pragma once
// The four registries of a local relay part (every medium but the
// whiteboard): the
// process's channels, the UDP sinks the relay made for remote receivers, the
// receivers and the UDP senders that listen through the media socket. Each
// has its own recursive lock, held while a found object handles a datagram;
// walks run in ascending id order, and a sink is released only after its
// table's lock is. The connect path holds the channel lock and then the sink
// lock, so that a channel's release always finds the sinks made on it; a
// sink taken from its table counts as its channel's until it is freed, and
// the channel's release waits for it, so that once the release returns no
// sink touches the channel again and its owner may delete it.
// Where a peer-to-peer manager runs, only its recorded peers get a sink.
//
// A part whose sink table also holds TCP sinks names its UDP sink type in
// Traits::UdpSink with Traits::AsUdp (null for a TCP sink) and builds its
// UDP sinks with Traits::MakeUdpSink; its receivers may pump in the sending
// pass (Traits::kReceiversPump, after the senders unless
// Traits::kReceiversBeforeSenders).
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "base/CritSec.h"
#include "media/LocalMCUManager.h"
#include "media/MediaDrops.h"

namespace kvmedia {

template <class Traits>
class CRelayTables {
public:
    using Channel = typename Traits::Channel;
    using Sink = typename Traits::Sink;
    using Receiver = typename Traits::Receiver;
    using Sender = typename Traits::Sender;
    static constexpr bool kMixedSinks = requires { typename Traits::UdpSink; };

    void AddChannel(Channel* channel)
    {
        CAutoLock lock(&m_csChannels);
        m_channels[Traits::ChannelId(*channel)] = channel;
    }
    void RemoveChannel(std::uint32_t channelId)
    {
        {
            CAutoLock lock(&m_csChannels);
            m_channels.erase(channelId);
        }
        CloseSinks(channelId);
        // A disconnect or a check on another thread may be freeing one.
        std::unique_lock<std::mutex> lock(m_freeingMutex);
        m_freed.wait(lock, [&] { return !m_freeing.contains(channelId); });
    }
    // Releases and deletes the channels still registered (a channel's
    // release calls back into RemoveChannel under the lock).
    void ClearChannels()
    {
        CAutoLock lock(&m_csChannels);
        while (!m_channels.empty()) {
            Channel* channel = m_channels.begin()->second;
            m_channels.erase(m_channels.begin());
            channel->ReleaseConnections();
            delete channel;
        }
    }
    // The sender built on the channel of that id, null when none is held.
    template <class Make>
    auto MakeSender(std::uint32_t channelId, Make make) -> decltype(make(std::declval<Channel&>()))
    {
        return OnChannel(channelId, make);
    }
    // make's result on the channel of that id, under the channel lock; null
    // when none is held.
    template <class Make>
    auto OnChannel(std::uint32_t channelId, Make make) -> decltype(make(std::declval<Channel&>()))
    {
        CAutoLock lock(&m_csChannels);
        auto it = m_channels.find(channelId);
        return it == m_channels.end() ? nullptr : make(*it->second);
    }

    void AddSink(std::uint32_t sinkId, Sink* sink)
    {
        CAutoLock lock(&m_csSinks);
        m_sinks[sinkId] = sink;
    }
    void RemoveSink(std::uint32_t sinkId)
    {
        CAutoLock lock(&m_csSinks);
        m_sinks.erase(sinkId);
    }
    void CheckSinks()
    {
        while (Sink* sink = TakeSink([](Sink& s) { return s.IsDisconnected(); }))
            Free(sink);
    }
    void CloseSinks(std::uint32_t channelId)
    {
        while (Sink* sink = TakeSink([channelId](Sink& s) { return Traits::SinkChannel(s) == channelId; }))
            Free(sink);
    }
    void ClearSinks()
    {
        while (Sink* sink = TakeSink([](Sink&) { return true; }))
            Free(sink);
    }
    std::size_t SinkCount()
    {
        CAutoLock lock(&m_csSinks);
        return m_sinks.size();
    }

    void AddReceiver(Receiver* receiver)
    {
        CAutoLock lock(&m_csReceivers);
        m_receivers[Traits::ReceiverId(*receiver)] = receiver;
    }
    void RemoveReceiver(std::uint32_t receiverId)
    {
        CAutoLock lock(&m_csReceivers);
        m_receivers.erase(receiverId);
    }

    void AddSender(std::uint32_t token, Sender* sender)
    {
        CAutoLock lock(&m_csSenders);
        m_senders[token] = sender;
    }
    void RemoveSender(std::uint32_t token)
    {
        CAutoLock lock(&m_csSenders);
        m_senders.erase(token);
    }

    // A receiver's connect: the sink made for it before answers again;
    // otherwise a new sink on the channel, when the channel is held and the
    // sink can start.
    void OnConnect(std::uint32_t receiverId, std::uint32_t channelId, std::uint32_t userId, std::uint32_t ip,
                   std::uint16_t port)
    {
        if (!CLocalMCUManager::MayServe(ip, port))
            return;
        {
            CAutoLock lock(&m_csSinks);
            for (auto& entry : m_sinks) {
                auto* s = UdpOf(*entry.second);
                if (s && Traits::SinkChannel(*s) == channelId && Traits::SinkReceiver(*s) == receiverId &&
                    s->GetIP() == ip && s->GetPort() == port) {
                    s->OnReceivedConnect();
                    return;
                }
            }
        }
        CAutoLock lock(&m_csChannels);
        auto it = m_channels.find(channelId);
        if (it == m_channels.end()) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return;
        }
        auto* sink = MakeUdpSink(*it->second, ip, port, receiverId, userId);
        if (!sink)
            return;
        if (!sink->Connect()) {
            delete sink;
            return;
        }
        sink->Attach();
        CAutoLock sinks(&m_csSinks);
        AddSink(Traits::SinkId(*sink), sink);
        sink->OnReceivedConnect();
    }

    // fn runs on the object under its table's lock; unknown ids and sinks
    // addressed from elsewhere are counted and dropped.
    template <class Fn>
    void WithSink(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port, Fn fn)
    {
        CAutoLock lock(&m_csSinks);
        if (auto* sink = FindSink(sinkId, ip, port))
            fn(*sink);
    }
    template <class Fn>
    void WithReceiver(std::uint32_t receiverId, Fn fn)
    {
        CAutoLock lock(&m_csReceivers);
        auto it = m_receivers.find(receiverId);
        if (it == m_receivers.end())
            CountMediaDrop(EMediaDrop::UnknownId);
        else
            fn(*it->second);
    }
    template <class Fn>
    void WithSender(std::uint32_t token, Fn fn)
    {
        CAutoLock lock(&m_csSenders);
        auto it = m_senders.find(token);
        if (it == m_senders.end())
            CountMediaDrop(EMediaDrop::UnknownId);
        else
            fn(*it->second);
    }
    // A receiver's disconnect: the sink goes at once.
    void Disconnect(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
    {
        Sink* sink = nullptr;
        {
            CAutoLock lock(&m_csSinks);
            if (FindSink(sinkId, ip, port)) {
                const auto it = m_sinks.find(sinkId);
                sink = it->second;
                m_sinks.erase(it);
                Freeing(*sink);
            }
        }
        if (sink)
            Free(sink);
    }

    // The sending pass: every UDP sink, then every sender, in id order
    // (with the receivers where they pump).
    bool SendingPass()
    {
        bool sent = false;
        {
            CAutoLock lock(&m_csSinks);
            for (auto& entry : m_sinks)
                if (auto* sink = UdpOf(*entry.second))
                    sent = sink->DoSendData() || sent;
        }
        if constexpr (requires { Traits::kReceiversBeforeSenders; })
            sent = ReceiverPass() || sent;
        {
            CAutoLock lock(&m_csSenders);
            for (auto& entry : m_senders)
                sent = entry.second->DoSendData() || sent;
        }
        if constexpr (requires { Traits::kReceiversPump; })
            sent = ReceiverPass() || sent;
        return sent;
    }

private:
    static auto* UdpOf(Sink& sink)
    {
        if constexpr (kMixedSinks)
            return Traits::AsUdp(sink);
        else
            return &sink;
    }
    static auto* MakeUdpSink(Channel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId,
                             std::uint32_t userId)
    {
        if constexpr (kMixedSinks)
            return Traits::MakeUdpSink(channel, ip, port, receiverId);
        else
            return new (std::nothrow) Sink(channel, ip, port, receiverId, userId);
    }
    bool ReceiverPass()
    {
        bool sent = false;
        CAutoLock lock(&m_csReceivers);
        for (auto& entry : m_receivers)
            sent = entry.second->DoSendData() || sent;
        return sent;
    }
    template <class Pred>
    Sink* TakeSink(Pred pred)
    {
        CAutoLock lock(&m_csSinks);
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
            if (pred(*it->second)) {
                Sink* sink = it->second;
                m_sinks.erase(it);
                Freeing(*sink);
                return sink;
            }
        }
        return nullptr;
    }
    // The UDP sink of that id; a TCP sink is not addressed by datagrams.
    auto* FindSink(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
    {
        auto it = m_sinks.find(sinkId);
        auto* sink = it == m_sinks.end() ? nullptr : UdpOf(*it->second);
        if (!sink) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return sink;
        }
        if (sink->GetIP() != ip || sink->GetPort() != port) {
            CountMediaDrop(EMediaDrop::WrongSource);
            return decltype(sink){nullptr};
        }
        return sink;
    }
    // Under m_csSinks, as the sink leaves the table.
    void Freeing(Sink& sink)
    {
        const std::uint32_t channelId = Traits::SinkChannel(sink);
        std::lock_guard<std::mutex> lock(m_freeingMutex);
        ++m_freeing[channelId];
    }
    void Free(Sink* sink)
    {
        const std::uint32_t channelId = Traits::SinkChannel(*sink);
        sink->ReleaseConnections();
        delete sink;
        {
            std::lock_guard<std::mutex> lock(m_freeingMutex);
            if (--m_freeing[channelId] == 0)
                m_freeing.erase(channelId);
        }
        m_freed.notify_all();
    }

    CCritSec m_csSinks;
    std::map<std::uint32_t, Sink*> m_sinks;  // owned, under m_csSinks
    std::mutex m_freeingMutex;               // taken last, held for no call out
    std::map<std::uint32_t, int> m_freeing;  // channel: sinks taken, not yet freed
    std::condition_variable m_freed;
    CCritSec m_csChannels;
    std::map<std::uint32_t, Channel*> m_channels;  // under m_csChannels
    CCritSec m_csReceivers;
    std::map<std::uint32_t, Receiver*> m_receivers;  // under m_csReceivers
    CCritSec m_csSenders;
    std::map<std::uint32_t, Sender*> m_senders;  // under m_csSenders
};

}  // namespace kvmedia
