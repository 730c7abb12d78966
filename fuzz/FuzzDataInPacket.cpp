// Wire records (handshake answers, relayed records) are read with
// CDataInPacket. The first byte of the input picks a sequence of reads; the
// rest is the record.
#include "base/DataPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte must exist to seed the choice of reads, and the upper bound keeps the record
    // length within an int.
    if (size < 1 || size > (1u << 24))
        return 0;
    std::uint32_t ops = data[0];
    const int len = static_cast<int>(size - 1);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    std::memcpy(bytes.get(), data + 1, size - 1);

    CDataInPacket in(bytes.get(), len);
    for (int step = 0; step < 64; ++step) {
        int left = 0;
        in.ReadData(left);
        // However the previous read ended, the count left must stay between zero and the record's
        // length.
        if (left < 0 || left > len)
            __builtin_trap();
        if (left == 0)
            break;
        // With a first byte of 3, step 0 takes case 3 with a limit of 4; ops then becomes
        // 3310558080, so step 1 takes case 1.
        switch ((ops + static_cast<std::uint32_t>(step)) % 10) {
        case 0: {
            std::string s;
            in >> s;
            break;
        }
        case 1: {
            const char* s = nullptr;
            in >> s;
            if (!s || std::strlen(s) > static_cast<std::size_t>(len))
                __builtin_trap();
            break;
        }
        case 2: {
            char small[8];
            in >> small;
            // The terminator must fit too, so at most 7 characters may arrive.
            if (std::strlen(small) >= sizeof small)
                __builtin_trap();
            break;
        }
        case 3: {
            char d[300];
            // The limit runs from 1 to 300, never zero and never above the array's size.
            in.ReadString(d, 1 + (ops % 300));
            break;
        }
        case 4: {
            std::uint32_t v;
            in >> v;
            break;
        }
        case 5: {
            unsigned short v;
            in >> v;
            break;
        }
        case 6: {
            bool b;
            unsigned char c;
            in >> b >> c;
            break;
        }
        case 7:
            // These reads follow one another without a new check, so a short record runs out
            // between them.
            in.Read16();
            in.Read32();
            in.Read64();
            break;
        case 8:
            in.Forward(static_cast<int>(ops % 7));
            break;
        default:
            in.Read8();
            break;
        }
        // Unsigned wrap-around is well defined, so the same input repeats the same reads.
        ops = ops * 1103515245u + 12345u;
    }
    return 0;
}
