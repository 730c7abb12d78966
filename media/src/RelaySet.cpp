/*
 * Chooses which of two relay sets a receiver connects to and builds the frame that opens the
 * connection.
 */
#include "RelaySet.h"

#include <algorithm>

namespace kvmedia {

std::vector<std::uint32_t> CRelaySet::Distinct() const
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t a : ip)
        if (a != 0 && std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    return out;
}

// Zero is refused first because unused slots hold 0 and would match it.
bool CRelaySet::Has(std::uint32_t address) const
{
    return address != 0 && std::find(ip.begin(), ip.end(), address) != ip.end();
}

std::uint32_t CRelaySet::FirstAddress() const
{
    for (std::uint32_t a : ip)
        if (a != 0)
            return a;
    return 0;
}

CRelayTarget ChooseRelayTarget(const CRelaySet& a, const CRelaySet& b)
{
    // Has rejects 0, so two sets that both have empty slots do not count as sharing an address.
    const bool shared = std::any_of(a.ip.begin(), a.ip.end(), [&](std::uint32_t x) { return b.Has(x); });
    if (b.port == 0 || b.NoAddress() || shared)
        return {a, {}};
    return {b, {a.ip, a.port}};
}

McuTcpValidate ReceiverFirstFrame(std::uint32_t type, std::uint32_t channelId, const CRelayTarget& target,
                                  std::uint32_t userId)
{
    McuTcpValidate v;
    v.type = type;
    v.channel = channelId;
    v.viaRelay = true;
    v.source = target.source;
    v.userId = userId;
    return v;
}

}  // namespace kvmedia
