#pragma once
// The render window: the surface the render graphs draw on in a program
// with windows. A child window of the caller's window that paints the
// newest picture, scaled to its size, with the text overlay over it. The
// pushing thread converts the picture and asks for a repaint through the
// creating thread's loop (at most one pending); the user-interface thread
// only scales and draws.
#include "videoctrl/VideoSurface.h"

namespace videoctrl {

// Makes render windows; Create is called on the user-interface thread and
// gives null without a window or a thread loop.
IVideoSurfaceFactory& RenderWindowFactory();

}  // namespace videoctrl
