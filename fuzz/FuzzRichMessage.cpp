// A rich message's blob as a peer may send it: the head, the count and the
// picture strings, each checked before it is read; every picture that reads
// is decoded as the window would.
#include <cstddef>
#include <cstdint>

#include "ChatPicture.h"
#include "RichMessageBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tagRichMessage message;
    if (!ReadRichMessage(data, size, message))
        return 0;
    for (const std::string& picture : message.pictures) {
        CRgbPixels pixels;
        DecodeChatPicture(picture, pixels);
    }
    return 0;
}
