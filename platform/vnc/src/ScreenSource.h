#pragma once
// What the VNC server shares and where its viewer's input goes: the screen
// of the X display (X11Screen.h) or, in tests, a picture and a recorder.
// Both are used on the server's thread only.
#include <cstdint>
#include <vector>

#include "vnc/VncDll.h"

namespace kvvnc {

struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Area&) const = default;
};

class IScreenSource {
public:
    virtual ~IScreenSource() = default;
    virtual bool ScreenSize(int& w, int& h) = 0;
    // Where a window shows on the screen; false when it is gone.
    virtual bool WindowArea(VncWindow window, Area& out) = 0;
    // Brings fb (area.w x area.h pixels 0x00RRGGBB, rows of area.w) up to
    // date with the screen and appends the rectangles that changed, in area
    // coordinates: with full, the whole area is read and compared with fb;
    // else only what the screen reported drawn since the last call.
    virtual void Grab(const Area& area, std::uint32_t* fb, bool full, std::vector<Area>& changed) = 0;
};

class IInputSink {
public:
    virtual ~IInputSink() = default;
    // Screen coordinates; mask bit 0 left, 1 middle, 2 right, 3 and 4 wheel.
    virtual void Pointer(int x, int y, int buttonMask) = 0;
    virtual void Key(std::uint32_t keysym, bool down) = 0;
};

}  // namespace kvvnc
