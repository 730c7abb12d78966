#pragma once
// The preview render graph of the video library for pictures another
// library produces: I420 pictures of one size pushed onto a render window
// that fills the caller's window.
//
// Threads: CreateVideoRenderGraph, SetVideoPosition and Release on the
// caller's user-interface thread (it has a thread loop); Push on any one
// pushing thread at a time, which converts the picture there and never
// waits for the user-interface thread. Release waits for a push under way.
#include <cstdint>

#include "interfaces/KVExport.h"

class wxWindow;

class KV_INTERFACE IVideoRenderGraph {
public:
    // An I420 picture of the graph's size (width x height x 3 / 2 bytes).
    virtual void Push(const std::uint8_t* picture, std::uint32_t length) = 0;
    // The picture's rectangle inside the window; 1 when placed.
    virtual int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    // Tears the graph down (its window goes) and deletes it.
    virtual void Release() = 0;

protected:
    ~IVideoRenderGraph() = default;
};

// A graph for width x height pictures in a child window of window at (0, 0)
// with its client size; null without a window, for a size the renderer
// cannot take or when the thread has no loop.
KVVIDEOCTRL_API IVideoRenderGraph* CreateVideoRenderGraph(wxWindow* window, std::uint16_t width, std::uint16_t height);
