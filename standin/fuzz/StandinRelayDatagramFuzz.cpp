// The stand-in relay's endpoints get datagrams from anyone: every media
// type and command, any length, ids it never gave out, registers and
// connects that race each other, from the endpoint's client and from a
// stranger. Each must be taken or dropped without fault, and what the relay
// holds must stay within its cap.
//
// Input: datagrams, each a 2-byte big-endian length and that many bytes,
// the last one taking what is left; a datagram's first byte's top bit sends
// it from the stranger. Two endpoints take them: one of a session whose
// client is 127.0.0.1, one of no session. A NAT query, answered in order
// after the others, ends each input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/RelayPeers.h"
#include "standin/StandinRelay.h"

namespace {

struct CFixture {
    CStandinRelay relay;
    CRelaySettings settings;
    relaytest::CUdpPeer client{"127.0.0.1"};
    relaytest::CUdpPeer stranger{"127.0.0.66"};

    CFixture()
    {
        settings.heldBytes = 16u << 20;
        settings.storeBytes = 4u << 20;
        settings.maxFrameBytes = 1u << 20;
        std::string error;
        if (!relay.Start(settings, error))
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFixture* const f = new CFixture;
    const std::uint16_t ports[2] = {f->relay.OpenEndpoint(1, 1001, 0, 0x7F000001), f->relay.OpenEndpoint(2, 1002)};
    std::size_t at = 0;
    int n = 0;
    while (at < size) {
        std::size_t length = size - at;
        if (length > 2) {
            length = std::min<std::size_t>(static_cast<std::size_t>(data[at] << 8 | data[at + 1]), size - at - 2);
            at += 2;
        }
        std::string bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        const bool fromStranger = !bytes.empty() && (bytes[0] & 0x80);
        if (!bytes.empty())
            bytes[0] = static_cast<char>(bytes[0] & 0x7F);
        (fromStranger ? f->stranger : f->client).Send(ports[n++ % 2], bytes);
    }
    for (std::uint16_t port : ports) {
        f->client.Send(port, std::string(1, '\x07'));
        f->client.WaitFor(std::string(1, '\x07'), 5000);
        f->relay.CloseEndpoint(port == ports[0] ? 1 : 2);
    }
    if (f->relay.PeakHeldBytes() > f->settings.heldBytes)
        std::abort();
    return 0;
}
