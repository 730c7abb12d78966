#pragma once
// What the board tests and benchmarks through a whiteboard store share: the
// host's channel of a shown board and pictures that packing cannot shrink.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "FakeCanvas.h"
#include "base/TextConv.h"
#include "media/WBChannel.h"
#include "whiteboard/WBBitmap.h"
#include "whiteboard/WBImpl.h"

// The host's side of a shown board: blocks the store addresses to the owner
// go to the engine; the engine's blocks enter the store as the owner's.
class CHostChannel : public CWBChannel {
public:
    CHostChannel(std::uint32_t id, CWBImpl& engine) : CWBChannel(id), m_engine(engine) {}
    // Sees the owner's blocks first; true takes one from the engine.
    std::function<bool(const char* data, int len)> tap;
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        if (sessionId == kvmedia::kWBOwnerSession && tap && tap(data, len))
            return;
        if (sessionId == kvmedia::kWBOwnerSession)
            m_engine.OnWBData(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(len));
        else
            CWBChannel::SendWBCommand(sessionId, data, len);
    }
    using CWBChannel::SendWBCommand;

private:
    CWBImpl& m_engine;
};

// A picture of noise, which packing cannot shrink: its record is about
// w x h x 3 bytes.
inline CWBBitmap NoisePicture(int w, int h, std::uint32_t seed)
{
    CWBBitmap bmp(w, h);
    cairo_surface_flush(bmp.Surface());
    unsigned char* data = cairo_image_surface_get_data(bmp.Surface());
    const int stride = cairo_image_surface_get_stride(bmp.Surface());
    std::uint32_t x = seed * 2654435761u + 1;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::memcpy(data + row * stride + col * 4, &x, 4);
            data[row * stride + col * 4 + 3] = 0xFF;
        }
    cairo_surface_mark_dirty(bmp.Surface());
    return bmp;
}

// A board file of 15 pages of a 1200 x 1200 noise picture each (some 42
// MB), a rectangle more on the last of them and a 16th page without shapes;
// made on a board of its own with its page folder. False when it is not
// written.
inline bool WritePictureBoardFile(const std::wstring& file, const std::wstring& pageFolder)
{
    CFakeCanvas canvas;
    CWBImpl maker(canvas, WBEngineOptions{5000, pageFolder});
    if (!maker.Create(1920, 2784))
        return false;
    for (int k = 0; k < 15; ++k) {
        if (k > 0)
            maker.PageCommand(1, k + 1);
        maker.CurrentPage()->AddPicture(nullptr, {10, 10, 1210, 1210}, NoisePicture(1200, 1200, k + 1));
    }
    maker.PageAt(14)->AddFigure(nullptr, kShapeRect, {1, 1}, {20, 20}, 1, 0x445566);
    maker.PageCommand(1, 16);
    return maker.SaveBoardFile(file);
}
