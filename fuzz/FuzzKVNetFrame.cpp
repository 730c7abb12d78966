// The stream parser of KVNet on arbitrary bytes, cut into arbitrary reads:
// whatever the cut, it must deliver the same records as one read of the whole
// stream (until the first refusal), never read outside its buffer and never
// allocate for a length above its cap. The proxy reply check runs on the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Frame.h"
#include "ProxyExchange.h"

namespace {

class CCollect : public kvnet::internal::CFrame {
public:
    CCollect() : CFrame(1u << 20) {}
    bool OnValidate(std::uint32_t type, const void* data, int len) override {
        records.push_back("V" + std::to_string(type) + ":" +
                          std::string(static_cast<const char*>(data), static_cast<std::size_t>(len)));
        return type != 0xDEADu;
    }
    bool OnReceivedFrame(const char* data, int len) override {
        records.push_back("F" + std::string(data, static_cast<std::size_t>(len)));
        return !(len == 3 && data[0] == 'X');
    }
    std::vector<std::string> records;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t cut = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t len = size - 1;

    kvnet::internal::IsHttpConnectAccepted(bytes, len);
    if (len == 0) return 0;

    CCollect whole;
    const bool wholeOk = whole.OnReceivedData(bytes, static_cast<int>(len));

    CCollect pieces;
    bool piecesOk = true;
    std::size_t pos = 0;
    std::size_t step = 1 + cut % 17;
    while (pos < len && piecesOk) {
        const std::size_t n = std::min(step, len - pos);
        piecesOk = pieces.OnReceivedData(bytes + pos, static_cast<int>(n));
        pos += n;
        step = 1 + (step * 7 + cut) % 29;
    }
    if (wholeOk != piecesOk || whole.records != pieces.records) std::abort();
    return 0;
}
