// The stand-in relay's whiteboard store gets blocks from every participant:
// any command, object id, page and payload, records shorter than the fields
// a change names, participants who leave and join between blocks. It must
// change only what lies inside a stored record, stay within its caps and
// give back every byte it took from the relay's memory.
//
// Input: records, each [op][length u8][bytes]: op 0-2 a block of that
// length from participant op, 3 participant (length % 3) leaves or joins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "WbStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRelayMemory memory(4u << 20);
    {
        CWbStoreLimits limits;
        limits.maxObjects = 64;
        limits.maxBytes = 1u << 20;
        CWbStore store(
            memory, limits, [](std::uint32_t, const std::string&) {}, [](const char*) {});
        std::set<std::uint32_t> in;
        for (std::uint32_t p = 0; p < 3; ++p) {
            store.Join(p);
            in.insert(p);
        }
        std::size_t at = 0;
        while (at + 2 <= size) {
            const std::uint8_t op = data[at] % 4;
            const std::size_t length = data[at + 1];
            at += 2;
            if (op == 3) {
                const std::uint32_t p = static_cast<std::uint32_t>(length % 3);
                if (in.erase(p))
                    store.Leave(p);
                else if (in.insert(p).second)
                    store.Join(p);
                continue;
            }
            const std::size_t n = length < size - at ? length : size - at;
            store.OnBlock(op, reinterpret_cast<const char*>(data + at), n);
            at += n;
            if (store.ObjectCount() > limits.maxObjects || store.StoredBytes() > limits.maxBytes)
                std::abort();
        }
    }
    if (memory.Held() != 0)
        std::abort();
    return 0;
}
