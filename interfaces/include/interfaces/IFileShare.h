#pragma once
// The file-sharing object of the contact manager and what it asks back.
//
// Threads: user-interface thread for every slot.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IMRecords.h"
#include "interfaces/KVExport.h"
#include "interfaces/UserInfo.h"

class KV_INTERFACE IFileShareNotify {
public:
    virtual void OpenSessionById(std::uint32_t userid) = 0;

protected:
    ~IFileShareNotify() = default;
};

class KV_INTERFACE IFileShare {
public:
    virtual void Release() = 0;
    virtual void ShowMyShares() = 0;
    // One page of shared files; true asks for the next page.
    virtual bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) = 0;
    virtual void OnP2PSource(std::uint32_t sourceid, const std::string& filehash, const std::string& username) = 0;
    virtual void OnP2PDirEnd(CCmdPacket& packet) = 0;
    virtual void OnSearchResult(CCmdPacket& packet) = 0;
    virtual void OnP2PDir(CCmdPacket& packet) = 0;
    virtual void OnP2PUser(const std::string& filehash, tagUserInfo& user) = 0;

protected:
    ~IFileShare() = default;
};
