#pragma once
// The sink table of a channel of any medium: sinks by id, walked in
// ascending id order, guarded by the channel's lock, with the dirty flag that
// tells a channel that has lost its consumers from one that never had any.
//
// Threads: any thread; every walk holds the lock, so a sink that has left the
// table is never called again once RemoveSink returned.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>

#include "base/CritSec.h"

template <class Sink>
class CChannelSinks {
public:
    // Counting of queued frames starts from this; no sink holds more.
    static constexpr std::uint32_t kMaxBufferingFrames = 8192;

    void Add(std::uint32_t id, Sink* sink)
    {
        CAutoLock lock(&m_cs);
        m_sinks[id] = sink;
        m_bDirty.store(true);
    }
    void Remove(std::uint32_t id)
    {
        CAutoLock lock(&m_cs);
        m_sinks.erase(id);
    }
    bool IsEmpty()
    {
        CAutoLock lock(&m_cs);
        return m_bDirty.load() && m_sinks.empty();
    }
    bool IsDirty() const { return m_bDirty.load(); }
    std::uint32_t Count()
    {
        CAutoLock lock(&m_cs);
        return static_cast<std::uint32_t>(m_sinks.size());
    }
    // True at the first sink for which pred is true.
    template <class Pred>
    bool Any(Pred pred)
    {
        CAutoLock lock(&m_cs);
        return std::any_of(m_sinks.begin(), m_sinks.end(), [&](const auto& e) { return pred(*e.second); });
    }
    template <class Fn>
    void ForEach(Fn fn)
    {
        CAutoLock lock(&m_cs);
        for (auto& e : m_sinks)
            fn(*e.second);
    }
    // Over the enabled sinks (every sink where sinks cannot be disabled): 0 as soon as one has nothing queued, else the
    // smallest count; 0 with no enabled sink.
    std::uint32_t BufferingFrameCount()
    {
        CAutoLock lock(&m_cs);
        std::uint32_t least = kMaxBufferingFrames;
        bool any = false;
        for (auto& e : m_sinks) {
            if constexpr (requires(Sink & s) { s.IsEnable(); }) {
                if (!e.second->IsEnable())
                    continue;
            }
            any = true;
            least = std::min(least, e.second->GetBufferingFrameCount());
            if (least == 0)
                break;
        }
        return any ? least : 0;
    }

private:
    CCritSec m_cs;
    std::map<std::uint32_t, Sink*> m_sinks;  // under m_cs
    std::atomic<bool> m_bDirty{false};
};
