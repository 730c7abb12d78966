#pragma once
// A relay address set as the platform names one: three IPv4 addresses (host
// order) and one port. A zero address is skipped, and so is one equal to an
// earlier one of the set.
#include <array>
#include <cstdint>
#include <vector>

#include "media/McuDatagram.h"
#include "media/McuTcpValidate.h"

namespace kvmedia {

struct CRelaySet {
    std::array<std::uint32_t, 3> ip{};
    std::uint16_t port = 0;

    bool NoAddress() const { return ip[0] == 0 && ip[1] == 0 && ip[2] == 0; }
    // The addresses datagrams go to, in order.
    std::vector<std::uint32_t> Distinct() const;
    bool Has(std::uint32_t address) const;
    // The address a TCP end connects to: the set's "first" address may be 0,
    // which here would be a connection to this host.
    std::uint32_t FirstAddress() const;
    // A datagram from this source belongs to the set.
    bool IsFrom(std::uint32_t address, std::uint16_t fromPort) const { return fromPort == port && Has(address); }
};

// Where a receiver connects: set A with zero source relay fields when set B
// has no port, no address, or shares an address with A; otherwise set B,
// naming set A as the source relay.
struct CRelayTarget {
    CRelaySet set;
    McuSourceRelay source;
};
CRelayTarget ChooseRelayTarget(const CRelaySet& a, const CRelaySet& b);

// A TCP receiver's first frame (types 3 and 8): the channel, the source relay
// fields (zeros towards set A) and the receiving user.
McuTcpValidate ReceiverFirstFrame(std::uint32_t type, std::uint32_t channelId, const CRelayTarget& target,
                                  std::uint32_t userId);

}  // namespace kvmedia
