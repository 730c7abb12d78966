#pragma once
// What the session windows and the shell ask of the contact manager.
//
// Threads: user-interface thread for every slot.
#include <cstdint>
#include <string>

#include "interfaces/KVExport.h"

class KV_INTERFACE IDlgMsgNotify {
public:
    // Path of the cached picture of the user, empty when none; also asks
    // the server for the picture.
    virtual std::wstring RequestUserImage(std::uint32_t userid) = 0;
    virtual void ShowMessageHistory(std::uint32_t userid) = 0;
    virtual void ShowUserFileMgr() = 0;

protected:
    ~IDlgMsgNotify() = default;
};
