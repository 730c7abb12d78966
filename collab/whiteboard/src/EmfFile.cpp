#include "whiteboard/EmfFile.h"

#include <fstream>
#include <vector>

#include "WBBytes.h"
#include "base/TextConv.h"

bool ReadEmfHeader(const std::uint8_t* data, std::size_t size, CEmfHeader& out)
{
    CWBReader r(data, size);
    const std::uint32_t type = r.U32();
    const std::uint32_t recSize = r.U32();
    CEmfHeader h;
    h.bounds = r.Rect();
    h.frame = r.Rect();
    const std::uint32_t signature = r.U32();
    r.U32();  // version
    h.fileBytes = r.U32();
    r.U32();  // records
    r.U32();  // handles, reserved
    r.U32();  // description length
    r.U32();  // description offset
    r.U32();  // palette entries
    h.deviceWidth = r.I32();
    h.deviceHeight = r.I32();
    h.mmWidth = r.I32();
    h.mmHeight = r.I32();
    if (!r.Ok() || type != 1 || signature != 0x464D4520 || recSize < 88 || recSize > size || recSize % 4 != 0)
        return false;
    out = h;
    return true;
}

namespace {
bool ReadEmfFileHeader(const std::wstring& path, CEmfHeader& h)
{
    std::ifstream in(WCS2FSPath(path), std::ios::binary);
    std::vector<std::uint8_t> head(128);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return ReadEmfHeader(head.data(), static_cast<std::size_t>(in.gcount()), h);
}
}  // namespace

bool IsEmfFile(const std::wstring& path)
{
    CEmfHeader h;
    return ReadEmfFileHeader(path, h);
}

bool GetEmfFrameSize(const std::wstring& path, int& width, int& height)
{
    CEmfHeader h;
    if (!ReadEmfFileHeader(path, h))
        return false;
    const WBRect f = EmfFramePixels(h);
    // The frame's edges are both inside the picture, as the player draws it.
    const std::int64_t w = static_cast<std::int64_t>(f.right) - f.left + 1;
    const std::int64_t hh = static_cast<std::int64_t>(f.bottom) - f.top + 1;
    width = height = 0;
    if (w > 0 && hh > 0 && w <= 0x7FFFFFFF && hh <= 0x7FFFFFFF) {
        width = static_cast<int>(w);
        height = static_cast<int>(hh);
    }
    return true;
}

void GetEmfSize(const std::wstring& path, int& width, int& height)
{
    width = height = 0;
    CEmfHeader h;
    if (!ReadEmfFileHeader(path, h))
        return;
    const std::int64_t w = static_cast<std::int64_t>(h.bounds.right) - h.bounds.left;
    const std::int64_t hh = static_cast<std::int64_t>(h.bounds.bottom) - h.bounds.top;
    if (w <= 0 || hh <= 0 || w > 0x7FFFFFFF || hh > 0x7FFFFFFF)
        return;
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
}

WBRect EmfFramePixels(const CEmfHeader& h)
{
    auto conv = [](std::int64_t v, std::int64_t px, std::int64_t mm) {
        if (px <= 0 || mm <= 0)
            return static_cast<std::int32_t>(v * 96 / 2540);
        return static_cast<std::int32_t>(v * px / (mm * 100));
    };
    return {conv(h.frame.left, h.deviceWidth, h.mmWidth), conv(h.frame.top, h.deviceHeight, h.mmHeight),
            conv(h.frame.right, h.deviceWidth, h.mmWidth), conv(h.frame.bottom, h.deviceHeight, h.mmHeight)};
}
