/*
 * Decides whether a relay address belongs to one of the host's two relay rings, walking the
 * sending ring first and the receiving ring only when that one gives no match. Small adapter
 * lambdas turn the host's four ring calls into first/next pairs, so a single walk serves both
 * rings. Nothing is kept between calls, and the walk ends at the first shared address.
 */
#include "AnnouncedRelay.h"

#include <array>

namespace {

bool SharesAddress(const tagMCU_ITEM& entry, const tagMCU_ITEM& mcu)
{
    const std::array<std::uint32_t, 3> known = {entry.ip0, entry.ip1, entry.ip2};
    // Zero marks an unused slot: without the test, two relays that each lack a third address would
    // match on it.
    for (std::uint32_t ip : {mcu.ip0, mcu.ip1, mcu.ip2})
        for (std::uint32_t k : known)
            if (ip != 0 && ip == k)
                return true;
    return false;
}

// The rings are short; the bound only guards against one that never comes
// back to its first entry.
constexpr int kMaxRingEntries = 64;

template <class First, class Next>
bool InRing(const tagMCU_ITEM& mcu, First first, Next next)
{
    tagMCU_ITEM entry;
    const int start = first(entry);
    if (start < 0)
        return false;
    int index = start;
    for (int step = 0; step < kMaxRingEntries; ++step) {
        if (SharesAddress(entry, mcu))
            return true;
        index = next(index, entry);
        // With indexes 2, 5, 2 the walk tests two entries and stops when 2 comes round again.
        if (index < 0 || index == start)
            return false;
    }
    return false;
}

}  // namespace

bool IsAnnouncedRelay(IDlgMsgNotify& host, const tagMCU_ITEM& mcu)
{
    auto first = [&host](bool send) {
        return [&host, send](tagMCU_ITEM& e) {
            return send ? host.GetFirstSendMCU(e.ip0, e.ip1, e.ip2, e.port)
                        : host.GetFirstRecvMCU(e.ip0, e.ip1, e.ip2, e.port);
        };
    };
    auto next = [&host](bool send) {
        return [&host, send](int index, tagMCU_ITEM& e) {
            return send ? host.GetNextSendMCU(index, e.ip0, e.ip1, e.ip2, e.port)
                        : host.GetNextRecvMCU(index, e.ip0, e.ip1, e.ip2, e.port);
        };
    };
    return InRing(mcu, first(true), next(true)) || InRing(mcu, first(false), next(false));
}
