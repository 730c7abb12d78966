// Received bytes of a framed connection, in arrivals of any size, and the
// send side under a socket that takes any amount: frames come out whole, in
// order, never above the cap, and the wire carries exactly what was sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "snet/Frame.h"

namespace {

class CFuzzFrame : public CFrame {
public:
    const std::uint8_t* allowance = nullptr;
    std::size_t allowanceSize = 0;
    std::size_t allowanceAt = 0;
    std::string wire;
    std::vector<std::string> frames;

protected:
    int SendData(const char* data, int len) override
    {
        int take = len;
        if (allowanceSize > 0) {
            const std::uint8_t a = allowance[allowanceAt++ % allowanceSize];
            if (a == 0xFF)
                return -1;
            take = std::min<int>(len, a % 8);
        }
        wire.append(data, static_cast<std::size_t>(take));
        return take;
    }
    void OnReceivedFrame(const char* data, int len) override
    {
        if (len < 0 || static_cast<std::uint32_t>(len) > GetMaxFrameLength())
            std::abort();
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t split = data[0] % 32 + 1;
    const std::uint32_t cap = 1u << (data[1] % 21);
    data += 2;
    size -= 2;

    // Receive side: arrivals of split bytes; every delivered frame must be a
    // prefix-consistent cut of the input.
    CFuzzFrame rx;
    rx.SetMaxFrameLength(cap);
    std::size_t fed = 0;
    bool refused = false;
    while (fed < size && !refused) {
        const std::size_t n = std::min(split, size - fed);
        refused = !rx.OnReceivedData(reinterpret_cast<const char*>(data) + fed, static_cast<int>(n));
        fed += n;
    }
    std::size_t at = 0;
    for (const std::string& f : rx.frames) {
        if (at + 4 + f.size() > size)
            std::abort();
        const std::uint32_t len = (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) |
                                  (std::uint32_t(data[at + 2]) << 8) | data[at + 3];
        if (len != f.size() || f.compare(0, f.size(), reinterpret_cast<const char*>(data) + at + 4, f.size()) != 0)
            std::abort();
        at += 4 + f.size();
    }

    // Send side: the input's bytes as payloads of up to 64 bytes each, under
    // a socket that takes what the input says.
    CFuzzFrame tx;
    tx.allowance = data;
    tx.allowanceSize = size;
    std::string expected;
    std::size_t pos = 0;
    bool broken = false;
    for (int rounds = 0; pos < size && rounds < 10000 && !broken; ++rounds) {
        if (tx.HasSendFrameData()) {
            broken = tx.SendFrame(nullptr, 0) < 0;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(data[pos] % 64 + 1, size - pos);
        const int r = tx.SendFrame(reinterpret_cast<const char*>(data) + pos, static_cast<int>(n));
        if (r < 0) {
            broken = true;
            break;
        }
        expected += std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                                static_cast<char>(n)};
        expected.append(reinterpret_cast<const char*>(data) + pos, n);
        pos += n;
    }
    if (!broken) {
        tx.allowanceSize = 0;
        tx.SendFrame(nullptr, 0);
        if (tx.wire != expected)
            std::abort();
    } else if (tx.wire.size() > expected.size() + 4 + 64) {
        std::abort();
    }
    return 0;
}
