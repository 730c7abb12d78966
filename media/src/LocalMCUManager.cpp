// The in-process media relay, in the form it has until the media transport
// exists: an object that can be created, asked for its port and released,
// and that opens no socket. Its UDP port therefore reads 0, which the server
// client reports as "no local relay port".
#include <new>

#include "interfaces/ILocalMcuMgr.h"

namespace {

class CLocalMCUManager final : public ILocalMcuMgr {
public:
    void ReleaseConnections() override { delete this; }
    std::uint16_t GetUDPPort() override { return 0; }
};

}  // namespace

KVLIBMC_API ILocalMcuMgr* CreateLocalMcuMgr(std::uint16_t)
{
    return new (std::nothrow) CLocalMCUManager;
}
