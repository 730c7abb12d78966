// The page metafile's header as a converter or another board wrote it.
#include <cstddef>
#include <cstdint>

#include "whiteboard/EmfFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CEmfHeader h;
    if (ReadEmfHeader(data, size, h))
        EmfFramePixels(h);
    return 0;
}
