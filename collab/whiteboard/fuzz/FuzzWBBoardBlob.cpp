// Whole-board images as peers send them and files hold them: loaded or
// refused, never read past their end; a loaded board saves again.
#include <cstddef>
#include <cstdint>

#include "FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzBoard* board = new CFuzzBoard;
    if (board->engine.LoadBoardBlob(data, size)) {
        if (board->engine.PageCount() < 1)
            __builtin_trap();
        board->engine.SaveBoardBytes();
    }
    board->canvas.sent.clear();
    return 0;
}
