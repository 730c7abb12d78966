// Media packets come straight off the network: every accessor of a wrapped
// packet must stay inside the bytes received, whatever they claim.
#include "base/RTPPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    RTPPacket p(size ? bytes.get() : nullptr, static_cast<int>(size));
    p.IsValid();
    p.GetVersion();
    p.GetPaddingFlag();
    p.GetExtFlag();
    p.GetMarkerFlag();
    p.GetPayloadType();
    p.GetSequence();
    p.GetRTPTime();
    p.GetSSRC();
    for (unsigned i = 0; i < 16; ++i)
        p.GetCSRC(i);
    if (const char* pad = p.GetPadbyteLoc()) {
        const unsigned n = p.GetPadbyteSize();
        volatile char sink = 0;
        for (unsigned i = 0; i < n; ++i)
            sink = static_cast<char>(sink ^ pad[i]);
    }
    if (p.GetTotalUsage() < 0 || p.GetTotalUsage() > static_cast<int>(size))
        __builtin_trap();

    // A packet built from it as template stays a packet of its own.
    RTPPacket copy(&p, static_cast<int>(size % 1500));
    if (copy.GetSSRC() != 0 || copy.GetPacketAlloc() != 12 + static_cast<int>(size % 1500))
        __builtin_trap();
    if (p.GetHeader() && copy.GetSequence() != p.GetSequence())
        __builtin_trap();
    p.SetCSRC(1, static_cast<unsigned>(size % 16));
    p.SetPadbyteSize(static_cast<unsigned char>(size));
    p.SetSSRC(0x01020304);
    return 0;
}
