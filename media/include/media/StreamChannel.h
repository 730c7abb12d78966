#pragma once
// The state a desktop or file channel keeps (CDesktopChannel, CFileChannel):
// the channel id (drawn when 0 is given), the table of its sinks, the one
// receiver attached to it, and the dirty flag that tells a channel that has
// lost its consumers from one that never had any. The channels add their
// medium's names and their registration with the local relay.
//
// A copy names the same channel id (a drawn id stays drawn while any copy
// lives) and starts with no consumers and unregistered.
//
// Threads: any thread. The sink lock (the table's) is held while every sink
// takes a frame; the receiver lock is separate and never held with it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/CritSec.h"
#include "media/ChannelSinks.h"
#include "media/MediaIds.h"

namespace kvmedia {

template <class Sink, class Receiver>
class CStreamChannel {
public:
    CStreamChannel(EMediaIdKind kind, std::uint32_t id)
        : m_drawn(id == 0 ? std::make_shared<CMediaId>(kind) : nullptr), m_id(m_drawn ? m_drawn->Get() : id)
    {
    }
    CStreamChannel(const CStreamChannel& other) : m_drawn(other.m_drawn), m_id(other.m_id) {}
    // Takes the other's id; the consumers stay.
    CStreamChannel& operator=(const CStreamChannel& other)
    {
        if (this != &other) {
            m_drawn = other.m_drawn;
            m_id = other.m_id;
        }
        return *this;
    }

    std::uint32_t Id() const { return m_id; }
    CChannelSinks<Sink>& Sinks() { return m_sinks; }

    void Attach(Receiver* receiver)
    {
        CAutoLock lock(&m_csReceiver);
        m_receiver = receiver;
        m_bReceiverDirty.store(true);
    }
    void Detach(Receiver* receiver)
    {
        CAutoLock lock(&m_csReceiver);
        if (m_receiver == receiver)
            m_receiver = nullptr;
    }
    bool HasReceiver()
    {
        CAutoLock lock(&m_csReceiver);
        return m_receiver != nullptr;
    }
    // fn runs on the attached receiver under the receiver lock.
    template <class Fn>
    void WithReceiver(Fn fn)
    {
        CAutoLock lock(&m_csReceiver);
        if (m_receiver)
            fn(*m_receiver);
    }

    bool IsDirty() { return m_sinks.IsDirty() || m_bReceiverDirty.load(); }
    bool IsEmpty() { return IsDirty() && m_sinks.Count() == 0 && !HasReceiver(); }

    // The slowest consumer's backlog, capped; 0 when a sink is idle or there
    // is none. countReceiver: the attached receiver counts too (its 0 is a
    // minimum like any other).
    template <class ReceiverCount>
    std::uint32_t BufferingFrameCount(ReceiverCount receiverCount)
    {
        std::uint32_t least = m_sinks.BufferingFrameCount();
        bool any = m_sinks.Count() > 0;
        if (any && least == 0)
            return 0;
        if (!any)
            least = CChannelSinks<Sink>::kMaxBufferingFrames;
        CAutoLock lock(&m_csReceiver);
        if (m_receiver) {
            least = std::min(least, receiverCount(*m_receiver));
            any = true;
        }
        return any ? least : 0;
    }

private:
    std::shared_ptr<CMediaId> m_drawn;
    std::uint32_t m_id;
    CChannelSinks<Sink> m_sinks;
    CCritSec m_csReceiver;
    Receiver* m_receiver = nullptr;  // under m_csReceiver
    std::atomic<bool> m_bReceiverDirty{false};
};

}  // namespace kvmedia
