#pragma once
// The user-file manager (the file cabinet) of the contact manager.
//
// Threads: user-interface thread for every slot.
#include "interfaces/KVExport.h"

class KV_INTERFACE IUserFileMgr {
public:
    virtual void Release() = 0;
    virtual void Show() = 0;
    // True re-skins the window and its tab bar, false clears them.
    virtual void SetSkin(bool apply) = 0;

protected:
    ~IUserFileMgr() = default;
};
