#pragma once
// The user file manager (KVUserFileMgr): the window "我的文件柜" with the
// file cabinet and the office files sent. It holds no connection of its
// own: every request goes out through IUserFileMgrNotify and every server
// command of the namespaces "VUD_IM_UF" and "VUD_FS_UF" comes back through
// IUserFileMgr::OnPacket. Both are pure operations in slot order; the slot
// order is part of the libraries' binary interface.
//
// Threads. The host calls every IUserFileMgr slot on the user-interface
// thread. The library calls SendServerCommand, GetFileCabinetFolder and
// GetFileIconIndex on the user-interface thread and on its own worker
// threads, GetFileCacheFolder on its worker threads: the host's forms of
// those four are safe from any thread. The other notify slots are called on
// the user-interface thread.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/UserInfo.h"

class CImageList;
class wxWindow;

class KV_INTERFACE IUserFileMgrNotify {
public:
    // 0: the packet to the command server as it is; it stays the caller's.
    virtual void SendServerCommand(CCmdPacket& packet) = 0;
    // 1, 2: the file cabinet's folder and the cache of partial downloads,
    // each ending with '/'.
    virtual std::wstring GetFileCabinetFolder() = 0;
    virtual std::wstring GetFileCacheFolder() = 0;
    // 3, 4: the small and large lists of the host's file-type icons.
    virtual CImageList* GetFileIconList() = 0;
    virtual CImageList* GetLargeFileIconList() = 0;
    // 5: the icon of that name (or extension) in the small (true) or large
    // list; added to both on first use.
    virtual int GetFileIconIndex(const std::wstring& fileName, bool small) = 0;
    // 6: the office-file send of the session window with the first user,
    // the list as its receivers; with choose, after the user picked them in
    // the host's chooser (preset with the list).
    virtual void SendFileToUsers(std::list<tagUserInfo>& users, bool choose, const std::wstring& path) = 0;
    // 7: the host's 16 x 16 image list.
    virtual CImageList* GetSmallImageList() = 0;

protected:
    ~IUserFileMgrNotify() = default;
};

class KV_INTERFACE IUserFileMgr {
public:
    // 0: a server command of "VUD_IM_UF" or "VUD_FS_UF"; the packet is the
    // caller's and valid only during the call.
    virtual void OnPacket(CCmdPacket& packet) = 0;
    // 1: destroys the window and the object.
    virtual void Release() = 0;
    // 2: the window on the file-cabinet page.
    virtual void ShowFileCabinet() = 0;
    // 3: true re-skins the window and its tab bar, false clears them.
    virtual void SetSkin(bool apply) = 0;

protected:
    ~IUserFileMgr() = default;
};

// Makes the window (hidden) for the host, a top-level window when parent is
// null. text is not used by the library. Null when it cannot be made; the
// host releases the object with IUserFileMgr::Release.
// User-interface thread.
KVUSERFILEMGR_API IUserFileMgr* CreateUserFileMgr(IUserFileMgrNotify& notify, wxWindow* parent,
                                                  const std::wstring& text, const tagUserInfo& user);
