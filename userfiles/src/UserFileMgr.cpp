#include "interfaces/IUserFileMgr.h"

// The file-cabinet window is not built yet: the factory makes nothing, and
// the host skips every call meant for the library.
IUserFileMgr* CreateUserFileMgr(IUserFileMgrNotify& /*notify*/, wxWindow* /*parent*/, const std::wstring& /*text*/,
                                const tagUserInfo& /*user*/)
{
    return nullptr;
}
