/*
 * Hands out ids for live cells and finds cells by id through one process-wide map, built on first
 * use.
 */
#include "TMCellRegistry.h"

#include <map>

namespace {

struct Registry {
    std::map<std::uint32_t, CTMCell*> cells;
    std::uint32_t next = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

std::uint32_t CTMCellRegistry::Register(CTMCell* cell)
{
    Registry& r = TheRegistry();
    std::uint32_t id = r.next++;
    if (r.next == 0)
        r.next = 1;
    // After the counter wraps, a low id may still belong to a living cell, so taken ids are
    // skipped.
    while (id == 0 || r.cells.count(id))
        id = r.next++;
    r.cells[id] = cell;
    return id;
}

void CTMCellRegistry::Unregister(std::uint32_t id) { TheRegistry().cells.erase(id); }

CTMCell* CTMCellRegistry::Find(std::uint32_t id)
{
    Registry& r = TheRegistry();
    const auto it = r.cells.find(id);
    return it == r.cells.end() ? nullptr : it->second;
}
