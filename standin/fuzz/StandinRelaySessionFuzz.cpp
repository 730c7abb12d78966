// The stand-in relay's reliable session gets packets from any client: cut,
// repeated, out of order, acknowledgements of what it never sent, frames
// without end. It must deliver whole frames only, keep what it holds within
// its limits and give back every byte it took from the relay's memory.
//
// Input: records, each [op][length u8][bytes]: op 0 a packet from the peer,
// 1 a frame of that length to send, 2 time passes by length x 10 ms and the
// session pumps, 3 hold back or release (length's low bit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RelaySession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRelayMemory memory(1u << 20);
    {
        CRelaySessionLimits limits;
        limits.reorderWindow = 16;
        limits.maxFrameBytes = 64u << 10;
        std::uint64_t delivered = 0;
        CRelaySession session(
            memory, limits, [](const char*, int) {},
            [&](std::string frame) {
                if (frame.size() > limits.maxFrameBytes)
                    std::abort();
                delivered += frame.size();
            });
        std::uint64_t now = 1000;
        std::size_t at = 0;
        while (at + 2 <= size) {
            const std::uint8_t op = data[at] % 4;
            const std::size_t length = data[at + 1];
            at += 2;
            switch (op) {
            case 0: {
                const std::size_t n = length < size - at ? length : size - at;
                const std::string packet(reinterpret_cast<const char*>(data + at), n);
                at += n;
                session.OnPacket(packet.data(), static_cast<int>(packet.size()), now);
                break;
            }
            case 1:
                session.QueueFrame(std::string(length * 64, 'f'));
                break;
            case 2:
                now += length * 10;
                session.Pump(now);
                break;
            default:
                session.HoldBack(length & 1);
                break;
            }
        }
        session.ClearQueue();
    }
    // Everything taken was given back with the session.
    if (memory.Held() != 0)
        std::abort();
    return 0;
}
