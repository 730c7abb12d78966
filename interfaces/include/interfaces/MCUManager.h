#pragma once
// The store of media relay (MCU) addresses that the command server announces.
// Both rings receive every relay, so two users (by convention the receivers
// and the senders) can walk the same relays each at its own pace; the store
// keeps no cursor, the caller passes back the index the last call returned.
//
// Threads: no lock; the owner fills and reads it on one thread (the server
// client on the user-interface thread).
#include <cstdint>
#include <deque>

#include "interfaces/KVExport.h"

struct tagMCU_ITEM {
    // Three addresses of one relay, host byte order.
    std::uint32_t ip0 = 0;
    std::uint32_t ip1 = 0;
    std::uint32_t ip2 = 0;
    std::uint16_t port = 0;
    friend bool operator==(const tagMCU_ITEM&, const tagMCU_ITEM&) = default;
};

class KV_INTERFACE CMCUManager {
public:
    virtual ~CMCUManager() = default;

    virtual bool Initialize() { return true; }
    virtual void Uninitialize() { Clear(); }
    virtual void Clear()
    {
        m_ring1.clear();
        m_ring2.clear();
    }
    virtual void AddMCU(std::uint32_t ip0, std::uint32_t ip1, std::uint32_t ip2, std::uint16_t port)
    {
        m_ring1.push_back(tagMCU_ITEM{ip0, ip1, ip2, port});
    }
    virtual void AddMCU2(std::uint32_t ip0, std::uint32_t ip1, std::uint32_t ip2, std::uint16_t port)
    {
        m_ring2.push_back(tagMCU_ITEM{ip0, ip1, ip2, port});
    }
    // 0 with the first entry; -1 on an empty ring, out-values untouched.
    virtual int GetFirstMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
    {
        return First(m_ring1, ip0, ip1, ip2, port);
    }
    // index + 1 with that entry, or the first entry (0) once past the end;
    // -1 on an empty ring. An index of -1 gives the first entry.
    virtual int GetNextMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
    {
        return Next(m_ring1, index, ip0, ip1, ip2, port);
    }
    virtual int GetFirstMCU2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
    {
        return First(m_ring2, ip0, ip1, ip2, port);
    }
    virtual int GetNextMCU2(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
    {
        return Next(m_ring2, index, ip0, ip1, ip2, port);
    }

private:
    using Ring = std::deque<tagMCU_ITEM>;

    static int Copy(const Ring& ring, std::size_t i, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                    std::uint16_t& port)
    {
        const tagMCU_ITEM& item = ring[i];
        ip0 = item.ip0;
        ip1 = item.ip1;
        ip2 = item.ip2;
        port = item.port;
        return static_cast<int>(i);
    }
    static int First(const Ring& ring, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
    {
        if (ring.empty())
            return -1;
        return Copy(ring, 0, ip0, ip1, ip2, port);
    }
    static int Next(const Ring& ring, int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                    std::uint16_t& port)
    {
        // index + 1 taken as unsigned, so -1 reads entry 0 and every other
        // negative index wraps to the first entry.
        const std::uint32_t next = static_cast<std::uint32_t>(index) + 1u;
        if (next < ring.size())
            return Copy(ring, next, ip0, ip1, ip2, port);
        return First(ring, ip0, ip1, ip2, port);
    }

    Ring m_ring1;
    Ring m_ring2;
};
