#pragma once
// The peer-to-peer file-sharing library (KVFileShare) and its host. The host
// (the IM session manager) makes the library at login with CreateFileShare,
// hands it the server's sharing replies, the "USER_DATA" packets of
// sub-commands 100 and 101 and the users going off line, and releases it at
// logout. The library reaches the server and the host's windows only through
// IFileShareNotify. Both are pure operations in slot order; the slot order
// is part of the libraries' binary interface.
//
// Threads: the host calls every IFileShare slot on the user-interface
// thread; the library calls IFileShareNotify there too, except AddP2PFile,
// DelP2PFile, GetP2PSource and SendUserData, which its workers (the sharing
// pipeline, the share database, the download engine) call on their own
// threads: the host passes them straight to the server client, whose sends
// are safe from any thread.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IMRecords.h"
#include "interfaces/KVExport.h"
#include "interfaces/UserInfo.h"

class KV_INTERFACE IFileShareNotify {
public:
    // 0: where downloads are saved and shares are read (setting
    // "ShareFilePath").
    virtual std::wstring GetShareFileFolder() = 0;
    // 1: "GET_P2PUSER": which users share that file.
    virtual void GetP2PUser(const std::string& filehash) = 0;
    // 2: "USER_DATA" to that user; the library has set "subcmd" 100 or 101.
    virtual void SendUserData(std::uint32_t userid, CCmdPacket& packet) = 0;
    // 3: "ADD_P2PFILE".
    virtual void AddP2PFile(CCmdPacket& packet) = 0;
    // 4-6: proxy type (0 none), proxy server, data transport (0 UDP, 1 TCP).
    virtual int GetProxyType() = 0;
    virtual void GetProxyInfo(std::string& host, std::uint16_t& port, std::string& user, std::string& password) = 0;
    virtual int GetDataTransMode() = 0;
    // 7, 8: the first relay ring, read by the sharer's relay sender;
    // 9, 10: the second ring, read when a link opens. The index of the relay
    // given, -1 on an empty ring; the next one wraps.
    virtual int GetFirstRecvMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextRecvMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port) = 0;
    virtual int GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port) = 0;
    // 11, 12: the host's user-information dialog.
    virtual void ShowUserInfoById(std::uint32_t userid) = 0;
    virtual void ShowUserInfo(tagUserInfo& user) = 0;
    // 13: opens (or brings up) the session window with that user.
    virtual bool OpenSession(const tagUserInfo& user, int minimised) = 0;
    // 14: the host calls back ShowUserShares for that user.
    virtual void ShowPeerShare(std::uint32_t userid) = 0;
    // 15: "GET_P2PSOURCE".
    virtual void GetP2PSource(const std::string& filehash) = 0;
    // 16: the own name for the own id, else the contact's; empty when unknown.
    virtual std::wstring GetUserName(std::uint32_t userid) = 0;
    // 17: "GET_P2PDIR" with the user id as "searchid".
    virtual void GetP2PDir(std::uint32_t userid) = 0;
    // 18: "SEARCH_P2PFILE".
    virtual void SearchP2PFile(CCmdPacket& packet) = 0;
    // 19: "GET_P2PFILE"; 0 when sent, -1 without a server client.
    virtual int GetP2PFile(std::uint32_t searchid, std::uint32_t startrow) = 0;
    // 20: the session with that user (not the own one); a user who is no
    // contact is first made a temporary friend.
    virtual void OpenSessionById(std::uint32_t userid) = 0;
    // 21: "ADD_P2PUSER" (attribute "friendid").
    virtual void AddP2PUser(CCmdPacket& packet) = 0;
    // 22: whether the user is in the host's contact tree.
    virtual bool IsContact(std::uint32_t userid) = 0;
    // 23: "DEL_P2PFILE".
    virtual void DelP2PFile(CCmdPacket& packet) = 0;
    // 24: the folder of part files and their state files, ending with '/'.
    virtual std::wstring GetFileCacheFolder() = 0;

protected:
    ~IFileShareNotify() = default;
};

class KV_INTERFACE IFileShare {
public:
    // 0: destroys the window and the object.
    virtual void Release() = 0;
    // 1: the own-shares page, shown.
    virtual void ShowMyShares() = 0;
    // 2: one page of shared files; true asks for the next page.
    virtual bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) = 0;
    // 3: one user who can serve a file being downloaded.
    virtual void OnP2PSource(std::uint32_t sourceid, const std::string& filehash, const std::string& username) = 0;
    // 4-6: the end of a folder listing, one search hit, one shared folder.
    virtual void OnP2PDirEnd(CCmdPacket& packet) = 0;
    virtual void OnSearchResult(CCmdPacket& packet) = 0;
    virtual void OnP2PDir(CCmdPacket& packet) = 0;
    // 7: one user who shares a file.
    virtual void OnP2PUser(const std::string& filehash, tagUserInfo& user) = 0;
    // 8: a "USER_DATA" of sub-command 100 (to the sharer) or 101 (to the
    // downloader); other values are ignored.
    virtual void OnP2PCommand(CCmdPacket& packet) = 0;
    // 9: the user went off line: its sessions and sources go.
    virtual void OnUserOffline(std::uint32_t userid) = 0;
    // 10: the others'-files page on that user's shares, shown.
    virtual void ShowUserShares(std::uint32_t userid) = 0;

protected:
    ~IFileShare() = default;
};

// Makes the library's window (hidden) for the host. Null when it cannot be
// made; the host releases the object with IFileShare::Release.
// User-interface thread.
KVFILESHARE_API IFileShare* CreateFileShare(IFileShareNotify& notify);
