// Sequences of received command blocks: each block is a u16 length and its
// bytes; all are queued through OnWBData and drained, as a host delivers
// them. Whatever the blocks say, the board stays whole.
#include <cstddef>
#include <cstdint>

#include "FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzBoard* board = new CFuzzBoard;
    std::size_t pos = 0;
    while (pos + 2 <= size) {
        const std::size_t n = std::min<std::size_t>(data[pos] | (data[pos + 1] << 8), size - pos - 2);
        board->engine.OnWBData(data + pos + 2, n);
        pos += 2 + n;
    }
    board->loop.RunPending();
    board->canvas.sent.clear();
    if (board->engine.PageCount() < 1 || board->engine.PageCount() > 64)
        __builtin_trap();
    board->engine.ClearBoard();
    return 0;
}
