#pragma once
// The live cells of this process by id. A drag record names its source cell
// by this id; an id that is not here (a cell of another process, a cell that
// has closed) names nothing.
//
// Threads: user-interface thread only (cells live and die there).
#include <cstdint>

class CTMCell;

class CTMCellRegistry {
public:
    // Ids start at 1 and are not reused while the process runs.
    static std::uint32_t Register(CTMCell* cell);
    static void Unregister(std::uint32_t id);
    static CTMCell* Find(std::uint32_t id);
};
