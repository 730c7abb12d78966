#pragma once
// What a shape asks of the canvas it lies on. Engine thread.
#include <cstdint>

#include "whiteboard/WBTypes.h"

class CDocFolder;

class IShapeHost {
public:
    // What to add to a client point to make it a page point.
    virtual WBPoint ScrollOffset() const = 0;
    virtual WBRect DesktopRect() const = 0;
    // Where received document pictures are written; null when there is none.
    virtual CDocFolder* DocFolder() = 0;
    // A document page dragged by its frame moves live (the drag's steps).
    virtual void MoveShapeLive(std::uint32_t id, int dx, int dy) = 0;

protected:
    ~IShapeHost() = default;
};
