#include "interfaces/IDlgVodozad.h"

// The room window is not built yet: the host is told that no room could be
// made, as it is for a window that fails to open, and keeps no room.
IDlgVodozad* CreateDlgVodozad(IDlgVodozadNotify&, wxWindow*, tagUserInfo&, std::uint32_t)
{
    return nullptr;
}
