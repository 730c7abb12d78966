#pragma once
// A host of session windows whose relays are a ring the test sets: the first
// relay is the ring's first entry and each next one goes round it, for
// receiving and sending alike; an empty ring has none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NullDlgMsgNotify.h"
#include "interfaces/MCUManager.h"

class RingDlgMsgNotify : public NullDlgMsgNotify {
public:
    int GetFirstRecvMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(0, a, b, c, p);
    }
    int GetNextRecvMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(i + 1, a, b, c, p);
    }
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(0, a, b, c, p);
    }
    int GetNextSendMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(i + 1, a, b, c, p);
    }

    std::vector<tagMCU_ITEM> ring;

private:
    int Ring(int index, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p)
    {
        if (ring.empty())
            return -1;
        index %= static_cast<int>(ring.size());
        const tagMCU_ITEM& m = ring[static_cast<std::size_t>(index)];
        a = m.ip0;
        b = m.ip1;
        c = m.ip2;
        p = m.port;
        return index;
    }
};
