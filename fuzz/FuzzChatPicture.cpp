// A chat picture's text as a peer may send it: Base64, the length word, the
// packing and the BMP block, each refused on its own when it does not hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ChatPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRgbPixels pixels;
    DecodeChatPicture(std::string_view(reinterpret_cast<const char*>(data), size), pixels);
    std::vector<std::uint8_t> out;
    UnZipSizedData(data, static_cast<std::uint32_t>(size), out);
    return 0;
}
