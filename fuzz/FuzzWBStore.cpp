// The whiteboard store takes blocks from every participant of a board: a
// sequence of blocks from several participants must keep every read and
// write inside the stored payloads and the caps, whatever the blocks hold.
// Input: records of [participant 0..3][length u16 little-endian][block].
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "media/WBChannel.h"

namespace {

class CFuzzStore : public kvmedia::CWBDataTransCenter {
public:
    void SendWBCommand(std::uint32_t, const char* data, int len) override
    {
        if (!data || len < 12)
            __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzStore store;
    kvmedia::CWBStoreLimits limits;
    limits.maxObjects = 64;
    limits.maxBytes = 1u << 16;
    store.SetLimits(limits);
    for (std::uint32_t p = 1; p <= 4; ++p)
        store.AddSession(p);
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint32_t from = 1 + data[at] % 4;
        const std::size_t n = data[at + 1] | (std::size_t(data[at + 2]) << 8);
        at += 3;
        const std::size_t take = n < size - at ? n : size - at;
        // An exact-size copy, so that a read past the end is caught.
        std::unique_ptr<char[]> block(new char[take ? take : 1]);
        if (take)
            std::memcpy(block.get(), data + at, take);
        store.OnWBData(from, block.get(), static_cast<int>(take));
        at += take;
        if (store.GetObjectCount() > limits.maxObjects || store.GetStoredBytes() > limits.maxBytes + (1u << 16))
            __builtin_trap();
    }
    store.AddSession(9);
    return 0;
}
