// Shape records: the first byte picks the kind, the rest is the body from
// the id on; a record is made into a shape or refused, and a shape made
// serialises and draws.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "FuzzBoard.h"
#include "ShapeObj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzBoard* board = new CFuzzBoard;
    if (size < 1)
        return 0;
    CShapePage& page = *board->engine.CurrentPage();
    page.DeleteAllShapes();
    if (CShapeObj* s = page.CreateFromRecord(data[0] % 12, data + 1, size - 1, true)) {
        std::vector<std::uint8_t> record;
        s->Serialize(record);
        if (cairo_t* cr = board->engine.PageContext()) {
            s->Draw(cr);
            cairo_destroy(cr);
        }
    }
    return 0;
}
