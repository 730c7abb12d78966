// The first-frame handshake [type][n][data] read in pieces of any size: the
// reader never takes a byte beyond the handshake, refuses n above 7999999,
// and hands over exactly the data that was sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "HandshakeReader.h"

// Feeds a CHandshakeReader the input in pieces no larger than it asks for, then checks the state
// it stops in against the number of bytes taken. The first byte sets the piece size, 1 to 16, and
// the rest is the stream. A mismatch aborts, while input that ends mid-handshake is a normal
// outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t split = data[0] % 16 + 1;
    data += 1;
    size -= 1;
    CHandshakeReader reader;
    std::size_t taken = 0;
    while (taken < size) {
        const int wanted = reader.Wanted();
        if (wanted <= 0)
            break;
        const std::size_t n = std::min<std::size_t>({split, size - taken, static_cast<std::size_t>(wanted)});
        reader.Take(reinterpret_cast<const char*>(data) + taken, static_cast<int>(n));
        taken += n;
    }
    switch (reader.GetState()) {
    case CHandshakeReader::State::Done: {
        const std::uint32_t n = reader.Length();
        // Eight header bytes precede the data, so a length of 5 must finish with exactly 13 taken.
        if (n > CHandshakeReader::kMaxData || taken != 8 + std::size_t(n))
            std::abort();
        const char* d = reader.Data();
        if ((n == 0) != (d == nullptr))
            std::abort();
        for (std::uint32_t i = 0; i < n; ++i)
            if (d[i] != static_cast<char>(data[8 + i]))
                std::abort();
        break;
    }
    case CHandshakeReader::State::Bad:
        // Refusal must follow from the header alone, before any data byte is taken.
        if (taken != 8 || reader.Length() <= CHandshakeReader::kMaxData)
            std::abort();
        break;
    case CHandshakeReader::State::Header:
        if (taken >= 8)
            std::abort();
        break;
    case CHandshakeReader::State::Data:
        // With a length of 5, this state is valid for 8 to 12 bytes taken.
        if (taken < 8 || taken >= 8 + std::size_t(reader.Length()))
            std::abort();
        break;
    }
    return 0;
}
